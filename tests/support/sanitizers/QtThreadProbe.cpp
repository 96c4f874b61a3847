// The ThreadSanitizer setup of the tests (tsan.supp, QtThreadOrder.cpp) on Qt's threads: a race
// of our code that Qt calls on another thread is reported, and Qt's own work is quiet.
// Every planted race is a plain count written by the code Qt calls and read by the main thread:
//   queued      a slot of an object on a worker thread's event loop, called through a queued
//               connection
//   direct      a slot called through a direct connection from a signal a QThread's run emits
//   run         a QThread's run
//   concurrent  a task of QtConcurrent's thread pool
//   timer       a timer's slot on a worker thread's event loop
//   clean       the same calls, their data handed over the ways the programs hand theirs over:
//               under a QMutex (a QWaitCondition waking the worker), as the arguments of
//               queued signals (Qt's types and one of ours), as what a function queued to the
//               worker holds and points to,
//               and a QThread's result taken after wait(); the main thread runs an event loop
//               of its own meanwhile
// Exits 0 once every call was seen; ThreadSanitizer's report (and exit status) tells the rest.
#include <QCoreApplication>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>
#include <QtConcurrent>

#include <atomic>
#include <memory>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kCalls = 20;

// How many calls were made, for the main thread to know when to stop: relaxed, so that it
// orders nothing between the threads.
std::atomic<int> progress{0};

// The race: written where Qt calls our code, read by the main thread.
int planted = 0;

void countOne()
{
    ++planted;
    progress.fetch_add(1, std::memory_order_relaxed);
}

// The main thread reads the count once every call has been made, or two minutes have passed
// (a machine under load). Its wait orders nothing: the read follows the writes with nothing
// between them that ThreadSanitizer could take for an order.
bool watchCount()
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (progress.load(std::memory_order_relaxed) < kCalls && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int seen = planted;
    std::printf("%d calls (count read as %d)\n", progress.load(std::memory_order_relaxed), seen);
    return progress.load(std::memory_order_relaxed) >= kCalls;
}

}  // namespace

class Counter : public QObject {
    Q_OBJECT
public slots:
    void count() { countOne(); }
};

class Emitter : public QThread {
    Q_OBJECT
signals:
    void poke();

protected:
    void run() override
    {
        for (int i = 0; i < kCalls; ++i)
            emit poke();
    }
};

class CountingThread : public QThread {
protected:
    void run() override
    {
        for (int i = 0; i < kCalls; ++i)
            countOne();
    }
};

class Ticker : public QObject {
    Q_OBJECT
public slots:
    void start()
    {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &Ticker::tick);
        m_timer->start(1);
    }
    void tick()
    {
        if (++m_ticks == kCalls)
            m_timer->stop();
        countOne();
    }

private:
    QTimer* m_timer = nullptr;
    int m_ticks = 0;
};

// An argument of our own type, copied by Qt for a queued signal.
struct Frame {
    int index = 0;
    std::vector<int> pixels;
};
Q_DECLARE_METATYPE(Frame)

// The calls of the clean mode. The worker's state is the worker's; what the main thread
// reads is under the lock.
class Worker : public QObject {
    Q_OBJECT
public:
    mutable QMutex lock;  // guards the fields below
    QWaitCondition wake;
    QStringList received;
    int ticks = 0;
    int tableSum = 0;
    long pixelSum = 0;
    int framesTaken = 0;
    bool released = false;

signals:
    void answered(const QString& text, int index);

public slots:
    void take(const QString& text, int index)
    {
        {
            QMutexLocker guard(&lock);
            received.append(text);
        }
        emit answered(text.toUpper(), index);
    }
    void takeFrame(const Frame& frame)
    {
        long sum = 0;
        for (int value : frame.pixels)
            sum += value;
        QMutexLocker guard(&lock);
        pixelSum += sum;
        ++framesTaken;
    }
    void startTicking()
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            QMutexLocker guard(&lock);
            if (++ticks == kCalls)
                timer->stop();
        });
        timer->start(1);
    }
    void waitForRelease()
    {
        QMutexLocker guard(&lock);
        while (!released)
            wake.wait(&lock);
    }
};

class Sender : public QObject {
    Q_OBJECT
signals:
    void send(const QString& text, int index);
    void sendFrame(const Frame& frame);
};

// A pass whose result the caller takes once wait() has returned, as the programs' worker
// threads hand theirs over.
class Pass : public QThread {
public:
    std::vector<int> result;

protected:
    void run() override
    {
        for (int i = 0; i < kCalls; ++i)
            result.push_back(i * i);
    }
};

