// Start-up and shutdown steps of the client: the project on the command line, the crash dump
// of a crashing child, the count of running copies, closing the tools through their
// single-instance sockets, and the termination signals.
#include "ClientStartup.h"
#include "CrashDumpWriter.h"
#include "ToolLauncher.h"
#include "TestEnvironment.h"
#include "ZELLocalSocket.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTextCodec>
#include <QThread>

#include <atomic>
#include <csignal>
#include <future>
#include <memory>

namespace {

// The fixture gives each test a temporary folder of its own, from which project files, private
// home folders and a renamed copy of the probe are made. Some tests call the clientstartup and
// clientcrash functions directly; those about crashes, running copies and the full client start
// child processes, because a crash or a process count can't be checked from inside the test
// program alone. Children are given their own HOME where they write files, so what they leave
// behind can be counted exactly. Waits are scaled by waitScale or polled with waitUntil, since the
// children and signals act at their own pace.
class SpineStartupTest : public dorvtest::IsolatedTest
{
protected:
    // Creates an empty file and returns its full path; the file is closed when the QFile goes out
    // of scope. Empty is enough here, because the scan is checked on names and existence.
    QString makeFile(const QString& name)
    {
        const QString path = tempPath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    // The probe is looked for beside the test program, so both must be built into the same folder.
    static QString probePath()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/shell_spine_startup_probe");
    }
};

TEST_F(SpineStartupTest, CommandLineScanTakesTheFirstExistingProjectFile)
{
    const QString first = makeFile(QStringLiteral("first.yvcfg"));
    const QString second = makeFile(QStringLiteral("second.yvcfg"));
    const QString capitals = makeFile(QStringLiteral("caps.YVCFG"));
    // A folder with the project extension: it exists and its name fits, so only a check for a
    // regular file can turn it down.
    const QString folder = tempPath(QStringLiteral("folder.yvcfg"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString missing = tempPath(QStringLiteral("missing.yvcfg"));
    const QString other = makeFile(QStringLiteral("notes.txt"));

    struct Case {
        const char* name;
        QStringList arguments;
        QString expected;
    };
    const Case cases[] = {
        {"two projects: the first", {QStringLiteral("/opt/DORV_CAPTURE"), first, second}, first},
        {"capital extension is not a project", {QStringLiteral("/opt/DORV_CAPTURE"), capitals}, QString()},
        {"folder and missing file are skipped", {QStringLiteral("/opt/DORV_CAPTURE"), folder, missing, other, second},
         second},
        {"no arguments", {QStringLiteral("/opt/DORV_CAPTURE")}, QString()},
        {"the program path is looked at too", {first}, first},
    };
    for (const Case& c : cases) {
        // The scan takes raw bytes, as argv delivers them, so the arguments are encoded first.
        QList<QByteArray> bytes;
        for (const QString& a : c.arguments)
            bytes.append(a.toUtf8());
        EXPECT_EQ(clientstartup::FindProjectArgument(bytes), c.expected) << c.name;
    }
}

// A project in a folder with a Chinese name, passed as a shell or a file manager passes it
// (the system's file-name encoding), or in the GBK code page.
TEST_F(SpineStartupTest, CommandLineScanDecodesFileNamesAndGbk)
{
    const QString name = QStringLiteral("\u9879\u76ee\u6587\u4ef6.yvcfg");  // "project file" in Chinese
    const QString path = makeFile(name);
    QTextCodec* gbk = QTextCodec::codecForName("GBK");
    ASSERT_NE(gbk, nullptr);
    // The four Chinese characters take 8 bytes in GBK and 12 in UTF-8, so the two forms of the
    // path differ.
    const QByteArray encoded = gbk->fromUnicode(path);
    // If the system's own encoding gave the same bytes, the GBK check below would prove nothing.
    ASSERT_NE(encoded, QFile::encodeName(path));
    EXPECT_EQ(clientstartup::FindProjectArgument({QByteArray("prog"), encoded}), path) << "GBK";
    EXPECT_EQ(clientstartup::FindProjectArgument({QByteArray("prog"), QFile::encodeName(path)}), path)
        << "the file name as the system encodes it";
}

TEST_F(SpineStartupTest, DumpFileNameCarriesVersionAndTime)
{
    // Single-digit parts are padded: month 8 and second 5 become 08 and 05, giving 20190820143005.
    const QDateTime when(QDate(2019, 8, 20), QTime(14, 30, 5));
    EXPECT_EQ(clientcrash::DumpFilePath(when),
              QDir::homePath() + QStringLiteral("/DORV/Dump/DORV3.1_20190820143005.DMP"));
}

// Runs the probe once per crash mode and checks how it ended, where the dump landed, its name and
// its first line.
TEST_F(SpineStartupTest, CrashingChildWritesItsDump)
{
    struct Case {
        const char* mode;
        int signal;
    };
    for (const Case c : {Case{"segv", SIGSEGV}, Case{"abort", SIGABRT}}) {
        SCOPED_TRACE(c.mode);
        // A separate home for each mode, otherwise the second run would find the first run's dump
        // and the count of one would fail.
        const QString home = tempPath(QStringLiteral("home-") + QLatin1String(c.mode));
        ASSERT_TRUE(QDir().mkpath(home));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        // Under AddressSanitizer the program's own fault handler must be allowed to run.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        // Options already set are kept and the new one is appended after a colon; with none set,
        // no leading colon is written.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("allow_user_segv_handler=1"));
        QProcess child;
        child.setProcessEnvironment(env);
        // Times are taken before the start and after the end, so the time in the dump's name must
        // lie between them.
        const QString before = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
        child.start(probePath(), {QLatin1String(c.mode)});
        ASSERT_TRUE(child.waitForFinished(30000 * dorvtest::waitScale()));
        const QString after = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
        // The handler ends the child with an exit code instead of letting the signal kill it;
        // QProcess would report the latter as CrashExit.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        // The shell's convention for a signal death: SIGABRT is 6, so the abort mode must give
        // 134.
        EXPECT_EQ(child.exitCode(), 128 + c.signal);

        // The folder did not exist: it is created, and holds exactly the one dump.
        const QDir dumps(home + QStringLiteral("/DORV/Dump"));
        ASSERT_TRUE(dumps.exists());
        const QStringList files = dumps.entryList(QDir::Files);
        // Must stop the test on failure, since first() below needs a non-empty list.
        ASSERT_EQ(files.size(), 1);
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^DORV3\\.1_(\\d{14})\\.DMP$")).match(files.first());
        ASSERT_TRUE(match.hasMatch()) << files.first().toStdString();
        // Both strings are 14 digits from year down to second, so comparing them as text orders
        // them by time. Equality is allowed because the whole run may fit in one second.
        EXPECT_GE(match.captured(1), before);
        EXPECT_LE(match.captured(1), after);
        QFile dump(dumps.filePath(files.first()));
        ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
        const QByteArray text = dump.readAll();
        EXPECT_TRUE(text.startsWith("DORV CAPTURE 3.1 signal " + QByteArray::number(c.signal) + "\n"))
            << text.left(80).toStdString();
        EXPECT_GT(text.count('\n'), 2);  // a backtrace follows
    }
}

// CountProcessesByName answers yes or no, not a number: false for no copy, true for one, false
// again for two. The test walks through 0, 1, 2, 1 and 0 copies.
TEST_F(SpineStartupTest, ExactlyOneRunningCopyCounts)
{
    // A copy of the probe under a name nothing else uses.
    const QString name = QStringLiteral("dorvprobe%1").arg(QCoreApplication::applicationPid());
    const QString copy = tempPath(name);
    // QFile::copy carries the permissions over, so the copy can be executed.
    ASSERT_TRUE(QFile::copy(probePath(), copy));
    EXPECT_FALSE(clientstartup::CountProcessesByName(name));
    QProcess one;
    QProcess two;
    one.start(copy, {QStringLiteral("stay")});
    ASSERT_TRUE(one.waitForStarted(30000 * dorvtest::waitScale()));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return clientstartup::CountProcessesByName(name); }));
    two.start(copy, {QStringLiteral("stay")});
    ASSERT_TRUE(two.waitForStarted(30000 * dorvtest::waitScale()));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return !clientstartup::CountProcessesByName(name); }));
    two.kill();
    // kill only sends the signal; waiting lets QProcess collect the ended child, so the next count
    // doesn't meet a process still on its way out.
    two.waitForFinished();
    EXPECT_TRUE(clientstartup::CountProcessesByName(name));
    one.kill();
    one.waitForFinished();
    EXPECT_FALSE(clientstartup::CountProcessesByName(name));
}

