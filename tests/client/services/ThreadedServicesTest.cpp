/*
 * Drives the client's shared services from worker threads and checks what arrives on the GUI
 * thread. The usual path is a worker made with QThread::create that posts or reads, a bounded
 * wait() that joins it, and then a wait on the GUI thread until queued deliveries have landed. The
 * listener list, the message service, the settings and the ping runner are shared beyond a single
 * test, so the tests release or reset what they used at their end.
 */
#include "COMMONINTERFACE.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "QPingThread.h"
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace COMMONINTERFACE;

namespace {

// Counts the save-stopped events it gets and where it gets them.
class SaveListener final : public IZELListen
{
public:
    void OnNotify(int event, void* data) override
    {
        // Other events carry other payload types, so this filter has to come before the cast.
        if (event != LISTEN_SAVE_STOPPED)
            return;
        const auto* stopped = static_cast<SaveStoppedEvent*>(data);
        ++received;
        if (QThread::currentThread() != qApp->thread())
            ++offGuiThread;
        // These are the values of the worker's {7, 1, 0}. A delivery that reads the payload after
        // the poster's delete would most likely differ here.
        if (stopped->cameraIndex != 7 || stopped->finished != 1 || stopped->recording != 0)
            ++wrongPayload;
    }
    // The counters are plain ints read by the test on the GUI thread, so they count reliably only
    // while deliveries come on that thread too.
    int received = 0;
    int offGuiThread = 0;
    int wrongPayload = 0;
};

}  // namespace

TEST(ListenerBusThreads, saveStoppedFromAWorkerReachesListenersOnlyOnTheGuiThread)
{
    constexpr int kPosts = 300;
    QVector<IZELListen*>* list = getListenerList();
    SaveListener steady;
    // This one stays joined for the whole run, so it must see all 300 posts. The passing listeners
    // see an arbitrary share and check only thread and payload.
    addListener(list, &steady);

    std::atomic<int> posted{0};
    QThread* saveThread = QThread::create([&] {
        for (int i = 0; i < kPosts; ++i) {
            // The poster frees its payload as soon as the call returns.
            auto* event = new SaveStoppedEvent{7, 1, 0};
            notifyListeners(getListenerList(), LISTEN_SAVE_STOPPED, event);
            delete event;
            ++posted;
        }
    });
    saveThread->start();

    // Meanwhile the GUI thread keeps joining and leaving with short-lived listeners.
    int churn = 0;
    // Both conditions must be met: if the worker is done after 10 rounds, 40 more follow, so
    // joining and leaving is exercised even with a fast worker.
    while (!saveThread->isFinished() || churn < 50) {
        auto* passing = new SaveListener;
        addListener(list, passing);
        QCoreApplication::processEvents();
        removeListener(list, passing);
        EXPECT_EQ(passing->offGuiThread, 0);
        EXPECT_EQ(passing->wrongPayload, 0);
        delete passing;  // gone: a queued post must never reach it
        ++churn;
    }
    ASSERT_TRUE(saveThread->wait(5000 * dorvtest::waitScale()));
    delete saveThread;
    EXPECT_EQ(posted.load(), kPosts);

    // A finished worker does not mean that its posts have been delivered; some may still wait for
    // the GUI thread, so the count is awaited.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return steady.received == kPosts; }));
    EXPECT_EQ(steady.offGuiThread, 0);
    EXPECT_EQ(steady.wrongPayload, 0);
    // The listener lives on this stack frame and must leave the list before it goes out of scope.
    removeListener(list, &steady);
    releaseListenerList();
}

TEST(ListenerBusThreads, featureChangedPayloadIsCopiedForTheGuiThread)
{
    struct NameListener : IZELListen {
        QByteArray name;
        int camera = -1;
        void OnNotify(int event, void* data) override
        {
            if (event != LISTEN_FEATURE_CHANGED)
                return;
            const auto* changed = static_cast<FeatureChangedEvent*>(data);
            camera = changed->cameraIndex;
            name = changed->nodeName;
        }
    } listener;
    addListener(getListenerList(), &listener);
    QThread* worker = QThread::create([] {
        QByteArray node("ExposureTime");
        // The event is on the worker's stack and points into node's buffer. Both are gone when the
        // lambda returns, so copying the struct alone would leave a dangling name.
        FeatureChangedEvent event{3, node.constData()};
        notifyListeners(getListenerList(), LISTEN_FEATURE_CHANGED, &event);
        // Overwrites the 12 characters in place: a listener given the old pointer could read
        // "xxxxxxxxxxxx" instead of "ExposureTime".
        node.fill('x');  // the poster reuses its buffer at once
    });
    worker->start();
    // wait() blocks the GUI thread without running its event loop, so the listener is called only
    // after the worker's buffer is gone.
    ASSERT_TRUE(worker->wait(5000 * dorvtest::waitScale()));
    delete worker;
    ASSERT_TRUE(dorvtest::waitUntil([&] { return listener.camera == 3; }));
    EXPECT_EQ(listener.name, "ExposureTime");
    releaseListenerList();
}

