// The tools' one start-up routine: one running copy per tool on its socket in the private
// runtime folder (a second start raises the first window), the requests a running tool
// answers, the translators and the language of the command line, the table of each camera
// tool, and crash dumps.
#include "CameraTableSpec.h"
#include "CrashDump.h"
#include "ToolStartup.h"

#include "TestEnvironment.h"
#include "ZELInterface.h"
#include "ZELLocalSocket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QWidget>

#include <csignal>

namespace {

// A tool whose translation files are looked for in `folder` (none there by default).
ToolConstants constantsOf(ZELTools::Tool tool, const QString& folder)
{
    // Only the tool and the folder are set; the rest keep their defaults. The tests below count on
    // two of them: a second copy raises the first, and LoadTranslators follows the load-all
    // variant.
    ToolConstants c;
    c.tool = tool;
    c.translationFolder = folder;
    return c;
}

class ToolStartupTest : public dorvtest::IsolatedTest
{
protected:
    // Translators hang on the one application object that all tests in this program share, so
    // English is asked for once through each variant. The results are ignored: the load-all call
    // has no files to load in its folder.
    void TearDown() override
    {
        // Translators stay installed between tests otherwise.
        ToolStartup(constantsOf(ZELTools::SystemInfo, tempPath(QStringLiteral("none")))).LoadTranslators("En");
        ToolConstants eachOnLoad = constantsOf(ZELTools::SystemInfo, QString());
        eachOnLoad.translators = ToolConstants::InstallEachOnLoad;
        ToolStartup(eachOnLoad).LoadTranslators("En");
        dorvtest::IsolatedTest::TearDown();
    }
    // The ToolStartup being asked lives in this same process, so the answer is polled for through
    // waitUntil instead of one blocking request, which could keep the other side from replying.
    QByteArray ask(const QString& path, const QByteArray& request, bool expectAnswer)
    {
        QLocalSocket socket;
        socket.connectToServer(path);
        // A failed connection is recorded without stopping here, because gtest's ASSERT macros
        // cannot be used in a function that returns a value.
        EXPECT_TRUE(socket.waitForConnected(1000 * dorvtest::waitScale()));
        // A newline ends the request, and another ends the answer; trimmed() below takes it off
        // again.
        socket.write(request + '\n');
        socket.flush();
        QByteArray answer;
        if (expectAnswer)
            dorvtest::waitUntil([&] {
                // The answer may come in pieces, so they are gathered until the newline. After a
                // timeout the caller gets whatever came, possibly nothing, and its comparison
                // fails.
                answer += socket.readAll();
                return answer.endsWith('\n');
            }, 3000);
        else
            dorvtest::waitUntil([] { return false; }, 50);
        return answer.trimmed();
    }
    // A program folder holding the system information tool's file, the kit's file and a
    // stand-in for Qt's own.
    QString programFolder(bool withQtFile)
    {
        const QString bin = QCoreApplication::applicationDirPath();
        // The two variants get different folder names, so a test that uses both never finds Qt's
        // file left over in the folder meant to lack it.
        const QString folder = tempPath(withQtFile ? "program" : "program-without-qt");
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile::copy(bin + "/DORV_System_Info_zh_CN.qm", folder + "/DORV_System_Info_zh_CN.qm");
        QFile::copy(bin + "/CtlKit_zh_CN.qm", folder + "/CtlKit_zh_CN.qm");
        if (withQtFile)
            QFile::copy(bin + "/CtlKit_zh_CN.qm", folder + "/qt_zh_CN.qm");
        return folder;
    }
};

// Both copies are ToolStartup objects in one process; what matters is who holds the socket first,
// not which process asks.
TEST_F(ToolStartupTest, SecondCopyRaisesTheFirstThroughTheSocketInTheRuntimeFolder)
{
    const QString path = ZELTools::socketPath(ZELTools::FirmwareUpdater);
    ASSERT_EQ(QFileInfo(path).path(), ZELLocalSocket::runtimeFolder());
    ToolStartup first(constantsOf(ZELTools::FirmwareUpdater, QString()));
    EXPECT_FALSE(first.IsAlreadyRunning());
    // The socket file is there once the first copy has found itself alone, before it has any
    // window.
    EXPECT_TRUE(QFileInfo::exists(path));
    QWidget window;
    first.setWindow(&window);
    EXPECT_FALSE(window.isVisible());

    // The window is shown by the first copy when it handles the second one's request, hence the
    // wait instead of an immediate check.
    ToolStartup second(constantsOf(ZELTools::FirmwareUpdater, QString()));
    EXPECT_TRUE(second.IsAlreadyRunning());
    EXPECT_TRUE(dorvtest::waitUntil([&] { return window.isVisible(); }, 3000));

    EXPECT_EQ(ask(path, "language", true), QByteArray("En"));
    ask(path, "close", false);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return !window.isVisible(); }, 3000));
    ask(path, "anything else", false);  // ignored

    // The first object is still alive here, so it is the release that frees the name and not the
    // destructor.
    first.releaseInstance();
    ToolStartup third(constantsOf(ZELTools::FirmwareUpdater, QString()));
    EXPECT_FALSE(third.IsAlreadyRunning());  // the name is free again
}