TEST_F(SpineStartupTest, RunningToolsAreAskedToCloseAndAwaited)
{
    // Camera tools and host tools alike listen in the user's private runtime folder, never
    // under a plain name another user could take first.
    for (ToolLauncher::Tool running : {ToolLauncher::FirmwareUpdater, ToolLauncher::SystemInfo}) {
        // The server name is a full path, which is why its folder can be compared.
        const QString name = ToolLauncher::serverName(running);
        EXPECT_EQ(QFileInfo(name).path(), ZELLocalSocket::runtimeFolder());
        ASSERT_FALSE(ZELLocalSocket::runtimeFolder().isEmpty());
        // A tool that ends when asked to close, as the tools' start-up code does.
        std::promise<void> listening;
        // Written on the tool's thread and read on the test's, hence atomic.
        std::atomic<bool> closeReceived{false};
        std::unique_ptr<QThread> tool(QThread::create([&] {
            QLocalServer server;
            // A socket file left by an earlier run would make listen fail.
            QLocalServer::removeServer(name);
            const bool ok = server.listen(name);
            // Set whether or not listen succeeded, so a failure shows up in the checks below
            // instead of leaving the test waiting forever.
            listening.set_value();
            if (!ok || !server.waitForNewConnection(10000 * dorvtest::waitScale()))
                return;
            QLocalSocket* socket = server.nextPendingConnection();
            // Data may have arrived already, so the buffer is checked before waiting; a timeout or
            // a closed connection also ends the loop, and the empty line then reads as no close
            // request.
            while (socket->bytesAvailable() == 0 && socket->waitForReadyRead(10000 * dorvtest::waitScale())) {
            }
            closeReceived = socket->readLine().trimmed() == "close";
            socket->disconnectFromServer();
            delete socket;
        }));
        tool->start();
        listening.get_future().wait();
        const QStringList asked = clientstartup::CloseToolWindows(5000);
        // Joins the thread before the flag is checked and before the QThread is destroyed, which
        // Qt doesn't allow while it runs.
        tool->wait();
        // Only the listening tool may be in the list; tools that aren't running are left out.
        EXPECT_EQ(asked, QStringList{name});
        EXPECT_TRUE(closeReceived) << qPrintable(name);
    }
}

