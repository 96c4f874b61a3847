// The language switch of the central window against a real tool program (the system
// information tool built beside this test, offscreen, in this test's own folders).
#include "ShellFixture.h"

#include "ToolLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <signal.h>
#include <sys/types.h>

namespace {

using shelltest::ShellTest;

class ToolsCentralWindowTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The tools' single-instance sockets live in the temporary folder: a folder of this
        // test's own keeps its tool copies apart from every other test's and program's.
        savedTmpDir = qgetenv("TMPDIR");
        const QString tmp = tempPath(QStringLiteral("tmp"));
        QDir().mkpath(tmp);
        qputenv("TMPDIR", QFile::encodeName(tmp));
        // Programs start for real; their ids are kept so that none outlives the test.
        ToolLauncher::setStarter([this](const QString& program, const QStringList& arguments) {
            qint64 pid = 0;
            const bool ok = QProcess::startDetached(program, arguments, QString(), &pid);
            if (ok)
                launches.append({pid, arguments});
            return ok;
        });
    }

    void TearDown() override
    {
        ToolLauncher::requestClose(ToolLauncher::SystemInfo, 1000);
        for (const Launch& launch : launches) {
            const qint64 pid = launch.pid;
            if (!dorvtest::waitUntil([pid] { return dorvtest::processEnded(pid); }, 3000))
                ::kill(pid_t(pid), SIGKILL);
        }
        ToolLauncher::setStarter(nullptr);
        if (savedTmpDir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmpDir);
        ShellTest::TearDown();
    }

    static QString toolLanguage() { return ToolLauncher::runningLanguage(ToolLauncher::SystemInfo, 300); }
    static bool toolRunsIn(const char* language)
    {
        return dorvtest::waitUntil([language] { return toolLanguage() == QLatin1String(language); }, 10000);
    }
    static bool alive(qint64 pid) { return !dorvtest::processEnded(pid); }

    struct Launch {
        qint64 pid;
        QStringList arguments;
    };
    QList<Launch> launches;
    QByteArray savedTmpDir;
};

TEST_F(ToolsCentralWindowTest, SwitchToEnglishRestartsAToolRunningInChinese)
{
    ASSERT_TRUE(buildCentralWindow());
    ZELInterface::setLanguage(QStringLiteral("Zh_cn"));  // as a client switched to Chinese
    central()->LaunchSystemInfo();
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].arguments, QStringList{QStringLiteral("CH")});
    ASSERT_TRUE(toolRunsIn("Zh_cn"));

    central()->SwitchToEnglish();
    EXPECT_EQ(ZELInterface::language(), QStringLiteral("En"));
    ASSERT_EQ(launches.size(), 2) << "the tool is started again";
    EXPECT_EQ(launches[1].arguments, QStringList{QStringLiteral("ENG")});
    const qint64 old = launches[0].pid;
    EXPECT_TRUE(dorvtest::waitUntil([old] { return !alive(old); }, 5000)) << "the old copy closed";
    EXPECT_TRUE(toolRunsIn("En")) << "the new copy runs in English";
}

TEST_F(ToolsCentralWindowTest, SwitchToTheLanguageInForceChangesNothing)
{
    ASSERT_TRUE(buildCentralWindow());
    ZELInterface::setLanguage(QStringLiteral("Zh_cn"));
    central()->LaunchSystemInfo();
    ASSERT_TRUE(toolRunsIn("Zh_cn"));

    central()->SwitchToChinese();
    EXPECT_EQ(launches.size(), 1);
    EXPECT_EQ(toolLanguage(), QStringLiteral("Zh_cn"));
    EXPECT_TRUE(alive(launches[0].pid));
}

TEST_F(ToolsCentralWindowTest, ToolRunningInTheNewLanguageIsLeftAlone)
{
    ASSERT_TRUE(buildCentralWindow());
    // Started by hand in English while the client still stores Chinese.
    ZELInterface::setLanguage(QStringLiteral("En"));
    central()->LaunchSystemInfo();
    ASSERT_TRUE(toolRunsIn("En"));
    ZELInterface::setLanguage(QStringLiteral("Zh_cn"));

    central()->SwitchToEnglish();
    EXPECT_EQ(ZELInterface::language(), QStringLiteral("En"));
    EXPECT_EQ(launches.size(), 1) << "not found under the old language, not restarted";
    EXPECT_TRUE(alive(launches[0].pid));
}

TEST_F(ToolsCentralWindowTest, SwitchToChineseRestartsAToolRunningInEnglish)
{
    ASSERT_TRUE(buildCentralWindow());
    central()->LaunchSystemInfo();
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].arguments, QStringList{QStringLiteral("ENG")});
    ASSERT_TRUE(toolRunsIn("En"));

    central()->SwitchToChinese();
    EXPECT_EQ(ZELInterface::language(), QStringLiteral("Zh_cn"));
    EXPECT_NE(QCoreApplication::translate("QZelCentralWindow", "Device"), QStringLiteral("Device"))
        << "the client's own texts are Chinese now";
    ASSERT_EQ(launches.size(), 2) << "the tool is started again";
    EXPECT_EQ(launches[1].arguments, QStringList{QStringLiteral("CH")});
    const qint64 old = launches[0].pid;
    EXPECT_TRUE(dorvtest::waitUntil([old] { return !alive(old); }, 5000));
    EXPECT_TRUE(toolRunsIn("Zh_cn"));
}

// Without a font that has Chinese characters the Chinese interface is drawn as empty boxes:
// the switch tells the user so while the interface is still English, and goes on.
TEST_F(ToolsCentralWindowTest, WithoutAChineseFontTheSwitchToChineseSaysHowToGetOneAndGoesOn)
{
    ASSERT_TRUE(buildCentralWindow());
    struct CheckReset {
        ~CheckReset() { QZelCentralWindow::SetChineseFontCheck(nullptr); }
    } reset;
    const struct {
        const char* name;
        bool font;
    } cases[] = {{"a font with Chinese characters", true}, {"no such font", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QZelCentralWindow::SetChineseFontCheck([&c] { return c.font; });
        central()->SwitchToEnglish();
        ASSERT_EQ(ZELInterface::language(), QStringLiteral("En"));
        responder->clear();

        central()->SwitchToChinese();
        EXPECT_EQ(ZELInterface::language(), QStringLiteral("Zh_cn"));
        EXPECT_NE(QCoreApplication::translate("QZelCentralWindow", "Device"), QStringLiteral("Device"))
            << "the switch went on";
        if (c.font) {
            EXPECT_EQ(responder->count(), 0);
            continue;
        }
        ASSERT_EQ(responder->count(), 1);
        const JUXCustomBoxRecord box = responder->last();
        const QString said = box.detail.isEmpty() ? box.text : box.detail;
        EXPECT_TRUE(said.startsWith(QStringLiteral("No font with Chinese characters is installed")))
            << "said in English, before the switch: " << said.toStdString();
        EXPECT_TRUE(said.endsWith(QStringLiteral("sudo apt install fonts-noto-cjk"))) << said.toStdString();
        for (const QString& button : box.buttons)
            EXPECT_TRUE(button.toLatin1() == button.toUtf8()) << "a button in Chinese: " << button.toStdString();
    }
    // This machine's own answer: the test machine has a font with Chinese characters, as its
    // screen tests need.
    QZelCentralWindow::SetChineseFontCheck(nullptr);
    EXPECT_TRUE(QZelCentralWindow::ChineseFontInstalled());
}

}  // namespace
