// Starting the tool programs and talking to a running one, against the real system
// information tool built beside this test (offscreen, in this test's own folders).
#include "ToolLauncher.h"

#include "TestEnvironment.h"
#include "ZELInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

namespace {

class ToolsLauncherTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        // The tools' single-instance sockets live in the temporary folder: a folder of this
        // test's own keeps its tool copies apart from every other test's and program's.
        savedTmpDir = qgetenv("TMPDIR");
        const QString tmp = tempPath(QStringLiteral("tmp"));
        QDir().mkpath(tmp);
        qputenv("TMPDIR", QFile::encodeName(tmp));
        ZELInterface::setLanguage(QStringLiteral("En"));
    }

    void TearDown() override
    {
        // Every copy this test started ends: asked to close, or stopped when it does not.
        for (ToolLauncher::Tool tool : {ToolLauncher::SystemInfo})
            ToolLauncher::requestClose(tool, 1000);
        for (qint64 pid : started) {
            if (!dorvtest::waitUntil([pid] { return dorvtest::processEnded(pid); }, 3000))
                ::kill(pid_t(pid), SIGKILL);
        }
        ToolLauncher::setStarter(nullptr);
        if (savedTmpDir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmpDir);
        dorvtest::IsolatedTest::TearDown();
    }

    // Starts programs for real and keeps their process ids.
    void startForReal()
    {
        ToolLauncher::setStarter([this](const QString& program, const QStringList& arguments) {
            qint64 pid = 0;
            const bool ok = QProcess::startDetached(program, arguments, QString(), &pid);
            if (ok)
                started.append(pid);
            return ok;
        });
    }

    QList<qint64> started;
    QByteArray savedTmpDir;
};

TEST_F(ToolsLauncherTest, ProgramBesideTheClientWithTheStoredLanguageAsArgument)
{
    struct Launch {
        QString program;
        QStringList arguments;
    };
    QList<Launch> launches;
    ToolLauncher::setStarter([&](const QString& program, const QStringList& arguments) {
        launches.append({program, arguments});
        return true;
    });
    const struct {
        ToolLauncher::Tool tool;
        const char* language;
        const char* program;
        const char* argument;
    } cases[] = {
        {ToolLauncher::IpConfigurator, "En", "DORV_Ip_Configurator", "ENG"},
        {ToolLauncher::FirmwareUpdater, "Zh_cn", "DORV_Firmware_Updater", "CH"},
        {ToolLauncher::SystemInfo, "En", "DORV_System_Info", "ENG"},
        {ToolLauncher::ImportExportTool, "Zh_cn", "DORV_Import_Export_Features", "CH"},
        {ToolLauncher::NicConfigurator, "Zh_cn", "DORV_Network_Adapter_Configuration", "CH"},
    };
    for (const auto& c : cases) {
        launches.clear();
        ZELInterface::setLanguage(QLatin1String(c.language));
        EXPECT_TRUE(ToolLauncher::launch(c.tool));
        ASSERT_EQ(launches.size(), 1) << c.program;
        EXPECT_EQ(launches[0].program,
                  QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(c.program));
        EXPECT_EQ(launches[0].arguments, QStringList{QLatin1String(c.argument)}) << c.program;
    }
}

TEST_F(ToolsLauncherTest, RunningToolAnswersItsLanguageAndClosesWhenAsked)
{
    EXPECT_TRUE(ToolLauncher::runningLanguage(ToolLauncher::SystemInfo, 200).isEmpty()) << "nothing runs yet";
    EXPECT_FALSE(ToolLauncher::requestClose(ToolLauncher::SystemInfo, 200));
    EXPECT_TRUE(ToolLauncher::waitUntilGone(ToolLauncher::SystemInfo, 0));

    startForReal();
    ZELInterface::setLanguage(QStringLiteral("Zh_cn"));
    ASSERT_TRUE(ToolLauncher::launch(ToolLauncher::SystemInfo));
    ASSERT_TRUE(dorvtest::waitUntil(
        [] { return ToolLauncher::runningLanguage(ToolLauncher::SystemInfo, 200) == QLatin1String("Zh_cn"); }, 10000))
        << "the tool started with \"CH\" runs in Chinese";
    EXPECT_FALSE(ToolLauncher::waitUntilGone(ToolLauncher::SystemInfo, 100)) << "it keeps running";

    EXPECT_TRUE(ToolLauncher::requestClose(ToolLauncher::SystemInfo, 1000));
    EXPECT_TRUE(ToolLauncher::waitUntilGone(ToolLauncher::SystemInfo, 5000 * dorvtest::waitScale()));
    ASSERT_EQ(started.size(), 1);
    const qint64 pid = started.first();
    // A sanitizer build checks its memory on the way out, which takes a while on a busy machine.
    EXPECT_TRUE(dorvtest::waitUntil([pid] { return dorvtest::processEnded(pid); }, 20000)) << "the process ended";
}

}  // namespace