TEST_F(SpineStartupTest, TerminationSignalRunsTheOrderlyEnd)
{
    int calls = 0;
    // Must hold before the signal is raised: with SIGTERM's default action the test program itself
    // would end.
    ASSERT_TRUE(clientstartup::InstallTerminationHandler([&] { ++calls; }));
    ::raise(SIGTERM);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return calls == 1; }));
    // The callback refers to the local counter, so it is removed before the counter goes out of
    // scope.
    clientstartup::RemoveTerminationHandler();
    EXPECT_EQ(calls, 1);
}

TEST_F(SpineStartupTest, ClientStartsOnTheSimulatedCamerasAndEndsInOrderOnTermination)
{
    const QString home = tempPath(QStringLiteral("client-home"));
    ASSERT_TRUE(QDir().mkpath(home));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Home, configuration and data folders all point into the temporary folder, which keeps the
    // user's own settings out of the run.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess client;
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(QCoreApplication::applicationDirPath() + QStringLiteral("/DORV_CAPTURE"), QStringList());
    ASSERT_TRUE(client.waitForStarted(30000 * dorvtest::waitScale()));

    // Up once its device tree has listed the simulated cameras.
    auto logText = [&] {
        // Reads the logs afresh on each call. Before the client has made its log folder the list
        // is empty and so is the text, which lets the wait below poll from the start.
        QString text;
        const QDir logs(home + QStringLiteral("/DORV/Log"));
        for (const QString& name : logs.entryList({QStringLiteral("ZEL_*.log")}, QDir::Files)) {
            QFile file(logs.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    };
    // The result is kept rather than asserted here, because a failed assertion would return at
    // once and skip the orderly end of the client.
    const bool up = dorvtest::waitUntil([&] { return logText().contains(QStringLiteral("OnNewU3VCamera")); }, 60000);
    // On Unix this sends SIGTERM, the signal whose handler the previous test checks in-process.
    client.terminate();
    ASSERT_TRUE(client.waitForFinished(60000 * dorvtest::waitScale()));
    ASSERT_TRUE(up) << logText().toStdString();
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);
    // The orderly end wrote the settings and the window state.
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/.local/share/DORV/Local/LocalConfig.ini")));
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/.config/DORV/DORV_CAPTURE.conf")));
}

}  // namespace