namespace {

// Queues `times` calls of `method` to a Receiver on a worker thread's event loop.
template <typename Receiver>
bool callOnWorkerLoop(const char* method, int times)
{
    QThread worker;
    Receiver receiver;
    receiver.moveToThread(&worker);
    worker.start();
    for (int i = 0; i < times; ++i)
        QMetaObject::invokeMethod(&receiver, method, Qt::QueuedConnection);
    const bool done = watchCount();
    worker.quit();
    worker.wait();
    return done;
}

bool queued()
{
    return callOnWorkerLoop<Counter>("count", kCalls);
}

bool direct()
{
    Counter counter;
    Emitter emitter;
    QObject::connect(&emitter, &Emitter::poke, &counter, &Counter::count, Qt::DirectConnection);
    emitter.start();
    const bool done = watchCount();
    emitter.wait();
    return done;
}

bool run()
{
    CountingThread thread;
    thread.start();
    const bool done = watchCount();
    thread.wait();
    return done;
}

bool concurrent()
{
    QFuture<void> task = QtConcurrent::run([] {
        for (int i = 0; i < kCalls; ++i)
            countOne();
    });
    const bool done = watchCount();
    task.waitForFinished();
    return done;
}

bool timer()
{
    return callOnWorkerLoop<Ticker>("start", 1);
}

bool clean()
{
    QThread thread;
    Worker worker;
    worker.moveToThread(&thread);
    thread.start();

    // Queued signals both ways, their arguments copied by Qt.
    Sender sender;
    QObject::connect(&sender, &Sender::send, &worker, &Worker::take);
    QStringList answers;
    QObject::connect(&worker, &Worker::answered, &sender,
                     [&answers](const QString& text, int) { answers.append(text); });
    for (int i = 0; i < kCalls; ++i)
        emit sender.send(QStringLiteral("frame %1").arg(i), i);

    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    const auto waitForWorker = [&worker, giveUp](auto done) {
        while (std::chrono::steady_clock::now() < giveUp) {
            QCoreApplication::processEvents();
            QMutexLocker guard(&worker.lock);
            if (done())
                return true;
            guard.unlock();
            QThread::msleep(1);
        }
        return false;
    };

    // Qt's copies of an argument of ours, each frame taken before the next is sent: no later
    // signal of the sender orders its copy.
    qRegisterMetaType<Frame>();
    QObject::connect(&sender, &Sender::sendFrame, &worker, &Worker::takeFrame);
    bool framesOk = true;
    for (int i = 0; i < kCalls && framesOk; ++i) {
        Frame frame;
        frame.index = i;
        frame.pixels.assign(64, i);
        emit sender.sendFrame(frame);
        framesOk = waitForWorker([&worker, i] { return worker.framesTaken == i + 1; });
    }
    QMetaObject::invokeMethod(&worker, "startTicking", Qt::QueuedConnection);

    // The worker waits on a condition until the main thread releases it.
    QMetaObject::invokeMethod(&worker, "waitForRelease", Qt::QueuedConnection);
    {
        QMutexLocker guard(&worker.lock);
        worker.released = true;
        worker.wake.wakeAll();
    }

    // Data written before a call queued to the worker, read there.
    auto table = std::make_shared<std::vector<int>>(kCalls, 7);
    QMetaObject::invokeMethod(
        &worker,
        [&worker, table] {
            int sum = 0;
            for (int value : *table)
                sum += value;
            QMutexLocker guard(&worker.lock);
            worker.tableSum = sum;
        },
        Qt::QueuedConnection);

    // A task of the thread pool, under the same lock.
    QFuture<void> task = QtConcurrent::run([&worker] {
        QMutexLocker guard(&worker.lock);
        worker.received.append(QStringLiteral("from the pool"));
    });

    Pass pass;
    pass.start();

    const bool done = framesOk && waitForWorker([&] {
        return answers.size() == kCalls && worker.received.size() == kCalls + 1 && worker.ticks == kCalls &&
               worker.tableSum == 7 * kCalls && worker.pixelSum == 64L * kCalls * (kCalls - 1) / 2;
    });
    task.waitForFinished();
    pass.wait();
    long sum = 0;
    for (int value : pass.result)
        sum += value;

    QMetaObject::invokeMethod(&worker, [&worker] { worker.moveToThread(QCoreApplication::instance()->thread()); },
                              Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    QMutexLocker guard(&worker.lock);
    std::printf("%d answers, %d received, %d ticks, pass sum %ld\n", int(answers.size()), int(worker.received.size()),
                worker.ticks, sum);
    return done && pass.result.size() == size_t(kCalls);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* mode = argc > 1 ? argv[1] : "";
    const struct {
        const char* name;
        bool (*probe)();
    } modes[] = {{"queued", queued}, {"direct", direct}, {"run", run},
                 {"concurrent", concurrent}, {"timer", timer}, {"clean", clean}};
    for (const auto& entry : modes) {
        if (std::strcmp(mode, entry.name) == 0)
            return entry.probe() ? 0 : 1;
    }
    std::fprintf(stderr, "usage: qt_thread_probe queued|direct|run|concurrent|timer|clean\n");
    return 2;
}

#include "QtThreadProbe.moc"
