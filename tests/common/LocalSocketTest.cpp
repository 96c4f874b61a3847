// The suite's local sockets: where they live (the user's private runtime folder, never a
// plain name in the shared temporary folder), and the single-instance server of the tools
// that listens there.
#include "ZELLocalSocket.h"
#include "ZELToolInstance.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QLocalSocket>
#include <QTimer>
#include <QLockFile>
#include <QProcess>
#include <QSet>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class LocalSocketTest : public dorvtest::IsolatedTest
{
protected:
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        dorvtest::IsolatedTest::TearDown();
    }
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        fallback = QDir::tempPath() + QStringLiteral("/dorv-runtime-%1").arg(qulonglong(::getuid()));
    }
    static int modeOf(const QString& path)
    {
        struct stat info{};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    }
    static void makeFolder(const QString& path, int mode)
    {
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    }
    // Each test its own name, so sockets of earlier tests never answer.
    static QString uniqueName()
    {
        return QStringLiteral("SocketTest_%1")
            .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    // Asks on a side thread: the asking side blocks on its socket while the server needs
    // this thread's event loop.
    static bool ask(const QString& path, const QByteArray& request, QString* answer)
    {
        std::atomic<bool> done{false};
        bool sent = false;
        std::thread asker([&] {
            sent = ZELLocalSocket::sendRequest(path, request, answer, 3000);
            done = true;
        });
        dorvtest::waitUntil([&] { return done.load(); }, 10000);
        asker.join();
        return sent;
    }

    QString runtime;   // the test's own private XDG_RUNTIME_DIR
    QString fallback;  // the private folder used without one
};

TEST_F(LocalSocketTest, SocketsLiveInAPrivateFolderOfTheUser)
{
    enum Folder { SessionFolder, Fallback, None };
    enum Setup { Plain, NoRuntime, RelativeRuntime, OpenRuntime, FileInOurPlace, OpenFallback, LinkedFallback };
    const struct {
        const char* name;
        Setup setup;
        Folder expected;
    } cases[] = {
        {"the session's runtime folder", Plain, SessionFolder},
        {"no runtime folder named", NoRuntime, Fallback},
        {"a relative runtime folder", RelativeRuntime, Fallback},
        {"a runtime folder others may enter", OpenRuntime, Fallback},
        {"a file in place of our folder under the runtime folder", FileInOurPlace, Fallback},
        {"the fallback name taken by a folder open to everybody", OpenFallback, None},
        {"the fallback name is a link to a private folder", LinkedFallback, None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        switch (c.setup) {
        case Plain:
            break;
        case NoRuntime:
            qunsetenv("XDG_RUNTIME_DIR");
            break;
        case RelativeRuntime:
            qputenv("XDG_RUNTIME_DIR", "runtime");
            break;
        case OpenRuntime:
            makeFolder(runtime, 0755);
            break;
        case FileInOurPlace: {
            QFile f(runtime + QStringLiteral("/DORV"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            break;
        }
        case OpenFallback:
            qunsetenv("XDG_RUNTIME_DIR");
            makeFolder(fallback, 0777);
            break;
        case LinkedFallback:
            qunsetenv("XDG_RUNTIME_DIR");
            makeFolder(tempPath(QStringLiteral("elsewhere")), 0700);
            ASSERT_TRUE(QFile::link(tempPath(QStringLiteral("elsewhere")), fallback));
            break;
        }
        const QString expected = c.expected == SessionFolder ? runtime + QStringLiteral("/DORV")
                                 : c.expected == Fallback    ? fallback
                                                             : QString();
        EXPECT_EQ(ZELLocalSocket::runtimeFolder(), expected);
        if (expected.isEmpty()) {
            EXPECT_TRUE(ZELLocalSocket::path(QStringLiteral("ZELIpConfigurator")).isEmpty());
            EXPECT_TRUE(ZELTools::socketPath(ZELTools::IpConfigurator).isEmpty());
            continue;
        }
        EXPECT_EQ(modeOf(expected), 0700);
        EXPECT_EQ(ZELLocalSocket::path(QStringLiteral("ZELIpConfigurator")),
                  expected + QStringLiteral("/ZELIpConfigurator"));
    }
}

TEST_F(LocalSocketTest, EveryToolHasItsOwnSocketInTheRuntimeFolder)
{
    const QString folder = ZELLocalSocket::runtimeFolder();
    ASSERT_FALSE(folder.isEmpty());
    QSet<QString> seen;
    for (int t = 0; t < ZELTools::ToolCount; ++t) {
        const auto tool = ZELTools::Tool(t);
        const QString path = ZELTools::socketPath(tool);
        EXPECT_EQ(QFileInfo(path).path(), folder) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).fileName(), ZELTools::instanceName(tool));
        EXPECT_TRUE(ZELTools::programName(tool).startsWith(QStringLiteral("DORV_")));
        seen.insert(path);
    }
    EXPECT_EQ(seen.size(), int(ZELTools::ToolCount));
    // Names that would lead out of the folder are not socket names.
    for (const char* bad : {"", ".", "..", "../x", "a/b"})
        EXPECT_TRUE(ZELLocalSocket::path(QString::fromLatin1(bad)).isEmpty()) << bad;
}

TEST_F(LocalSocketTest, SecondCopyFindsTheFirstRaisesItAndAsksItsLanguage)
{
    const QString path = ZELLocalSocket::path(uniqueName());
    QWidget window;
    ZELSingleInstance first(path);
    ASSERT_FALSE(first.isAlreadyRunning(true));
    EXPECT_TRUE(first.ownsName());
    EXPECT_TRUE(QFileInfo(path).exists()) << "the socket is in the private folder";
    first.setWindow(&window);
    first.setLanguage(QStringLiteral("Zh_cn"));

    ZELSingleInstance second(path);
    EXPECT_TRUE(second.isAlreadyRunning(true));
    EXPECT_FALSE(second.ownsName());
    EXPECT_TRUE(dorvtest::waitUntil([&] { return window.isVisible(); }, 3000));

    QString answer;
    EXPECT_TRUE(ask(path, ZELTools::kLanguage, &answer));
    EXPECT_EQ(answer, QStringLiteral("Zh_cn"));
    EXPECT_TRUE(ask(path, "something else", nullptr));  // ignored
    EXPECT_TRUE(ask(path, ZELTools::kClose, nullptr));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return !window.isVisible(); }, 3000));

    first.release();
    EXPECT_FALSE(ask(path, ZELTools::kRaise, nullptr));
    ZELSingleInstance third(path);
    EXPECT_FALSE(third.isAlreadyRunning(false)) << "the name is free again";
}