TEST_F(ToolStartupTest, DriverToolsSecondCopyEndsWithoutRaisingTheFirst)
{
    ToolConstants c = constantsOf(ZELTools::DriverInstallationTool, QString());
    c.raiseRunningCopy = false;
    ToolStartup first(c);
    ASSERT_FALSE(first.IsAlreadyRunning());
    QWidget window;
    first.setWindow(&window);
    ToolStartup second(c);
    EXPECT_TRUE(second.IsAlreadyRunning());
    // The condition is never true, so the full 200 ms pass; a window wrongly raised would have
    // time to show before the check.
    dorvtest::waitUntil([] { return false; }, 200);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ToolStartupTest, MissingTranslationsLeaveTheToolInEnglish)
{
    for (auto variant : {ToolConstants::LoadAllThenApply, ToolConstants::InstallEachOnLoad}) {
        ToolConstants c = constantsOf(ZELTools::SystemInfo, tempPath(QStringLiteral("empty")));
        c.translators = variant;
        ToolStartup startup(c);
        EXPECT_FALSE(startup.LoadTranslators(QStringLiteral("Zh_cn")));
        // Without a translator Qt returns the source text itself, so "Cancel" means that no
        // Chinese translation is in force.
        EXPECT_EQ(QCoreApplication::translate("SysMainWindow", "Cancel"), QStringLiteral("Cancel"));
        if (variant == ToolConstants::LoadAllThenApply) {
            EXPECT_EQ(startup.currentLanguage(), QStringLiteral("En"));
        }
        // English needs no file in the install-each variant; the load-all variant still loads first.
        EXPECT_EQ(startup.LoadTranslators(QStringLiteral("En")), variant == ToolConstants::InstallEachOnLoad);
    }
}

TEST_F(ToolStartupTest, LoadAllVariantInstallsOnlyWhenEveryFileLoads)
{
    // Two of the three files are present and could load, yet neither may be installed: a partly
    // translated tool is not allowed.
    ToolStartup withoutQt(constantsOf(ZELTools::SystemInfo, programFolder(false)));
    EXPECT_FALSE(withoutQt.LoadTranslators("Zh_cn")) << "Qt's file is missing";
    EXPECT_EQ(QCoreApplication::translate("SysMainWindow", "Cancel"), QStringLiteral("Cancel"));

    ToolStartup startup(constantsOf(ZELTools::SystemInfo, programFolder(true)));
    EXPECT_TRUE(startup.LoadTranslators("Zh_cn"));
    EXPECT_EQ(QCoreApplication::translate("SysMainWindow", "Cancel"), QStringLiteral("取消"));
    // An unknown word counts as success and keeps the translators in force, so the language stays
    // Zh_cn rather than falling back to English.
    EXPECT_TRUE(startup.LoadTranslators("Fr"));  // another word changes nothing
    EXPECT_EQ(startup.currentLanguage(), QStringLiteral("Zh_cn"));
    EXPECT_TRUE(startup.LoadTranslators("En"));
    EXPECT_EQ(QCoreApplication::translate("SysMainWindow", "Cancel"), QStringLiteral("Cancel"));
}