TEST(MessageServiceThreads, logLinesFromAWorkerArriveOnTheGuiThread)
{
    QFunction* service = QFunction::GetInstance();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service, QFunction::GetInstance());

    QObject receiver;  // lives on the GUI thread, like the message log
    QList<QPair<int, QString>> lines;
    QList<bool> onGui;
    // With the receiver as context, a signal emitted on a worker is queued to the receiver's
    // thread. That lets the lambda fill both lists without a lock.
    QObject::connect(service, &QFunction::SigShowMessage, &receiver,
                     [&](int level, const QString& source, const QString& text) {
                         lines.append({level, source + "|" + text});
                         onGui.append(QThread::currentThread() == qApp->thread());
                     });

    service->ShowMessage(0, "", "gui");
    QThread* worker = QThread::create([service] {
        for (int level : {0, 1, 2, 3, -1})
            service->ShowMessage(level, "Cam1", QString::number(level));
    });
    worker->start();
    ASSERT_TRUE(worker->wait(5000 * dorvtest::waitScale()));
    delete worker;

    // One GUI line and levels 0, 1 and 2 make four. The extra event round below gives a wrongly
    // emitted fifth line the chance to show before the exact count.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return lines.size() >= 4; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(lines.size(), 4);  // levels outside 0..2 are not emitted
    EXPECT_EQ(lines[0], qMakePair(0, QString("|gui")));
    EXPECT_EQ(lines[1], qMakePair(0, QString("Cam1|0")));
    EXPECT_EQ(lines[2], qMakePair(1, QString("Cam1|1")));
    EXPECT_EQ(lines[3], qMakePair(2, QString("Cam1|2")));
    for (bool gui : onGui)
        EXPECT_TRUE(gui);
    QFunction::ReleaseInstance();
}

TEST(MessageServiceThreads, firstUseOnAWorkerStillLivesOnTheGuiThread)
{
    QFunction* created = nullptr;
    // A QObject belongs to the thread that creates it unless it is moved, and this worker is
    // deleted right after the call.
    QThread* worker = QThread::create([&] { created = QFunction::GetInstance(); });
    worker->start();
    ASSERT_TRUE(worker->wait(5000 * dorvtest::waitScale()));
    delete worker;
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->thread(), qApp->thread());
    QFunction::ReleaseInstance();
}

class SettingsThreads : public dorvtest::IsolatedTest
{
protected:
    void TearDown() override
    {
        // The settings instance goes first, while what the base class set up still stands.
        QLocalCfg::ReleaseInstance();
        dorvtest::IsolatedTest::TearDown();
    }
};

TEST_F(SettingsThreads, gettersOnCameraThreadsWhileTheGuiThreadSetsAndSaves)
{
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<QThread*> readers;
    for (int r = 0; r < 3; ++r) {
        readers.push_back(QThread::create([&] {
            while (!stop) {
                QLocalCfg* cfg = QLocalCfg::GetInstance();  // first use may be here
                const QString folder = cfg->GetOutputFolder();
                // Each value the writer sets passes this test, with sizes from 3 to 202, and the
                // defaults read before the first set must pass too.
                if (!folder.startsWith("/") || cfg->GetImgSaveBufferSize() < 3)
                    ++bad;
            }
        }));
        readers.back()->start();
    }
    QLocalCfg* cfg = QLocalCfg::GetInstance();
    ASSERT_NE(cfg, nullptr);
    for (int i = 0; i < 200; ++i) {
        // The last part has i % 7 letters, so the length keeps changing: 9 gives "/data/run/9/xx".
        cfg->SetOutputFolder(QString("/data/run/%1/%2").arg(i).arg(QString(i % 7, 'x')));
        cfg->SetImgSaveBufferSize(3 + i);
        if (i % 50 == 0)
            cfg->Save();
    }
    stop = true;
    for (QThread* t : readers) {
        ASSERT_TRUE(t->wait(5000 * dorvtest::waitScale()));
        delete t;
    }
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(QLocalCfg::GetInstance(), cfg);
}

TEST(PingThread, aSecondStartWhileAPingRunsStartsNothing)
{
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> runs{0};
    // The runner holds references to this test's locals and is set through a static call, so it is
    // reset before the test ends.
    QPingThread::SetRunner([&](const QString&, const QStringList&, int, int) {
        ++runs;
        std::unique_lock<std::mutex> guard(lock);
        // The predicate also covers a release that was set before this wait began.
        released.wait(guard, [&] { return release; });
        return 0;
    });

    QPingThread thread;
    thread.SetIP("192.168.7.7");
    QSignalSpy ended(&thread, &QPingThread::SigEndThread);
    thread.start();
    // Only once the runner has been entered is it certain that the second start() meets a running
    // thread.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return runs.load() == 1; }));
    thread.SetIP("192.168.7.8");  // ignored while running
    thread.start();
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    released.notify_all();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return ended.count() >= 1; }));
    ASSERT_TRUE(thread.wait(5000 * dorvtest::waitScale()));
    QCoreApplication::processEvents();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(thread.GetResult());
    QPingThread::SetRunner({});
}