// Socket addresses hold at most 107 bytes. A deep runtime or temporary folder (a CI job's
// own TMPDIR, say) must not switch the guard off: the path stays short enough to listen on,
// and every copy still finds the first.
TEST_F(LocalSocketTest, DeepFoldersStillGuardTheTool)
{
    enum Deep { Runtime, Temporary };
    const struct {
        const char* name;
        Deep deep;
        int depth;  // bytes of folder names added below the test's own folder
    } cases[] = {
        {"a runtime folder leaving no room for the name", Runtime, 31},
        {"a runtime folder leaving no room for any socket", Runtime, 120},
        {"a temporary folder without a runtime folder", Temporary, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        QString deep = c.deep == Runtime ? runtime : tempPath(QStringLiteral("t"));
        for (int added = 0; added < c.depth; added += 31)
            deep += QStringLiteral("/") + QString(30, QLatin1Char('d'));
        makeFolder(deep, 0700);
        if (c.deep == Runtime) {
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(deep));
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
            qputenv("TMPDIR", QFile::encodeName(deep));
        }
        // The long name a test program would use, unique to this process: the short fallback
        // folder is shared by every process of the user.
        const QString name = uniqueName() + QStringLiteral("_%1").arg(qulonglong(::getpid()));
        const QString path = ZELLocalSocket::path(name);
        ASSERT_FALSE(path.isEmpty());
        EXPECT_LE(QFile::encodeName(path).size(), 107) << path.toStdString();
        EXPECT_EQ(ZELLocalSocket::path(name), path) << "every copy asks for the same path";
        EXPECT_NE(ZELLocalSocket::path(name + QStringLiteral("x")), path);

        QWidget window;
        ZELSingleInstance first(path);
        ASSERT_FALSE(first.isAlreadyRunning(true));
        EXPECT_TRUE(first.ownsName()) << "the first copy listens";
        first.setWindow(&window);
        first.setLanguage(QStringLiteral("De_de"));
        ZELSingleInstance second(path);
        EXPECT_TRUE(second.isAlreadyRunning(true));
        EXPECT_TRUE(dorvtest::waitUntil([&] { return window.isVisible(); }, 3000));
        QString answer;
        EXPECT_TRUE(ask(path, ZELTools::kLanguage, &answer));
        EXPECT_EQ(answer, QStringLiteral("De_de"));
        first.release();
        EXPECT_FALSE(QFileInfo::exists(path)) << "the socket goes with the copy";
    }
}