TEST_F(ToolStartupTest, OnlyAnExactFirstArgumentOverridesTheStoredLanguage)
{
    // Only the first argument is compared, with case. {"FR", "CH"} stays with the stored En
    // because CH comes second, and "Eng" is not "ENG", so the stored Zh_cn holds.
    const struct {
        const char* stored;
        QStringList arguments;  // after the program path
        const char* language;
    } cases[] = {
        {"En", {}, "En"},
        {"En", {"CH"}, "Zh_cn"},
        {"Zh_cn", {"ENG"}, "En"},
        {"En", {"ch"}, "En"},
        {"Zh_cn", {"Eng"}, "Zh_cn"},
        {"En", {"FR", "CH"}, "En"},
        {"Zh_cn", {"ENG", "CH"}, "En"},
    };
    const QString folder = programFolder(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        ZELInterface::setLanguage(QString::fromLatin1(c.stored));
        ToolStartup startup(constantsOf(ZELTools::SystemInfo, folder));
        // applyLanguage takes the whole command line, so "tool" fills the place of the program
        // path and the row's arguments start at index 1.
        startup.applyLanguage(QStringList{QStringLiteral("tool")} + c.arguments);
        EXPECT_EQ(startup.currentLanguage(), QString::fromLatin1(c.language));
        EXPECT_EQ(QCoreApplication::translate("SysMainWindow", "Cancel"),
                  QString::fromUtf8(c.language == QByteArray("En") ? "Cancel" : "取消"));
    }
}

TEST_F(ToolStartupTest, TablesOfTheThreeTools)
{
    // Columns count from zero and the result is the last one in each table: 9 columns give index
    // 8, 7 give 6 and 8 give 7. A new column must move the result index too.
    struct Row {
        CameraToolKind kind;
        int columns, result, placeholders, height;
        unsigned enumType;
    } rows[] = {
        {CameraToolKind::IpConfigurator, 9, 8, 5, 140, 1},
        {CameraToolKind::FeatureImEx, 7, 6, 10, 308, 5},
        {CameraToolKind::FirmwareUpdater, 8, 7, 10, 308, 5},
    };
    for (const Row& r : rows) {
        const CameraTableSpec& s = cameraTableSpec(r.kind);
        EXPECT_EQ(s.columns.size(), r.columns);
        EXPECT_EQ(s.resultColumn, r.result);
        EXPECT_EQ(s.placeholderRows, r.placeholders);
        EXPECT_EQ(s.minTableHeight, r.height);
        EXPECT_EQ(s.enumType, r.enumType);
    }
    // Up to 4 the tools agree. Beyond that the IP configurator shows each listed state as
    // Unreachable, while the firmware updater reads 7 and 11 as Free, 8 and 12 as InUse, and 15 as
    // Unreachable.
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
    // Neither the dump folder nor its parent exists yet, so the crash code has to create the whole
    // path.
    ASSERT_FALSE(QDir(ZELInterface::userDataPath() + QStringLiteral("/Dump")).exists());
    // The block runs in a child process, so the signal handler never reaches the test program,
    // while the dump stays on disk for the checks below. The child must end by a normal exit with
    // 128 + 11 = 139; being killed by the signal would not match.
    EXPECT_EXIT(
        {
            crashdump::install(folder, QStringLiteral("%1/Test_Tool_%2.DMP"), QStringLiteral("Test_Tool"));
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(128 + SIGSEGV), "");
    const QStringList dumps = QDir(folder).entryList({QStringLiteral("Test_Tool_*.DMP")});
    ASSERT_EQ(dumps.size(), 1);
    // %2 of the pattern becomes exactly 14 digits, and nothing may stand before or after the name.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Test_Tool_\\d{14}\\.DMP$")).match(dumps[0]).hasMatch());
    QFile dump(folder + QLatin1Char('/') + dumps[0]);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    EXPECT_TRUE(dump.readLine().startsWith("Test_Tool signal 11"));
}

}  // namespace
