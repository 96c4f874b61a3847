/*
 * Checks that a tool runs once per name and that its start-up language is chosen and loaded
 * correctly. The first copy takes a name and listens on a local socket; a later copy with that
 * name finds it and can ask it to raise its window, tell its language or close. The first copy
 * serves these requests from the event loop, so the tests keep that loop turning while they wait.
 * The language tests map command-line words to a language and load translation files from a
 * temporary folder.
 */
#include "HostToolInstance.h"
#include "HostToolStartup.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTranslator>
#include <QWidget>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

class HostToolInstanceTest : public dorvtest::IsolatedTest
{
protected:
    // Each test its own name, so sockets of earlier tests never answer.
    QString uniqueName() const
    {
        // Repeated calls within one test give the same name, which is what lets two instances
        // meet.
        return QStringLiteral("HostToolTest_%1").arg(QString::fromLatin1(
            ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
};

TEST_F(HostToolInstanceTest, SecondCopyFindsTheFirstAndRaisesItsWindow)
{
    QWidget window;
    HostToolInstance first(uniqueName());
    ASSERT_FALSE(first.isAlreadyRunning(true));
    EXPECT_TRUE(first.ownsName());
    first.setWindow(&window);

    HostToolInstance second(uniqueName());
    EXPECT_TRUE(second.isAlreadyRunning(true));
    EXPECT_FALSE(second.ownsName());
    // The test never shows the window itself, so its becoming visible proves that the second
    // copy's request arrived.
    EXPECT_TRUE(dorvtest::waitUntil([&] { return window.isVisible(); }, 3000));
}

TEST_F(HostToolInstanceTest, RunningCopyAnswersItsLanguageAndClosesOnRequest)
{
    QWidget window;
    window.show();
    HostToolInstance first(uniqueName());
    ASSERT_FALSE(first.isAlreadyRunning(true));
    first.setWindow(&window);
    first.setLanguage(QStringLiteral("Zh_cn"));

    // The asking side blocks on its socket, so it runs beside the event loop.
    std::atomic<bool> done{false};
    // Plain variables are enough here because they are read only after join(); done is the one
    // polled while the thread runs.
    bool sent = false;
    QString answer;
    std::thread asker([&] {
        sent = HostToolInstance::sendRequest(uniqueName(), QStringLiteral("language"), &answer, 3000);
        done = true;
    });
    // Waits longer than the request's own 3000 ms, so a request without an answer gives up first.
    const bool finished = dorvtest::waitUntil([&] { return done.load(); }, 5000);
    // Joined before the ASSERT, because leaving the test with a joinable std::thread would end the
    // process.
    asker.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(sent);
    EXPECT_EQ(answer, QStringLiteral("Zh_cn"));

    EXPECT_TRUE(HostToolInstance::sendRequest(uniqueName(), QStringLiteral("close"), nullptr));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return !window.isVisible(); }, 3000));

    EXPECT_FALSE(HostToolInstance::sendRequest(uniqueName() + "_nobody", QStringLiteral("raise"), nullptr, 200));
}

TEST_F(HostToolInstanceTest, SocketLeftByACrashedCopyIsTakenOver)
{
    // An ordinary file at the path of the server's socket plays the part of the leftover. The
    // inner scope closes it before the instance starts.
    const QString path = QDir::tempPath() + QLatin1Char('/') + HostToolInstance::serverName(uniqueName());
    {
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    HostToolInstance instance(uniqueName());
    EXPECT_FALSE(instance.isAlreadyRunning(true));
    EXPECT_TRUE(instance.ownsName());
    HostToolInstance later(uniqueName());
    // Finding the instance from another copy shows that it really listens after the takeover,
    // beyond what ownsName() reports.
    EXPECT_TRUE(later.isAlreadyRunning(false));
}

// Words match by exact case, and only the first argument decides: "FR", "CH" gives no language,
// while "ENG", "CH" gives "En".
TEST(HostToolStartup, OnlyExactLanguageWordsOnTheCommandLineCount)
{
    const struct
    {
        QStringList arguments;
        QString language;
    } cases[] = {
        {{}, ""},
        {{"CH"}, "Zh_cn"},
        {{"ENG"}, "En"},
        {{"ch"}, ""},
        {{"Eng"}, ""},
        {{"EN"}, ""},
        {{"FR", "CH"}, ""},
        {{"ENG", "CH"}, "En"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(languageFromArguments(c.arguments), c.language) << c.arguments.join(' ').toStdString();
    }
}

TEST_F(HostToolInstanceTest, MissingTranslationFileLoadsNothing)
{
    const QString before = QCoreApplication::translate("SysMainWindow", "Cancel");
    // The folder is not created here, so there is nothing to load. Comparing with the text read
    // beforehand shows that the call changed no translation.
    EXPECT_FALSE(LoadTranslators(tempPath("empty"), QStringLiteral("DORV_System_Info"), QStringLiteral("Zh_cn")));
    EXPECT_EQ(QCoreApplication::translate("SysMainWindow", "Cancel"), before);
}

TEST_F(HostToolInstanceTest, TranslatorsInstallForChineseAndLeaveForEnglish)
{
    // A program folder with the tool's file, the kit's file and a stand-in for Qt's own.
    const QString bin = QCoreApplication::applicationDirPath();
    const QString folder = tempPath("program");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(bin + "/DORV_System_Info_zh_CN.qm", folder + "/DORV_System_Info_zh_CN.qm"));
    ASSERT_TRUE(QFile::copy(bin + "/CtlKit_zh_CN.qm", folder + "/CtlKit_zh_CN.qm"));
    // Two of the three files are present, yet the text must stay English: the set is installed
    // completely or not at all.
    EXPECT_FALSE(LoadTranslators(folder, "DORV_System_Info", "Zh_cn")) << "Qt's file is missing";
    EXPECT_EQ(QCoreApplication::translate("SysMainWindow", "Cancel"), QStringLiteral("Cancel"));

    // The kit's file is copied under Qt's name, since any valid translation file will do here.
    ASSERT_TRUE(QFile::copy(bin + "/CtlKit_zh_CN.qm", folder + "/qt_zh_CN.qm"));
    EXPECT_TRUE(LoadTranslators(folder, "DORV_System_Info", "Zh_cn"));
    EXPECT_EQ(QCoreApplication::translate("SysMainWindow", "Cancel"), QStringLiteral("取消"));
    // The stored language was Chinese, the command line says "ENG": English wins.
    EXPECT_TRUE(LoadTranslators(folder, "DORV_System_Info", languageFromArguments({"ENG"})));
    // The Chinese text was active a moment ago, so this shows that choosing English removes the
    // installed translators.
    EXPECT_EQ(QCoreApplication::translate("SysMainWindow", "Cancel"), QStringLiteral("Cancel"));
    // A language without translations counts as success and leaves the English source text.
    EXPECT_TRUE(LoadTranslators(folder, "DORV_System_Info", "Fr"));
    EXPECT_EQ(QCoreApplication::translate("SysMainWindow", "Cancel"), QStringLiteral("Cancel"));
}

}  // namespace