// A tool whose close handling asks the user first ("still running... close?"): the box's
// loop runs while the client that sent "close" has already hung up, so the request's socket
// goes inside that loop.
TEST_F(LocalSocketTest, CloseRequestWhoseWindowAsksFirstOutlivesThePeersSocket)
{
    class AskingWindow : public QWidget
    {
    public:
        explicit AskingWindow(ZELSingleInstance* server) : m_server(server) {}
        bool asked = false;
        bool socketGoneDuringBox = false;

    protected:
        void closeEvent(QCloseEvent* event) override
        {
            asked = true;
            // The box's modal loop: it runs until the peer's socket has gone, as the user
            // takes longer to answer than the client to hang up.
            QEventLoop box;
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, [&] {
                if (m_server->findChildren<QLocalSocket*>().isEmpty()) {
                    socketGoneDuringBox = true;
                    box.quit();
                }
            });
            look.start(5);
            QTimer::singleShot(10000 * dorvtest::waitScale(), &box, &QEventLoop::quit);
            box.exec();
            QWidget::closeEvent(event);
        }

    private:
        ZELSingleInstance* m_server;
    };

    const QString path = ZELLocalSocket::path(uniqueName());
    ZELSingleInstance server(path);
    ASSERT_FALSE(server.isAlreadyRunning(false));
    AskingWindow window(&server);
    window.show();
    server.setWindow(&window);

    EXPECT_TRUE(ask(path, ZELTools::kClose, nullptr));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return !window.isVisible(); }, 10000));
    EXPECT_TRUE(window.asked);
    EXPECT_TRUE(window.socketGoneDuringBox);

    // The server still answers afterwards.
    window.show();
    server.setLanguage(QStringLiteral("En"));
    QString answer;
    EXPECT_TRUE(ask(path, ZELTools::kLanguage, &answer));
    EXPECT_EQ(answer, QStringLiteral("En"));
}

TEST_F(LocalSocketTest, SocketLeftByACrashedCopyIsTakenOver)
{
    const QString path = ZELLocalSocket::path(uniqueName());
    {
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    ZELSingleInstance instance(path);
    EXPECT_FALSE(instance.isAlreadyRunning(true));
    EXPECT_TRUE(instance.ownsName());
    ZELSingleInstance later(path);
    EXPECT_TRUE(later.isAlreadyRunning(false));
}

// Two copies started at the same instant: the one that took the name first may not listen
// yet when the other looks. The other still finds it running and does not take the socket
// over; once the first lets go, the name is free.
TEST_F(LocalSocketTest, ACopyStillStartingHoldsTheName)
{
    const QString path = ZELLocalSocket::path(uniqueName());
    QLockFile starting(path + QStringLiteral(".lock"));  // as the first copy holds it before it listens
    ASSERT_TRUE(starting.tryLock(0));
    ZELSingleInstance second(path);
    EXPECT_TRUE(second.isAlreadyRunning(false));
    EXPECT_FALSE(second.ownsName());
    EXPECT_FALSE(QFileInfo::exists(path)) << "the second copy made no socket";
    starting.unlock();
    ZELSingleInstance third(path);
    EXPECT_FALSE(third.isAlreadyRunning(false));
    EXPECT_TRUE(third.ownsName());
}

// Copies started at once as separate programs: exactly one keeps running.
TEST_F(LocalSocketTest, OfCopiesStartedAtOnceExactlyOneRuns)
{
    const QString path = ZELLocalSocket::path(uniqueName());
    constexpr int kCopies = 4;
    std::vector<std::unique_ptr<QProcess>> copies;
    for (int i = 0; i < kCopies; ++i) {
        copies.push_back(std::make_unique<QProcess>());
        copies.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        copies.back()->start(QCoreApplication::applicationDirPath() + QStringLiteral("/common_hold_name_probe"),
                             {path});
    }
    for (auto& copy : copies)
        ASSERT_TRUE(copy->waitForStarted(10000 * dorvtest::waitScale()));
    // A copy that finds the name taken ends at once with 1; the one that took it says so and
    // waits to be told to end.
    int running = 0, ended = 0;
    const bool settled = dorvtest::waitUntil([&] {
        running = ended = 0;
        for (auto& copy : copies) {
            if (copy->state() == QProcess::NotRunning)
                ++ended;
            else if (copy->canReadLine())
                ++running;
        }
        return ended + running == kCopies;
    }, 30000);
    EXPECT_TRUE(settled);
    EXPECT_EQ(running, 1);
    EXPECT_EQ(ended, kCopies - 1);
    for (auto& copy : copies) {
        if (copy->state() == QProcess::NotRunning) {
            EXPECT_EQ(copy->exitCode(), 1);
        } else {
            copy->closeWriteChannel();
            EXPECT_TRUE(copy->waitForFinished(10000 * dorvtest::waitScale()));
            EXPECT_EQ(copy->exitCode(), 0);
        }
    }
}

TEST_F(LocalSocketTest, WithoutAPrivateFolderTheToolRunsUnguarded)
{
    qunsetenv("XDG_RUNTIME_DIR");
    makeFolder(fallback, 0777);
    ZELSingleInstance first(ZELTools::socketPath(ZELTools::SystemInfo));
    EXPECT_FALSE(first.isAlreadyRunning(true));
    EXPECT_FALSE(first.ownsName());
    EXPECT_FALSE(ZELLocalSocket::sendRequest(ZELTools::socketPath(ZELTools::SystemInfo), ZELTools::kRaise, nullptr, 200));
}

}  // namespace
