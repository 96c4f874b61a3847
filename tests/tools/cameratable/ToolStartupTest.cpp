// The tools' shared start-up: one running copy per tool (a second start raises the first
// window), the requests a running tool answers, translations that fail to load, the
// table of each tool, and crash dumps.
#include "CameraTableSpec.h"
#include "CrashDump.h"
#include "ToolStartup.h"

#include "TestEnvironment.h"
#include "ZELInterface.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QWidget>

#include <csignal>

namespace {

ToolConstants constantsNamed(const QString& name)
{
    ToolConstants c;
    c.programName = QStringLiteral("DORV_No_Such_Tool");
    c.instanceName = name;
    c.logTag = QStringLiteral("TEST");
    return c;
}

class ToolStartupTest : public dorvtest::IsolatedTest
{
protected:
    QByteArray ask(const QString& name, const QByteArray& request, bool expectAnswer)
    {
        QLocalSocket socket;
        socket.connectToServer(name);
        EXPECT_TRUE(socket.waitForConnected(1000 * dorvtest::waitScale()));
        socket.write(request + '\n');
        socket.flush();
        QByteArray answer;
        if (expectAnswer)
            dorvtest::waitUntil([&] {
                answer += socket.readAll();
                return answer.endsWith('\n');
            }, 3000);
        else
            dorvtest::waitUntil([] { return false; }, 50);
        return answer.trimmed();
    }
};

TEST_F(ToolStartupTest, SecondCopyRaisesTheFirstAndEnds)
{
    const QString name = QStringLiteral("DorvTestInstance");
    ToolStartup first(constantsNamed(name));
    EXPECT_FALSE(first.IsAlreadyRunning());
    QWidget window;
    first.setWindow(&window);
    EXPECT_FALSE(window.isVisible());

    ToolStartup second(constantsNamed(name));
    EXPECT_TRUE(second.IsAlreadyRunning());
    EXPECT_TRUE(dorvtest::waitUntil([&] { return window.isVisible(); }, 3000));

    EXPECT_EQ(ask(name, "language", true), QByteArray("En"));
    ask(name, "close", false);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return !window.isVisible(); }, 3000));
    ask(name, "anything else", false);  // ignored

    first.releaseInstance();
    ToolStartup third(constantsNamed(name));
    EXPECT_FALSE(third.IsAlreadyRunning());  // the name is free again
}

TEST_F(ToolStartupTest, MissingTranslationsLeaveTheToolInEnglish)
{
    for (auto variant : {ToolConstants::LoadAllThenApply, ToolConstants::InstallEachOnLoad}) {
        ToolConstants c = constantsNamed(QStringLiteral("DorvTestTranslations"));
        c.translators = variant;
        ToolStartup startup(c);
        EXPECT_FALSE(startup.LoadTranslators(QStringLiteral("Zh_cn")));
        EXPECT_TRUE(QCoreApplication::translate("MainWidget", "Refresh") == QStringLiteral("Refresh"));
        if (variant == ToolConstants::LoadAllThenApply) {
            EXPECT_EQ(startup.currentLanguage(), QStringLiteral("En"));
        }
        // English needs no file in the install-each variant; the load-all variant still loads first.
        EXPECT_EQ(startup.LoadTranslators(QStringLiteral("En")), variant == ToolConstants::InstallEachOnLoad);
    }
}

TEST_F(ToolStartupTest, TablesOfTheThreeTools)
{
    struct Row {
        CameraToolKind kind;
        int columns, result, placeholders, height;
        unsigned enumType;
    } rows[] = {
        {CameraToolKind::IpConfigurator, 9, 8, 5, 168, 1},
        {CameraToolKind::FeatureImEx, 7, 6, 10, 308, 5},
        {CameraToolKind::FirmwareUpdater, 8, 7, 10, 308, 5},
    };
    for (const Row& r : rows) {
        const CameraTableSpec& s = cameraTableSpec(r.kind);
        EXPECT_EQ(s.columns.size(), r.columns);
        EXPECT_EQ(s.resultColumn, r.result);
        EXPECT_EQ(s.placeholderRows, r.placeholders);
        EXPECT_EQ(s.tableHeight, r.height);
        EXPECT_EQ(s.enumType, r.enumType);
    }
    struct State {
        unsigned state;
        CameraRowStatus ip, others;
    } states[] = {
        {0, CameraRowStatus::Unreachable, CameraRowStatus::Unreachable},
        {1, CameraRowStatus::Free, CameraRowStatus::Free},
        {2, CameraRowStatus::InUse, CameraRowStatus::InUse},
        {3, CameraRowStatus::Unreachable, CameraRowStatus::Unreachable},
        {4, CameraRowStatus::InUse, CameraRowStatus::InUse},
        {7, CameraRowStatus::Unreachable, CameraRowStatus::Free},
        {8, CameraRowStatus::Unreachable, CameraRowStatus::InUse},
        {11, CameraRowStatus::Unreachable, CameraRowStatus::Free},
        {12, CameraRowStatus::Unreachable, CameraRowStatus::InUse},
        {15, CameraRowStatus::Unreachable, CameraRowStatus::Unreachable},
    };
    for (const State& s : states) {
        EXPECT_EQ(cameraRowStatus(CameraToolKind::IpConfigurator, s.state), s.ip) << s.state;
        EXPECT_EQ(cameraRowStatus(CameraToolKind::FirmwareUpdater, s.state), s.others) << s.state;
    }
}

TEST_F(ToolStartupTest, CrashWritesADumpIntoAFolderCreatedForIt)
{
    const QString folder = ZELInterface::userDataPath() + QStringLiteral("/Dump/Test_Tool_Dump");
    ASSERT_FALSE(QDir(ZELInterface::userDataPath() + QStringLiteral("/Dump")).exists());
    EXPECT_EXIT(
        {
            crashdump::install(folder, QStringLiteral("%1/Test_Tool_%2.DMP"), QStringLiteral("Test_Tool"));
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(128 + SIGSEGV), "");
    const QStringList dumps = QDir(folder).entryList({QStringLiteral("Test_Tool_*.DMP")});
    ASSERT_EQ(dumps.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Test_Tool_\\d{14}\\.DMP$")).match(dumps[0]).hasMatch());
    QFile dump(folder + QLatin1Char('/') + dumps[0]);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    EXPECT_TRUE(dump.readLine().startsWith("Test_Tool signal 11"));
}

}  // namespace
