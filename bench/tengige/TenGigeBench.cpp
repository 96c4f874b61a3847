// One simulated camera on a 10GigE link, 1920x1080 BayerRG8 at the link's full rate, through
// the client: its central window on a private Xvfb, the camera in one cell of the four-cell
// grid (display mode 60 fps, the default rendering engine), the MJPEG AVI recording on.
//
//  1. Full rate, 20 s (first argument: other seconds), recording on: frames the engine lost
//     (sent by the camera, never grabbed; goal 0), frames the recording's queue dropped, CPU
//     per frame of every thread beside one memcpy of the frame, GUI-thread CPU per picture put
//     on screen (goal under 2 ms); beside the frames lost, how often a thread that only waits for
//     each frame period woke two periods late on the same cores meanwhile. Each loss is shown
//     with what was around it: that thread's late wakes, the camera's and the grab thread's waits
//     for a core, the CPU of this process's threads by kind and that of other programs on the
//     bench's cores; the losses while the recording's queue is prepared are counted apart.
//  2. The recording's highest drop-free rate, display on: rising camera rates, 3 s each,
//     until a frame is dropped or lost or the queue no longer empties, then two rates between
//     the last kept up with and the first missed; each rate says why it was missed (frames lost
//     before the queue, dropped at a full queue or with room in it, a queue that did not empty).
//     A recording at the full rate, not measured, first has the queue's nodes made. Beside it
//     the ffmpeg program encoding the same camera's frames to MJPEG on the same cores (it
//     inherits this process's CPU set: run both under one `taskset`).
//  3. The display path alone: a 1080p BayerRG8 frame into a 742x417 cell and a 1280x720
//     window, CPU per picture of every thread of this process that works on it: the thread that
//     draws it, Qt's pool threads, the GUI thread that puts it on screen (goals: at most 1.0 ms
//     in the cell, at most twice a memcpy of the source frame in the window), beside converting
//     the whole frame first; the X server's CPU per picture beside; and the least a picture
//     can cost: a memset of it, and its write past the caches after another thread read it.
// With "display" as its argument it runs the display path (3.) alone (a further argument: only
// the modes whose names hold it, in the 1280x720 window when it is "720:" followed by that);
// with "fullrate" (then its seconds) the full rate (1.) alone; with "recording" the recording's
// rates (2.) alone. The full rate runs with the SDK buffers the client gives the
// camera from its settings (one by default), the recording's rates (2.) with the most the
// settings offer, so that frames the SDK's ring pushes out do not end the climb;
// "--sdk-buffers N" anywhere among the arguments sets N for both.
// Every figure is thread CPU time, so that other programs on the machine do not count; the
// load average is printed beside them.
#include "ActionId.h"
#include "ClientBench.h"
#include "DisplayWindow.h"
#include "MosaicSampler.h"
#include "SharedPicture.h"
#include "StepTimes.h"
#include "HyperBlit.h"
#include "ImgCodec.h"
#include "SaveBench.h"
#include "WoxRender.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <cstring>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <sched.h>
#include <pthread.h>
#include <set>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

using namespace benchsupport;
using namespace savebench;

constexpr double kGuiBudgetMs = 2.0;
constexpr double kCellBudgetMs = 1.0;
constexpr double kWindowBudgetMemcpys = 2.0;
constexpr int kWarmUpMs = 3000;
// The recording's rates: from 60 frames per second up by 15 % a step.
constexpr float kFirstRecordRate = 60.0f;
constexpr float kRecordRateStep = 1.15f;
constexpr double kRecordStepSeconds = 3.0;
// Rates tried between the last one kept up with and the first missed: the figure to 4 %.
constexpr int kRecordRateRefinements = 2;
constexpr int kReferenceFrames = 240;
constexpr float kReferenceRate = 60.0f;
constexpr int kDisplayRounds = 300;
// Each mode is measured this many times, the passes interleaved with the other modes', and its
// median pass is printed: a shared machine's noise moves single passes by a quarter and more.
constexpr int kDisplayPasses = 5;
// Between two pictures pushed by the display path's measurement (ms).
constexpr int kDisplayPauseMs = 2;

// Every thread of this process: its name and CPU time so far (ms), the time it waited for a
// core while it could run (ms) and the times it was taken off a core against its will.
struct ThreadTime {
    QByteArray name;
    double ms = 0;
    double waitMs = 0;
    long preempted = 0;
};

std::map<int, ThreadTime> threadTimes(bool withSwitches = false)
{
    std::map<int, ThreadTime> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile stat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (!comm.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            continue;
        ThreadTime t;
        t.name = comm.readAll().trimmed();
        const QList<QByteArray> fields = stat.readAll().split(' ');
        t.ms = fields.value(0).toDouble() / 1e6;      // ns on a core
        t.waitMs = fields.value(1).toDouble() / 1e6;  // ns runnable on a run queue
        if (withSwitches) {
            QFile status(tasks.filePath(tid + QStringLiteral("/status")));
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray& line : status.readAll().split('\n'))
                    if (line.startsWith("nonvoluntary_ctxt_switches:"))
                        t.preempted = line.mid(27).trimmed().toLong();
        }
        out[tid.toInt()] = t;
    }
    return out;
}

// Every thread's name and CPU times, as threadTimes() gives them, read from files kept open
// between reads: the watch reads them every 20 ms, and opening two files of each of some
// forty threads, twice a look, cost it about 1.9 ms of a core a look at the stream's priority
// (0.45 ms so), on the cores the grab thread waits for.
class ThreadTable
{
public:
    ThreadTable() = default;
    ThreadTable(const ThreadTable&) = delete;
    ThreadTable& operator=(const ThreadTable&) = delete;
    ~ThreadTable()
    {
        for (const auto& entry : m_files)
            closeFiles(entry.second);
    }

    std::map<int, ThreadTime> read()
    {
        std::map<int, ThreadTime> out;
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks)
            return out;
        std::set<int> seen;
        while (const dirent* entry = readdir(tasks)) {
            const int tid = std::atoi(entry->d_name);
            if (tid <= 0)
                continue;
            Files& files = m_files[tid];
            if (files.comm < 0) {
                const QByteArray dir = "/proc/self/task/" + QByteArray::number(tid);
                files.comm = open(dir + "/comm", O_RDONLY | O_CLOEXEC);
                files.schedstat = open(dir + "/schedstat", O_RDONLY | O_CLOEXEC);
            }
            char name[64];
            char stat[128];
            const ssize_t nameBytes = files.comm >= 0 ? pread(files.comm, name, sizeof name - 1, 0) : -1;
            const ssize_t statBytes = files.schedstat >= 0 ? pread(files.schedstat, stat, sizeof stat - 1, 0) : -1;
            if (nameBytes <= 0 || statBytes <= 0)
                continue;  // it ended meanwhile
            seen.insert(tid);
            name[nameBytes] = 0;
            stat[statBytes] = 0;
            ThreadTime t;
            t.name = QByteArray(name).trimmed();
            char* rest = nullptr;
            t.ms = std::strtod(stat, &rest) / 1e6;       // ns on a core
            t.waitMs = std::strtod(rest, nullptr) / 1e6;  // ns runnable on a run queue
            out[tid] = t;
        }
        closedir(tasks);
        for (auto it = m_files.begin(); it != m_files.end();) {
            if (seen.count(it->first) != 0) {
                ++it;
                continue;
            }
            closeFiles(it->second);
            it = m_files.erase(it);
        }
        return out;
    }

private:
    struct Files {
        int comm = -1, schedstat = -1;
    };
    static void closeFiles(const Files& files)
    {
        if (files.comm >= 0)
            close(files.comm);
        if (files.schedstat >= 0)
            close(files.schedstat);
    }
    std::map<int, Files> m_files;  // the reading thread's alone
};

// The CPU time so far (ms) of the threads named `name`, or with `waits` their time waiting for
// a core while they could run.
double namedThreadsMs(const char* name, bool waits = false)
{
    double ms = 0;
    for (const auto& entry : threadTimes())
        if (entry.second.name == name)
            ms += waits ? entry.second.waitMs : entry.second.ms;
    return ms;
}

// CPU (ms) the threads chosen by `pick` spent between two tables.
template <typename Pick>
double spent(const std::map<int, ThreadTime>& before, const std::map<int, ThreadTime>& after, Pick pick)
{
    double total = 0;
    for (const auto& entry : after) {
        if (!pick(entry.first, entry.second))
            continue;
        const auto old = before.find(entry.first);
        total += entry.second.ms - (old == before.end() ? 0.0 : old->second.ms);
    }
    return total;
}

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// A thread of the bench's own that runs until it is stopped; the stop wakes it from its waits.
struct BenchThread {
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;  // under `lock`
    std::thread thread;

    // Stops the thread and waits for its end; false when it was not running.
    bool halt()
    {
        if (!thread.joinable())
            return false;
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
        return true;
    }
};

// The threads of this process over a run, looked at every few milliseconds from a thread of
// its own: a thread that ends during the run keeps the CPU it had at the last look, one that
// is renamed keeps every name it had. What threads spent after their last look before they
// ended is the process's CPU time less the sum over the threads.
class ThreadWatch
{
public:
    struct Seen {
        std::set<QByteArray> names;
        bool before = false;  // it ran when the watch started
        double firstMs = 0;   // CPU at the start (0 for a thread that started later)
        double lastMs = 0;    // CPU at the last look
        double firstWaitMs = 0, lastWaitMs = 0;
        bool had(const char* prefix) const
        {
            return std::any_of(names.begin(), names.end(), [&](const QByteArray& n) { return n.startsWith(prefix); });
        }
        double ms() const { return lastMs - firstMs; }
        double waitMs() const { return lastWaitMs - firstWaitMs; }
    };

    // `look` runs at every look, on the watching thread, with the seconds since the start and
    // the threads' table of that look.
    using LookFn = std::function<void(double, const std::map<int, ThreadTime>&)>;
    explicit ThreadWatch(LookFn look) : m_look(std::move(look)) {}
    ~ThreadWatch() { stop(); }

    void start()
    {
        m_processMs = processCpuMs();
        m_t0 = Clock::now();
        take(true);
        m_run.thread = std::thread([this] {
            pthread_setname_np(pthread_self(), "bench-watch");
            m_tid.store(int(syscall(SYS_gettid)));
            std::unique_lock<std::mutex> lock(m_run.lock);
            while (!m_run.stopping) {
                m_run.wake.wait_for(lock, std::chrono::milliseconds(kLookMs));
                if (m_run.stopping)
                    break;
                lock.unlock();
                take(false);
                lock.lock();
            }
        });
    }
    void stop()
    {
        if (!m_run.halt())
            return;
        take(false);
        m_processMs = processCpuMs() - m_processMs;
    }

    // CPU (ms) of the threads chosen by `pick`.
    template <typename Pick>
    double spent(Pick pick) const
    {
        double total = 0;
        for (const auto& entry : m_seen)
            if (entry.first != m_tid.load() && pick(entry.second))
                total += entry.second.ms();
        return total;
    }
    // CPU (ms) of the threads that ended between their last look and the end.
    double unseen() const { return std::max(0.0, m_processMs - spent([](const Seen&) { return true; }) - m_ownMs()); }
    const std::map<int, Seen>& seen() const { return m_seen; }
    // The watch's own CPU (ms) and its looks, after stop().
    double ownMs() const { return m_ownMs(); }
    int looks() const { return m_looks; }

    static constexpr int kLookMs = 20;

private:

    double m_ownMs() const
    {
        const auto own = m_seen.find(m_tid.load());
        return own == m_seen.end() ? 0.0 : own->second.ms();
    }
    void take(bool first)
    {
        const std::map<int, ThreadTime> now = m_table.read();
        ++m_looks;
        {
            std::lock_guard<std::mutex> guard(m_seenLock);
            for (const auto& entry : now) {
                auto found = m_seen.find(entry.first);
                if (found == m_seen.end()) {
                    Seen s;
                    s.before = first;
                    s.firstMs = first ? entry.second.ms : 0.0;
                    s.firstWaitMs = first ? entry.second.waitMs : 0.0;
                    found = m_seen.emplace(entry.first, s).first;
                }
                found->second.names.insert(entry.second.name);
                found->second.lastMs = entry.second.ms;
                found->second.lastWaitMs = entry.second.waitMs;
            }
        }
        if (m_look)
            m_look(std::chrono::duration<double>(Clock::now() - m_t0).count(), now);
    }

    LookFn m_look;
    int m_looks = 0;  // written by one thread at a time, like m_table
    ThreadTable m_table;  // read by one thread at a time: the watcher, or the caller before and after it
    std::map<int, Seen> m_seen;  // written by one thread at a time: the watcher, or the caller before and after it
    std::mutex m_seenLock;
    std::atomic<int> m_tid{0};
    BenchThread m_run;
    double m_processMs = 0;
    Clock::time_point m_t0;
};

// Runs the GUI thread's events for `seconds`, sleeping while there are none.
void spin(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

QString cpuSet()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return QStringLiteral("unknown");
    QStringList cpus;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set))
            cpus << QString::number(i);
    return cpus.join(QLatin1Char(','));
}

bool fullRate(QCameraTask& task)
{
    return task.SetBoolNodeValue(QStringLiteral("AcquisitionFrameRateEnable"), false);
}

// ---- 1. full rate -------------------------------------------------------------------------

// The reference for the frames the SDK's ring pushes out: a thread that does nothing but wait
// for the camera's frame period on the same cores at the same time, as the simulated camera's
// and the grab thread do. A wake late by two periods or more is a moment a grab thread waiting
// for its next frame would come back after the SDK's one buffer has been overwritten, whatever
// the engine does; the count says how often this machine gives a waiting thread such a delay.
// (The camera's own late wakes cost no frame: the SDK gives the frames it then hands over at
// once the time they would have waited had they come as they were due.)
class PeriodWake
{
public:
    // Times of the late wakes are counted from `t0`.
    PeriodWake(double periodSeconds, Clock::time_point t0)
        : m_period(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(periodSeconds))),
          m_t0(t0)
    {
        m_lateAt.reserve(100000);
        m_run.thread = std::thread([this] {
            pthread_setname_np(pthread_self(), "bench-period");
            std::unique_lock<std::mutex> lock(m_run.lock);
            auto due = Clock::now() + m_period;
            while (!m_run.stopping) {
                if (Clock::now() < due) {
                    m_run.wake.wait_until(lock, due);
                    continue;
                }
                const double late = std::chrono::duration<double>(Clock::now() - due) / m_period;
                ++m_wakes;
                m_lateOne += late >= 1;
                m_lateTwo += late >= 2;
                m_worst = std::max(m_worst, late);
                if (late >= 1 && m_lateAt.size() < m_lateAt.capacity())
                    m_lateAt.push_back({std::chrono::duration<double>(Clock::now() - m_t0).count(), late});
                due += m_period;
            }
        });
    }
    ~PeriodWake() { stop(); }
    void stop() { m_run.halt(); }
    // After stop().
    void print() const
    {
        std::printf("  beside it, a thread that only waits for each frame period on the same cores (as the camera's "
                    "does): %llu wakes, %llu late by a period or more, %llu by two or more (worst %.1f periods)\n",
                    m_wakes, m_lateOne, m_lateTwo, m_worst);
    }

    // After stop(): the wakes late by a period or more in [from, to) seconds, and the worst of them.
    std::pair<int, double> lateBetween(double from, double to) const
    {
        int n = 0;
        double worst = 0;
        for (const auto& l : m_lateAt)
            if (l.first >= from && l.first < to) {
                ++n;
                worst = std::max(worst, l.second);
            }
        return {n, worst};
    }

private:
    const Clock::duration m_period;
    const Clock::time_point m_t0;
    std::vector<std::pair<double, double>> m_lateAt;  // seconds since m_t0, periods late
    BenchThread m_run;
    unsigned long long m_wakes = 0, m_lateOne = 0, m_lateTwo = 0;  // the thread's until it stops
    double m_worst = 0;
};

bool runFullRate(int id, const QString& folder, double seconds, double frameMemcpy, uint32_t sdkBuffers)
{
    QCameraTask& task = *taskOf(id);
    QWidget* video = videoWindowOf(id);
    // The grab thread without the recording: its fetch (the SDK's copy of the frame), the
    // frame's publication and its bookkeeping; the recording adds the copy into its queue.
    const auto grabCpu = [] { return namedThreadsMs("dorv-grab"); };
    const uint32_t countBefore = task.GetFrameCount();
    const double grabCpuBefore = grabCpu();
    const double delivered = deliveredRate(task, 1.0);
    const double grabAlone = (grabCpu() - grabCpuBefore) / std::max(1u, task.GetFrameCount() - countBefore);
    std::printf("1. full rate: the camera delivers %.1f fps (1920x1080 BayerRG8, 10GigE link); %.0f s with the "
                "AVI recording on\n",
                delivered, seconds);
    std::printf("  before the recording: grab thread %.3f ms per frame (%.1fx the memcpy)\n", grabAlone,
                frameMemcpy > 0 ? grabAlone / frameMemcpy : 0.0);

    const uint32_t droppedBefore = QCameraTaskTestAccess::queueDropped(task);
    const QString file = folder + QStringLiteral("/full-rate.avi");
    // Where frames are lost, looked at all along: the camera's frame numbers against the
    // frames grabbed, and the SDK's count of frames it pushed out of its full buffer ring.
    // Beside them, at every look: the CPU of the process's threads by kind so far, what the
    // camera's and the grab thread's waits for a core came to, the bench cores' stolen time
    // (a virtual machine's host running something else) and whether the recording's queue is
    // still being prepared (from the GUI thread's look at it, after the run); the losses are
    // then shown with what ran around them.
    enum Kind { kGrab, kCamera, kPush, kPrep, kSave, kRender, kGui, kOther, kKinds };
    static const char* const kKindNames[kKinds] = {"grab", "camera", "queue copy", "queue prep", "save", "display", "GUI",
                                                    "encoder+other"};
    struct Look {
        double at;
        uint32_t count, number;
        uint32_t sdkLost;
        double cpu[kKinds];
        double cameraWait, grabWait;
        double stealMs;
        double busyMs, ownMs;  // the bench's cores busy, and this process's CPU
    };
    const pid_t gui = getpid();
    const auto kindOf = [gui](int tid, const QByteArray& name) {
        if (tid == int(gui))
            return kGui;
        if (name == "dorv-grab")
            return kGrab;
        if (name == "dorv-simcam")
            return kCamera;
        if (name == "dorv-push")
            return kPush;
        if (name == "dorv-queue-prep")
            return kPrep;
        if (name == "dorv-save")
            return kSave;
        if (name == "dorv-render" || name == "dorv-port")
            return kRender;
        return kOther;
    };
    const QSet<int> benchCpus = [] {
        QSet<int> cpus;
        for (const QString& c : cpuSet().split(QLatin1Char(',')))
            cpus.insert(c.toInt());
        return cpus;
    }();
    // The bench's cores so far: the time they were stolen (a virtual machine's host running
    // something else) and busy (ms; the kernel counts in ticks of 10 ms or so).
    struct CoreTimes {
        double stolenMs = 0, busyMs = 0;
    };
    const auto coreTimes = [&benchCpus] {
        CoreTimes times;
        QFile stat(QStringLiteral("/proc/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            return times;
        const double tick = 1000.0 / double(sysconf(_SC_CLK_TCK));
        for (const QByteArray& line : stat.readAll().split('\n')) {
            if (!line.startsWith("cpu") || line.startsWith("cpu "))
                continue;
            // cpuN user nice system idle iowait irq softirq steal ...
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() <= 8 || !benchCpus.contains(f[0].mid(3).toInt()))
                continue;
            times.stolenMs += f[8].toDouble() * tick;
            for (int i : {1, 2, 3, 6, 7})
                times.busyMs += f[i].toDouble() * tick;
        }
        return times;
    };
    std::vector<Look> looks;
    looks.reserve(size_t(seconds * 100) + 1000);
    std::mutex looksLock;
    const auto sdkLost = [&task] {
        WOX_MATCH_INFO_NET_DETECT info{};
        return task.GetMatchInfoNetDetect(&info) == 0 ? info.nLostFrameCount : 0u;
    };
    const auto t00 = Clock::now();
    PeriodWake periodWake(1.0 / std::max(1.0, delivered), t00);
    ThreadWatch watch([&](double, const std::map<int, ThreadTime>& threads) {
        const auto cn = QCameraTaskTestAccess::countAndNumber(task);
        const CoreTimes cores = coreTimes();
        Look l{secondsSince(t00), cn.first, cn.second, sdkLost(), {}, 0, 0, cores.stolenMs, cores.busyMs, 0};
        for (const auto& t : threads) {
            l.ownMs += t.second.ms;
            if (t.second.name.startsWith("bench-"))
                continue;
            const Kind k = kindOf(t.first, t.second.name);
            l.cpu[k] += t.second.ms;
            if (k == kCamera)
                l.cameraWait += t.second.waitMs;
            else if (k == kGrab)
                l.grabWait += t.second.waitMs;
        }
        std::lock_guard<std::mutex> guard(looksLock);
        looks.push_back(l);
    });
    // The threads that ran before the recording; the encoder's are those it starts.
    watch.start();
    const std::map<int, ThreadTime> grabBefore = threadTimes(true);
    // The start reserves a second of frames for the recording's queue, on the GUI thread.
    const auto startAt = Clock::now();
    const double startedAfter = secondsSince(t00);
    if (task.StartRecord(file, 0) != 0) {
        std::fprintf(stderr, "the recording does not start\n");
        return false;
    }
    std::printf("  the recording's start took %.0f ms on the GUI thread (its queue: a second of frames, prepared "
                "beside it)\n",
                secondsSince(startAt) * 1000);
    // The encoder's threads are those the start made (FFmpeg starts them as the encoder opens).
    const std::map<int, ThreadTime> afterStart = threadTimes();
    // When the queue's nodes are all in: polled from the GUI thread while the run goes on.
    double preparedAfter = -1;
    QTimer prepared;
    QObject::connect(&prepared, &QTimer::timeout, [&] {
        if (preparedAfter < 0 && QCameraTaskTestAccess::queueNodes(task).second == 0)
            preparedAfter = secondsSince(startAt);
    });
    prepared.start(10);
    std::pair<uint32_t, uint32_t> first;
    {
        std::lock_guard<std::mutex> guard(looksLock);
        first = looks.empty() ? QCameraTaskTestAccess::countAndNumber(task)
                              : std::make_pair(looks.front().count, looks.front().number);
    }
    const std::uint64_t shownBefore = dorvdisplay::presentedPictures(video);
    const double guiBefore = threadCpuMs();
    const auto t0 = Clock::now();
    spin(seconds);
    const double guiMs = threadCpuMs() - guiBefore;
    watch.stop();
    periodWake.stop();
    const std::map<int, ThreadTime> grabAfter = threadTimes(true);
    const auto last = QCameraTaskTestAccess::countAndNumber(task);
    const double wall = secondsSince(t0);
    const std::uint64_t shown = dorvdisplay::presentedPictures(video) - shownBefore;
    const uint32_t dropped = QCameraTaskTestAccess::queueDropped(task) - droppedBefore;
    prepared.stop();
    const uint32_t queueNodes = QCameraTaskTestAccess::queueNodes(task).first;
    const uint32_t recorded = QCameraTaskTestAccess::framesRecorded(task);
    task.StopRecord();
    const int saved = dorvtest::packetsIn(file);
    QFile::remove(file);

    // From the watch's first look (before the recording started) to the end.
    const uint32_t grabbed = last.first - first.first;
    const uint32_t sent = last.second - first.second;
    const uint32_t lost = sent > grabbed ? sent - grabbed : 0;
    const auto named = [](const char* name) {
        return [name](const ThreadWatch::Seen& t) { return t.names.count(name) != 0; };
    };
    const double grabMs = watch.spent(named("dorv-grab"));
    const double pushMs = watch.spent(named("dorv-push"));
    const double saveMs = watch.spent(named("dorv-save"));
    const double renderMs = watch.spent([](const ThreadWatch::Seen& t) {
        return t.names.count("dorv-render") != 0 || t.names.count("dorv-port") != 0;
    });
    const double cameraMs = watch.spent(named("dorv-simcam"));
    const double prepMs = watch.spent(named("dorv-queue-prep"));
    const pid_t self = getpid();
    double guiWatched = 0;
    for (const auto& entry : watch.seen())
        if (entry.first == int(self))
            guiWatched = entry.second.ms();
    const auto isEncoder = [&](int tid, const ThreadWatch::Seen& t) {
        return !t.before && afterStart.count(tid) != 0 && !t.had("dorv-") && !t.had("bench-");
    };
    double encoderMs = 0, otherMs = -guiWatched;
    for (const auto& entry : watch.seen()) {
        const ThreadWatch::Seen& t = entry.second;
        if (t.had("bench-watch") || t.had("bench-period"))
            continue;
        if (isEncoder(entry.first, t))
            encoderMs += t.ms();
        else if (!t.had("dorv-grab") && !t.had("dorv-save") && !t.had("dorv-render") && !t.had("dorv-port") &&
                 !t.had("dorv-simcam") && !t.had("dorv-queue-prep") && !t.had("dorv-push"))
            otherMs += t.ms();
    }
    const double endedMs = watch.unseen();
    const auto per = [](double ms, double n) { return n > 0 ? ms / n : 0.0; };

    std::printf("  camera sent %u frames in %.1f s (%.1f fps); the engine grabbed %u: %u lost (goal 0): %s\n", sent,
                wall, sent / wall, grabbed, lost, lost == 0 ? "met" : "MISSED");
    {
        std::lock_guard<std::mutex> guard(looksLock);
        if (looks.size() >= 2) {
            std::printf("  of them pushed out of the SDK's full ring of %u buffers: %u; the recording started %.2f s "
                        "into the watch\n",
                        sdkBuffers, looks.back().sdkLost - looks.front().sdkLost, startedAfter);
            uint32_t lostPreparing = 0, lostAfter = 0;
            // The queue is prepared from the recording's start until the GUI thread saw it whole.
            const double preparedAt = preparedAfter >= 0 ? startedAfter + preparedAfter : looks.back().at;
            const auto lostIn = [&](size_t i) {
                const uint32_t sentNow = looks[i].number - looks[i - 1].number;
                const uint32_t gotNow = looks[i].count - looks[i - 1].count;
                return sentNow > gotNow ? sentNow - gotNow : 0u;
            };
            // The looks with the most frames lost (at most 12), in their order.
            std::vector<size_t> worst;
            for (size_t i = 1; i < looks.size(); ++i) {
                if (lostIn(i) == 0)
                    continue;
                (looks[i - 1].at < preparedAt ? lostPreparing : lostAfter) += lostIn(i);
                worst.push_back(i);
            }
            std::stable_sort(worst.begin(), worst.end(), [&](size_t x, size_t y) { return lostIn(x) > lostIn(y); });
            worst.resize(std::min<size_t>(worst.size(), 12));
            std::sort(worst.begin(), worst.end());
            if (!worst.empty())
                std::printf("  the looks (every %d ms) with the most frames lost:\n", ThreadWatch::kLookMs);
            for (const size_t i : worst) {
                const Look& a = looks[i - 1];
                const Look& b = looks[i];
                const bool preparing = a.at < preparedAt;
                // Beside each loss: the reference thread's late wakes, the waits for a core of
                // the camera's and the grab thread, the cores' stolen time, the CPU by kind.
                const std::pair<int, double> late = periodWake.lateBetween(a.at, b.at);
                QStringList cpu;
                for (int k = 0; k < kKinds; ++k)
                    if (k != kGrab && k != kCamera)
                        cpu << QStringLiteral("%1 %2")
                                   .arg(QLatin1String(kKindNames[k]))
                                   .arg(std::max(0.0, b.cpu[k] - a.cpu[k]), 0, 'f', 1);  // less: a thread ended
                std::printf("    %.3f-%.3f s: %u lost (%u pushed out of the SDK ring)%s; reference late %d (worst %.1f "
                            "periods); grab thread on a core %.1f ms; waits for a core: camera %.2f ms, grab %.2f ms; "
                            "the cores: stolen %.0f ms, "
                            "other programs about %.0f ms; CPU ms: %s\n",
                            a.at, b.at, lostIn(i), b.sdkLost - a.sdkLost,
                            preparing ? " while the queue is prepared" : "", late.first, late.second,
                            b.cpu[kGrab] - a.cpu[kGrab], b.cameraWait - a.cameraWait, b.grabWait - a.grabWait, b.stealMs - a.stealMs,
                            std::max(0.0, (b.busyMs - a.busyMs) - (b.ownMs - a.ownMs)),
                            qPrintable(cpu.join(QStringLiteral(", "))));
            }
            const Look& a = looks.front();
            const Look& b = looks.back();
            const double span = (b.at - a.at) * 1000;
            std::printf("    lost while the recording's queue was prepared (%.1f s): %u; after it: %u; the bench's %d "
                        "cores over the run: %.0f %% busy, %.0f %% with other programs (the X server and the "
                        "kernel's threads among them), stolen %.0f ms\n",
                        std::max(0.0, preparedAt - startedAfter), lostPreparing, lostAfter, int(benchCpus.size()),
                        span > 0 ? 100 * (b.busyMs - a.busyMs) / (span * benchCpus.size()) : 0.0,
                        span > 0 ? 100 * std::max(0.0, (b.busyMs - a.busyMs) - (b.ownMs - a.ownMs)) /
                                       (span * benchCpus.size())
                                 : 0.0,
                        b.stealMs - a.stealMs);
            // The recording's first 100 ms: what its one-time work cost beside the stream's threads.
            {
                const auto at = [&](double t) {
                    size_t i = 0;
                    while (i + 1 < looks.size() && looks[i].at < t)
                        ++i;
                    return i;
                };
                const Look& s0 = looks[at(startedAfter) > 0 ? at(startedAfter) - 1 : 0];
                const Look& s1 = looks[at(startedAfter + 0.1)];
                QStringList cpu;
                for (int k = 0; k < kKinds; ++k)
                    cpu << QStringLiteral("%1 %2")
                               .arg(QLatin1String(kKindNames[k]))
                               .arg(std::max(0.0, s1.cpu[k] - s0.cpu[k]), 0, 'f', 1);
                std::printf("    the recording's first %.0f ms (from %.3f s): %u lost; waits for a core: camera %.2f ms, "
                            "grab %.2f ms; CPU ms: %s\n",
                            (s1.at - s0.at) * 1000, s0.at,
                            (s1.number - s0.number) > (s1.count - s0.count) ? (s1.number - s0.number) - (s1.count - s0.count) : 0u,
                            s1.cameraWait - s0.cameraWait, s1.grabWait - s0.grabWait, qPrintable(cpu.join(QStringLiteral(", "))));
            }
            // The grab thread's CPU per frame while the queue is prepared (pushes fill nodes just
            // made) and after it (a full queue: each push overwrites its oldest node, written a
            // queue's length ago), beside it before the recording.
            double grabMs[2] = {0, 0};
            uint32_t grabbedIn[2] = {0, 0};
            for (size_t i = 1; i < looks.size(); ++i) {
                const int after = looks[i - 1].at < preparedAt ? 0 : 1;
                grabMs[after] += looks[i].cpu[kGrab] - looks[i - 1].cpu[kGrab];
                grabbedIn[after] += looks[i].count - looks[i - 1].count;
            }
            std::printf("    grab thread per frame while the queue was prepared: %.3f ms; after it: %.3f ms\n",
                        grabMs[0] / std::max(1u, grabbedIn[0]), grabMs[1] / std::max(1u, grabbedIn[1]));
        }
    }
    for (const auto& entry : grabAfter) {
        if (entry.second.name != "dorv-grab" && entry.second.name != "dorv-simcam")
            continue;
        const auto old = grabBefore.find(entry.first);
        if (old == grabBefore.end())
            continue;
        std::printf("  %s: %.1f ms waiting for a core while it could run, taken off a core %ld times\n",
                    entry.second.name.constData(), entry.second.waitMs - old->second.waitMs,
                    entry.second.preempted - old->second.preempted);
    }
    periodWake.print();
    std::printf("  recording: %u frames to encode, %u dropped by its queue (the encoder's pace, see 2.), %u encoded "
                "by the end; %d in the file, which also holds the frames queued at the stop\n",
                grabbed, dropped, recorded, saved);
    if (preparedAfter >= 0)
        std::printf("  the recording's queue: %u nodes, all prepared %.2f s after the start\n", queueNodes,
                    preparedAfter);
    else
        std::printf("  the recording's queue: %u nodes, still being prepared at the end\n", queueNodes);
    std::printf("  CPU per frame, beside one memcpy of the 1920x1080 frame (%.3f ms):\n", frameMemcpy);
    const auto line = [&](const char* what, double ms, double n, const char* unit) {
        const double v = per(ms, n);
        std::printf("    %-58s %7.3f ms per %s (%5.1fx the memcpy)\n", what, v, unit,
                    frameMemcpy > 0 ? v / frameMemcpy : 0.0);
    };
    line("grab thread (dorv-grab), per frame grabbed", grabMs, grabbed, "frame");
    line("copy into the recording's queue (dorv-push), per frame grabbed", pushMs, grabbed, "frame");
    line("conversion to YUV 4:2:0 + encoder feed (dorv-save), per frame encoded", saveMs, recorded, "frame");
    line("encoder threads (libavcodec MJPEG slices), per frame encoded", encoderMs, recorded, "frame");
    line("display thread (dorv-render), per picture on screen", renderMs, double(shown), "picture");
    line("GUI thread, per picture on screen", guiMs, double(shown), "picture");
    line("the simulated camera itself (dorv-simcam), per frame sent", cameraMs, sent, "frame");
    line("queue preparation (dorv-queue-prep), per frame grabbed", prepMs, grabbed, "frame");
    line("the process's other threads (Qt, X, display helpers), per frame", otherMs, grabbed, "frame");
    line("threads that ended after their last look, per frame", endedMs, grabbed, "frame");
    // Not counted above: it runs at the stream's priority on the same cores, a part of what
    // the grab thread meets here that a user's machine does not have.
    std::printf("  the bench's own watch (bench-watch): %.0f ms of CPU in %d looks, %.3f ms a look\n", watch.ownMs(),
                watch.looks(), per(watch.ownMs(), watch.looks()));
    const double guiPer = per(guiMs, double(shown));
    std::printf("  pictures on screen: %.1f a second in a %dx%d cell; GUI thread %.3f ms per picture (goal under "
                "%.1f ms): %s\n",
                shown / wall, video->width(), video->height(), guiPer, kGuiBudgetMs,
                guiPer < kGuiBudgetMs && shown > 0 ? "met" : "MISSED");
    return true;
}

// ---- 2. the recording's highest drop-free rate ---------------------------------------------

void runRecordingRates(int id, const QString& folder, double fullRateFps)
{
    QCameraTask& task = *taskOf(id);
    QLocalCfg* settings = QLocalCfg::GetInstance();
    const uint32_t bitRate = SaveRules::VideoBitRate(settings->GetVideoQuality());
    const auto pump = [] { spin(0.01); };
    std::printf("2. the AVI recording's highest drop-free rate, the cell showing the camera meanwhile:\n");
    // The queue keeps its nodes from one recording to the next of the same frame size. A
    // recording at the camera's full rate, not measured, has them all made first, so that no
    // step counts the frames a queue still being prepared drops (run alone, nothing before
    // the climb has made them).
    {
        const auto startAt = Clock::now();
        if (!fullRate(task) || task.StartRecord(folder + QStringLiteral("/prepare.avi"), 0) != 0) {
            std::fprintf(stderr, "the recording does not start\n");
            return;
        }
        // Looked at every 50 ms, the GUI thread sleeping in between: the preparing thread
        // runs at background priority.
        bool prepared = false;
        while (!(prepared = QCameraTaskTestAccess::queueNodes(task).second == 0) && secondsSince(startAt) < 60)
            spin(0.05);
        task.StopRecord();
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        std::printf("  the recording's queue: %u nodes, %s %.1f s after a recording at the full rate started\n",
                    QCameraTaskTestAccess::queueNodes(task).first, prepared ? "all prepared" : "STILL PREPARING",
                    secondsSince(startAt));
    }
    // One rate: whether the recording kept up, and the camera's rate meanwhile.
    int index = 0;
    const auto tryRate = [&](float rate, double& delivered) {
        if (!setRate(task, rate))
            return false;
        spin(1.0);
        // The copying thread's waits for a core: what holds it up when frames are dropped
        // while the queue has room.
        const auto copyWaitMs = [] { return namedThreadsMs("dorv-push", true); };
        const double waitBefore = copyWaitMs();
        const Figures f = runAll({&task}, Path::Avi, folder, QStringLiteral("rate%1").arg(index++), kRecordStepSeconds,
                                 pump)[0];
        const double copyWait = copyWaitMs() - waitBefore;
        // The camera's rate over the whole step: a second's count alone moves with the machine's
        // hold-ups of the grab thread.
        delivered = f.seconds > 0 ? f.delivered / f.seconds : 0.0;
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const char* missed = f.missed();
        std::printf("  setting %6.0f fps: camera %7.1f fps, %5u grabbed, %u lost by the engine, %u dropped, %5d "
                    "read back by FFmpeg; at most %u of %u queued; the copy waited %.0f ms for a core%s%s\n",
                    rate, delivered, f.grabbed, f.lostBeforeQueue(), f.dropped, f.saved, f.mostWaiting, f.nodes,
                    copyWait, missed ? ": " : "", missed ? missed : "");
        return missed == nullptr;
    };
    float highest = 0, missedAt = 0;
    double highestDelivered = 0;
    for (float rate = kFirstRecordRate; rate < float(fullRateFps) * 1.2f; rate = std::round(rate * kRecordRateStep)) {
        double delivered = 0;
        if (!tryRate(rate, delivered)) {
            missedAt = rate;
            break;
        }
        highest = rate;
        highestDelivered = delivered;
        // The camera at its full rate (the link's limit): a rate it does not reach far below that
        // is a held-up count, not the link.
        if (delivered < rate * 0.9 && rate >= fullRateFps * 0.9)
            break;
    }
    // Between the last rate kept up with and the first missed, halving the step's ratio.
    for (int round = 0; round < kRecordRateRefinements && highest > 0 && missedAt > 0; ++round) {
        const float rate = std::round(std::sqrt(highest * missedAt));
        if (rate <= highest || rate >= missedAt)
            break;
        double delivered = 0;
        if (tryRate(rate, delivered)) {
            highest = rate;
            highestDelivered = delivered;
        } else {
            missedAt = rate;
        }
    }

    // The same camera's frames, raw, encoded by the ffmpeg program on this process's CPU set.
    double reference = 0;
    if (setRate(task, kReferenceRate)) {
        spin(1.0);
        QStringList files;
        runAll({&task}, Path::Raw, folder, QStringLiteral("reference"), kReferenceFrames / kReferenceRate + 0.5, pump,
               &files);
        const QString out = folder + QStringLiteral("/ffmpeg.avi");
        const int recorded = int(QFileInfo(files.value(0)).size() / (qint64(kWidth) * kHeight));
        reference = ffmpegRate(files.value(0), std::min(recorded, kReferenceFrames), true, kReferenceRate, bitRate, out);
        QFile::remove(files.value(0));
        QFile::remove(out);
    }
    std::printf("  highest rate with nothing dropped or lost: camera %.1f fps (setting %.0f)\n", highestDelivered,
                highest);
    std::printf("  the ffmpeg program, same frames, mjpeg yuvj420p %u kbit/s, same CPU set: %.1f fps -> the AVI "
                "recording runs at %.2fx ffmpeg\n",
                bitRate, reference, reference > 0 ? highestDelivered / reference : 0.0);
    fullRate(task);
}

// ---- 3. the display path alone -------------------------------------------------------------

struct DisplayFigures {
    double updateMs = 0;   // taking one frame (lent; a copy and the whole conversion for the old path)
    double displayMs = 0;  // making one picture
    double poolMs = 0;     // Qt's pool threads meanwhile, per picture
    double wallMs = 0;     // making one picture, start to end (the median picture)
    double guiMs = 0;      // the GUI thread putting the pictures on screen, per picture
    double serverMs = 0;   // the X server meanwhile, per picture
    double faults = 0;     // page faults of the drawing thread per picture
    std::uint64_t made = 0;  // pictures made in shared memory over the measured rounds
    // The drawing thread over the measured rounds, per picture: user and system CPU (ms),
    // switches away from its core (waits and preemptions).
    double userMs = 0;
    double systemMs = 0;
    double waits = 0;
    double preemptions = 0;
    dorvdisplay::steptimes::Totals steps;  // every step of the measured pictures
    // The GUI thread, per picture: user and system CPU (ms), the waits it woke from.
    double guiUserMs = 0;
    double guiSystemMs = 0;
    double guiWaits = 0;

    // Every thread of this process that works on a picture.
    double processMs() const { return updateMs + displayMs + poolMs + guiMs; }
};

// CPU time (ms) of the main thread of process `pid` so far; 0 when unknown.
double processMainThreadMs(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    return stat.readAll().split(' ').value(0).toDouble() / 1e6;
}

pid_t g_serverPid = -1;  // the private Xvfb, whose copies of the pictures count beside ours

// How a picture is made: the library (HyperBlit with one of its filters, or WoxRender with its
// fixed bilinear scaling) and the Bayer interpolation.
struct DisplayMode {
    bool hyperBlit;
    unsigned int filter;  // HyperBlit only
    unsigned int method;
    const char* name;
};

// Minor page faults of the calling thread so far.
long threadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Pushes and shows the frame `kDisplayRounds` times from a thread of its own into `window`.
DisplayFigures measureDisplay(const DisplayMode& mode, const std::vector<std::uint8_t>& frame, QWidget* window,
                              bool convertFirst,
                              dorvdisplay::steptimes::Counting counting = dorvdisplay::steptimes::Counting::Off)
{
    DisplayFigures figures;
    const bool hyperBlit = mode.hyperBlit;
    const std::uintptr_t id = std::uintptr_t(window->winId());
    dorvdisplay::attachDisplayWindow(window);
    std::vector<std::uint8_t> converted(convertFirst ? size_t(kWidth) * kHeight * 4 : 0);
    WOX_IC_HANDLE codec = WOX_IC_CreateHandle();
    QEventLoop waiting;
    std::map<int, ThreadTime> before, after;
    double serverBefore = 0, serverAfter = 0;
    const int guiThread = int(getpid());
    std::thread worker([&] {
        pthread_setname_np(pthread_self(), "bench-display");
        void* handle = hyperBlit ? static_cast<void*>(HB_CreateHandle()) : static_cast<void*>(WOXR_CreateHandle());
        auto* hb = static_cast<HB_HANDLE>(handle);
        auto* woxr = static_cast<WOXR_HANDLE>(handle);
        const unsigned int used = convertFirst ? (hyperBlit ? unsigned(HB_FORMAT_BGRX32) : unsigned(WOXR_FORMAT_BGRX32))
                                               : (hyperBlit ? unsigned(HB_FORMAT_BAYER_RG8)
                                                            : unsigned(WOXR_FORMAT_BAYER_RG8));
        if (hyperBlit) {
            HB_Init(hb, used, 1, 1);
            HB_AddSubPortEx(hb, 0, 0, mode.filter);
            HB_SetBayerInterpolation(hb, mode.method);
        } else {
            WOXR_Init(woxr, used, 1, 1);
            WOXR_AddSubPort(woxr, 0);
            WOXR_SetBayerInterpolation(woxr, mode.method);
        }
        double update = 0, display = 0;
        std::vector<double> walls;
        long faultsBefore = 0;
        std::uint64_t madeBefore = 0;
        rusage usageBefore{};
        dorvdisplay::steptimes::setCounting(counting);
        for (int i = 0; i < kDisplayRounds + 10; ++i) {
            if (i == 10) {
                before = threadTimes();
                serverBefore = processMainThreadMs(g_serverPid);
                faultsBefore = threadFaults();
                madeBefore = dorvdisplay::sharedpicture::allocations();
                getrusage(RUSAGE_THREAD, &usageBefore);
                dorvdisplay::steptimes::reset();
            }
            const double t0 = threadCpuMs();
            const std::uint8_t* bytes = frame.data();
            if (convertFirst) {
                WOX_IC_PixelConvertParam param;
                std::memset(&param, 0, sizeof param);
                param.width = kWidth;
                param.height = kHeight;
                param.srcPixelType = WOX_IC_PIXEL_BAYER_RG8;
                param.srcData = const_cast<std::uint8_t*>(frame.data());
                param.srcLength = std::uint32_t(frame.size());
                param.dstPixelType = WOX_IC_PIXEL_DISPLAY32;
                param.dstData = converted.data();
                param.dstBufferSize = std::uint32_t(converted.size());
                param.bayerMethod = mode.method;
                WOX_IC_ConvertPixelType(codec, &param);
                bytes = converted.data();
            }
            // The mosaic is lent, as the client lends its frame buffer: read in place, never copied.
            if (hyperBlit)
                (convertFirst ? HB_UpdateFrameData : HB_LendFrameData)(hb, bytes, int(kWidth), int(kHeight), 0);
            else
                (convertFirst ? WOXR_UpdateFrameData : WOXR_LendFrameData)(woxr, bytes, int(kWidth), int(kHeight), 0);
            const double t1 = threadCpuMs();
            const auto wallStart = std::chrono::steady_clock::now();
            if (hyperBlit)
                HB_Display(hb, 0, id);
            else
                WOXR_Display(woxr, 0, id);
            const double t2 = threadCpuMs();
            if (i >= 10) {  // the first rounds attach the window and fill the caches
                update += t1 - t0;
                display += t2 - t1;
                walls.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kDisplayPauseMs));  // the GUI thread shows them meanwhile
        }
        after = threadTimes();
        serverAfter = processMainThreadMs(g_serverPid);
        rusage usageAfter{};
        getrusage(RUSAGE_THREAD, &usageAfter);
        const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
        figures.userMs = (ms(usageAfter.ru_utime) - ms(usageBefore.ru_utime)) / kDisplayRounds;
        figures.systemMs = (ms(usageAfter.ru_stime) - ms(usageBefore.ru_stime)) / kDisplayRounds;
        figures.waits = double(usageAfter.ru_nvcsw - usageBefore.ru_nvcsw) / kDisplayRounds;
        figures.preemptions = double(usageAfter.ru_nivcsw - usageBefore.ru_nivcsw) / kDisplayRounds;
        figures.faults = double(threadFaults() - faultsBefore) / kDisplayRounds;
        figures.made = dorvdisplay::sharedpicture::allocations() - madeBefore;
        figures.updateMs = update / kDisplayRounds;
        figures.displayMs = display / kDisplayRounds;
        std::sort(walls.begin(), walls.end());
        figures.wallMs = walls[walls.size() / 2];
        if (hyperBlit)
            HB_DestroyHandle(hb);
        else
            WOXR_DestroyHandle(woxr);
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The GUI thread sleeps until there is something to show: its CPU is the pictures' alone.
    rusage guiBefore{}, guiAfter{};
    getrusage(RUSAGE_THREAD, &guiBefore);
    waiting.exec();
    getrusage(RUSAGE_THREAD, &guiAfter);
    worker.join();
    // The GUI thread's last turns are in by now: it ran the worker's quit after them.
    figures.steps = dorvdisplay::steptimes::totals();
    dorvdisplay::steptimes::setCounting(dorvdisplay::steptimes::Counting::Off);
    {
        const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
        const int rounds = kDisplayRounds + 10;  // the GUI thread's figures cover the first rounds too
        figures.guiUserMs = (ms(guiAfter.ru_utime) - ms(guiBefore.ru_utime)) / rounds;
        figures.guiSystemMs = (ms(guiAfter.ru_stime) - ms(guiBefore.ru_stime)) / rounds;
        figures.guiWaits = double(guiAfter.ru_nvcsw - guiBefore.ru_nvcsw) / rounds;
    }
    figures.poolMs =
        spent(before, after, [](int, const ThreadTime& t) { return t.name.startsWith("Thread (pooled)"); }) /
        kDisplayRounds;
    figures.guiMs = spent(before, after, [&](int tid, const ThreadTime&) { return tid == guiThread; }) / kDisplayRounds;
    figures.serverMs = (serverAfter - serverBefore) / kDisplayRounds;
    WOX_IC_DestroyHandle(codec);
    return figures;
}

// CPU time (ms) of one memset of `bytes` bytes, hot in the caches as a reused picture is.
double memsetMs(size_t bytes)
{
    std::vector<unsigned char> to(bytes, 1);
    const int rounds = 200;
    const double start = threadCpuMs();
    for (int i = 0; i < rounds; ++i)
        std::memset(to.data(), i & 0xFF, to.size());
    volatile unsigned char sink = to[bytes / 2];
    (void)sink;
    return (threadCpuMs() - start) / rounds;
}

// Picture memory as the display path has it: shared with the X server (a memfd mapping).
struct PictureMemory {
    unsigned char* bytes = nullptr;
    size_t size = 0;

    explicit PictureMemory(size_t n) : size(n)
    {
        const int fd = memfd_create("bench-picture", MFD_CLOEXEC);
        void* at = fd >= 0 && ftruncate(fd, off_t(n)) == 0 ? mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                                                           : MAP_FAILED;
        if (fd >= 0)
            close(fd);
        bytes = at == MAP_FAILED ? nullptr : static_cast<unsigned char*>(at);
    }
    ~PictureMemory()
    {
        if (bytes)
            munmap(bytes, size);
    }
    PictureMemory(const PictureMemory&) = delete;
    PictureMemory& operator=(const PictureMemory&) = delete;
};

// What writing pictures of `bytes` bytes costs the drawing thread in one state of the picture
// buffers: `buffers` of them written in turn (0: a fresh one for every picture, as an allocation
// per picture would have it), each read whole by another thread once written (as the X server
// copies it out of shared memory), one every `pauseMs`. `write` makes picture `round` into
// `to`. The median thread CPU of the rounds (ms) and the page faults per picture.
struct WriteFigures {
    double ms = 0;
    double faults = 0;
};

WriteFigures pictureWrites(size_t bytes, int buffers, int pauseMs, const std::function<void(unsigned char*, int)>& write)
{
    constexpr int kRounds = 150;
    std::vector<std::unique_ptr<PictureMemory>> pictures;
    for (int i = 0; i < buffers; ++i) {
        pictures.emplace_back(new PictureMemory(bytes));
        std::memset(pictures.back()->bytes, 1, bytes);  // its pages there before the first round
    }
    std::vector<unsigned char> screen(bytes);
    std::mutex lock;  // guards written, read and shown
    std::condition_variable changed;
    int written = -1, read = -1;
    unsigned char* shown = nullptr;
    bool done = false;
    std::thread reader([&] {
        pthread_setname_np(pthread_self(), "bench-server");
        std::unique_lock<std::mutex> guard(lock);
        while (true) {
            changed.wait(guard, [&] { return done || written > read; });
            if (done)
                return;
            const int picture = written;
            unsigned char* from = shown;
            guard.unlock();
            std::memcpy(screen.data(), from, bytes);
            guard.lock();
            read = picture;
            changed.notify_all();
        }
    });
    std::vector<double> times;
    long faults = 0;
    for (int i = 0; i < kRounds; ++i) {
        std::unique_ptr<PictureMemory> fresh(buffers == 0 ? new PictureMemory(bytes) : nullptr);
        unsigned char* to = fresh ? fresh->bytes : pictures[size_t(i % buffers)]->bytes;
        const long faultsBefore = threadFaults();
        const double start = threadCpuMs();
        write(to, i);
        times.push_back(threadCpuMs() - start);
        faults += threadFaults() - faultsBefore;
        {
            std::unique_lock<std::mutex> guard(lock);
            written = i;
            shown = to;
            changed.notify_all();
            changed.wait(guard, [&] { return read == i; });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
        changed.notify_all();
    }
    reader.join();
    std::sort(times.begin(), times.end());
    return WriteFigures{times[times.size() / 2], double(faults) / kRounds};
}

// A bare write of the picture: 32-byte stores through the caches or past them (streaming).
void writePicture(unsigned char* to, size_t bytes, int value, bool stream)
{
#if defined(__x86_64__)
    const __m128i v = _mm_set1_epi8(char(value));
    if (stream) {
        for (size_t at = 0; at + 16 <= bytes; at += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + at), v);
        _mm_sfence();
        return;
    }
    for (size_t at = 0; at + 16 <= bytes; at += 16)
        _mm_store_si128(reinterpret_cast<__m128i*>(to + at), v);
#else
    (void)stream;
    std::memset(to, value, bytes);
#endif
}

// CPU time (ms) of writing a picture of `bytes` bytes past the caches (streaming stores) in the
// display path's conditions before it reused its pictures: three pictures in turn, each read by
// another thread once written, one every `pauseMs`.
double pictureWriteMs(size_t bytes, int pauseMs)
{
    return pictureWrites(bytes, 3, pauseMs, [bytes](unsigned char* to, int i) { writePicture(to, bytes, i, true); }).ms;
}

// Where the time of a 1080p frame into a 1280x720 picture goes, each part apart: the bare write
// of the picture and the kernel that samples the mosaic into it, in every state the picture
// buffers can be in (one reused, two or three in turn, a fresh one per picture; stores through
// the caches or past them), each picture read by another thread after (as the server does).
void breakDownWindow(const std::vector<std::uint8_t>& frame, int width, int height, double frameMemcpy)
{
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // The kernel of Nearest from a BayerRG8 mosaic, at the plan's sample positions.
    std::vector<int> columns(static_cast<size_t>(width)), rows(static_cast<size_t>(height));
    for (int x = 0; x < width; ++x)
        columns[size_t(x)] = int((x + 0.5) * kWidth / width);
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = int((y + 0.5) * kHeight / height);
    dorvdisplay::ColumnSampler sampler;
    if (!sampler.build(dorvdisplay::PixelLayout::BayerRG8, dorvdisplay::kBayerNearest, int(kWidth), int(kHeight),
                       columns))
        return;
    // As the display path makes it: the frame rows of the row four ahead fetched meanwhile.
    const auto sample = [&](unsigned char* to, bool stream) {
        auto* out = reinterpret_cast<QRgb*>(to);
        for (int y = 0; y < 4; ++y)
            sampler.prefetch(frame.data(), rows[size_t(y)]);
        for (int y = 0; y < height; ++y) {
            if (y + 4 < height && rows[size_t(y + 4)] != rows[size_t(y + 3)])
                sampler.prefetch(frame.data(), rows[size_t(y + 4)]);
            sampler.row(frame.data(), rows[size_t(y)], out + size_t(y) * size_t(width), stream);
        }
#if defined(__x86_64__)
        if (stream)
            _mm_sfence();
#endif
    };
    std::printf("    where the time goes (drawing thread CPU per picture, the median of the rounds; page faults "
                "per picture; each picture read whole by another thread after, one every %d ms); kernel: %s\n",
                kDisplayPauseMs, sampler.kernelName(0));
    const struct {
        int buffers;
        const char* name;
    } states[] = {{1, "one picture reused"}, {2, "two pictures in turn"}, {3, "three pictures in turn"},
                  {0, "a fresh picture each time"}};
    for (const auto& state : states) {
        for (const bool stream : {false, true}) {
            const WriteFigures bare = pictureWrites(bytes, state.buffers, kDisplayPauseMs, [&](unsigned char* to, int i) {
                writePicture(to, bytes, i, stream);
            });
            const WriteFigures kernel = pictureWrites(bytes, state.buffers, kDisplayPauseMs,
                                                      [&](unsigned char* to, int) { sample(to, stream); });
            std::printf("      %-26s %-14s bare write %.3f ms (%.1fx the source memcpy, %.0f faults); kernel %.3f ms "
                        "(%.1fx, %.0f faults)\n",
                        state.name, stream ? "past caches" : "through caches", bare.ms, bare.ms / frameMemcpy,
                        bare.faults, kernel.ms, kernel.ms / frameMemcpy, kernel.faults);
        }
    }
    // Reading the mosaic alone: the kernel's rows into one small row buffer (no picture written),
    // back to back (the frame hot in the caches) and one every pause as pictures come.
    std::vector<QRgb> line(static_cast<size_t>(width));
    for (const int pauseMs : {0, kDisplayPauseMs}) {
        std::vector<double> times;
        for (int i = 0; i < 100; ++i) {
            const double start = threadCpuMs();
            for (int y = 0; y < height; ++y)
                sampler.row(frame.data(), rows[size_t(y)], line.data(), false);
            times.push_back(threadCpuMs() - start);
            if (pauseMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
        std::sort(times.begin(), times.end());
        std::printf("      the kernel into one row buffer (reads and shuffles, no picture), %s: %.3f ms (%.1fx)\n",
                    pauseMs > 0 ? "one every pause" : "back to back", times[times.size() / 2],
                    times[times.size() / 2] / frameMemcpy);
    }
}

// Where a picture's time goes, step by step (a pass of its own, every step's clocks read): the
// wall time and the thread's CPU of each step per picture drawn, the drawing thread's CPU over
// the whole call beside their sum, and the user and system CPU of both threads.
void printSteps(const char* mode, const DisplayFigures& f, double frameMemcpy)
{
    namespace st = dorvdisplay::steptimes;
    const st::Totals& t = f.steps;
    if (t.drawings == 0)
        return;
    const double pictures = double(t.drawings);
    std::printf("    %s, step by step (us per picture: wall / CPU of its thread; each CPU includes one read of "
                "that clock):\n     ",
                mode);
    double wall = 0, cpu = 0, guiWall = 0, guiCpu = 0;
    for (int i = 0; i < st::kSteps; ++i) {
        const double us = double(t.ns[i]) / 1e3 / pictures;
        const double cpuUs = double(t.cpuNs[i]) / 1e3 / pictures;
        const bool gui = i >= int(st::Step::GuiTake);
        (gui ? guiWall : wall) += us;
        (gui ? guiCpu : cpu) += cpuUs;
        std::printf("%s %s %.1f / %.1f", i == 0 ? "" : ";", st::name(st::Step(i)), us, cpuUs);
    }
    std::printf("\n      drawing thread: steps %.1f / %.1f us, its CPU over the calls %.1f us (%.1fx the source "
                "memcpy); over the rounds user %.1f + system %.1f us, %.2f waits, %.2f preemptions per picture\n"
                "      GUI thread: steps %.1f / %.1f us over %llu turns; user %.1f + system %.1f us, %.2f waits per "
                "picture\n",
                wall, cpu, double(t.drawingCpuNs) / 1e3 / pictures,
                frameMemcpy > 0 ? double(t.drawingCpuNs) / 1e6 / pictures / frameMemcpy : 0.0, f.userMs * 1e3,
                f.systemMs * 1e3, f.waits, f.preemptions, guiWall, guiCpu, (unsigned long long)t.presents,
                f.guiUserMs * 1e3, f.guiSystemMs * 1e3, f.guiWaits);
}

void runDisplayPath(double frameMemcpy, QString only)
{
    const bool windowOnly = only.startsWith(QLatin1String("720:"));
    if (windowOnly)
        only = only.mid(4);
    // A frame of the simulated camera's kind: smooth colours with fine detail.
    std::vector<std::uint8_t> frame(size_t(kWidth) * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            frame[size_t(y) * kWidth + x] = std::uint8_t((x / 4 + y / 3 + (x * y) % 7) & 0xFF);
    std::printf("3. the display path alone: a 1920x1080 BayerRG8 frame, %d pictures per pass, CPU of the threads that "
                "work on them, the median of %d passes; one memcpy of the source frame %.3f ms\n",
                kDisplayRounds, kDisplayPasses, frameMemcpy);
    const struct {
        int width, height;
        double budgetMs;
        const char* goal;
    } windows[] = {{742, 417, kCellBudgetMs, "at most 1.0 ms"},
                   {1280, 720, kWindowBudgetMemcpys * frameMemcpy, "at most 2x the memcpy"}};
    // Every scaling the client offers (its filter render modes; the last three all average),
    // with each Bayer interpolation.
    const DisplayMode modes[] = {
        {true, HB_FILTER_NONE, HB_BAYER_NEAREST, "HyperBlit nearest, Bayer nearest"},
        {true, HB_FILTER_NONE, HB_BAYER_BILINEAR, "HyperBlit nearest, Bayer bilinear"},
        {true, HB_FILTER_LINEAR, HB_BAYER_NEAREST, "HyperBlit linear, Bayer nearest"},
        {true, HB_FILTER_LINEAR, HB_BAYER_BILINEAR, "HyperBlit linear, Bayer bilinear"},
        {true, HB_FILTER_GAUSSIAN, HB_BAYER_NEAREST, "HyperBlit area, Bayer nearest"},
        {true, HB_FILTER_GAUSSIAN, HB_BAYER_BILINEAR, "HyperBlit area, Bayer bilinear"},
        {false, 0, HB_BAYER_NEAREST, "WoxRender bilinear, Bayer nearest"},
        {false, 0, HB_BAYER_BILINEAR, "WoxRender bilinear, Bayer bilinear"},
        {true, HB_FILTER_NONE, HB_BAYER_EDGE, "HyperBlit nearest, Bayer edge"},
        {true, HB_FILTER_LINEAR, HB_BAYER_EDGE, "HyperBlit linear, Bayer edge"},
        {true, HB_FILTER_GAUSSIAN, HB_BAYER_EDGE, "HyperBlit area, Bayer edge"},
    };
    const auto chosen = [&](const char* name) { return only.isEmpty() || QString::fromLatin1(name).contains(only); };
    for (const auto& w : windows) {
        if (windowOnly && w.width != 1280)
            continue;
        QWidget window;
        window.setGeometry(0, 0, w.width, w.height);
        window.show();
        spinUntil([&] { return window.isVisible(); }, 5000);
        spin(0.2);
        const double pictureMemcpy = memcpyMs(size_t(w.width) * w.height * 4);
        const double pictureMemset = memsetMs(size_t(w.width) * w.height * 4);
        // What no picture can cost less than in this design: the picture written once. The frame
        // is lent, not copied, and the X server copies the picture out of shared memory; where it
        // cannot, the GUI thread blits it once more (a memcpy). Written once hot in the caches (a
        // memset), and as the display writes it: past the caches, after the server read it.
        const double floorMs = pictureMemset;
        const double writeMs = pictureWriteMs(size_t(w.width) * w.height * 4, kDisplayPauseMs);
        std::printf("  %dx%d window; one memcpy of the picture (%d bytes) %.3f ms, one memset %.3f ms; the least a "
                    "picture can cost (picture memset) %.3f ms = %.1fx the source memcpy; the picture written past "
                    "the caches after another thread read it, one every %d ms, %.3f ms = %.1fx the source memcpy:\n",
                    w.width, w.height, w.width * w.height * 4, pictureMemcpy, pictureMemset, floorMs,
                    frameMemcpy > 0 ? floorMs / frameMemcpy : 0.0, kDisplayPauseMs, writeMs,
                    frameMemcpy > 0 ? writeMs / frameMemcpy : 0.0);
        std::printf("    per picture: wall time of drawing it (the median picture of the median pass); CPU: drawing "
                    "thread (draw + take the frame) + Qt pool threads + GUI thread = this process; the X server "
                    "beside\n");
        // Every pass of every mode first, then each mode's median pass by the process's total.
        std::vector<std::vector<DisplayFigures>> passes(std::size(modes));
        for (int pass = 0; pass < kDisplayPasses; ++pass)
            for (size_t m = 0; m < std::size(modes); ++m)
                if (chosen(modes[m].name))
                    passes[m].push_back(measureDisplay(modes[m], frame, &window, false));
        for (size_t m = 0; m < std::size(modes); ++m) {
            std::vector<DisplayFigures>& runs = passes[m];
            if (runs.empty())
                continue;
            std::sort(runs.begin(), runs.end(), [](const DisplayFigures& a, const DisplayFigures& b) {
                return a.processMs() < b.processMs();
            });
            std::vector<double> walls;
            for (const DisplayFigures& run : runs)
                walls.push_back(run.wallMs);
            std::sort(walls.begin(), walls.end());
            const double wall = walls[walls.size() / 2];
            const DisplayFigures& shown = runs[runs.size() / 2];
            const double total = shown.processMs();
            std::printf("    %-36s wall %.3f ms (%.1fx the source memcpy); CPU %.3f (%.3f + %.3f) + %.3f + %.3f = %.3f "
                        "ms (%.1fx the source memcpy; passes %.3f to %.3f); X %.3f ms; %.1f faults per picture, %llu "
                        "pictures made; goal %s: %s\n",
                        modes[m].name, wall, frameMemcpy > 0 ? wall / frameMemcpy : 0.0, shown.displayMs + shown.updateMs,
                        shown.displayMs, shown.updateMs, shown.poolMs,
                        shown.guiMs, total, frameMemcpy > 0 ? total / frameMemcpy : 0.0, runs.front().processMs(),
                        runs.back().processMs(), shown.serverMs, shown.faults, (unsigned long long)shown.made, w.goal,
                        total <= w.budgetMs ? "met" : "MISSED");
        }
        if (w.width == 1280) {
            for (size_t m = 0; m < std::size(modes); ++m)
                if (!passes[m].empty())
                    printSteps(modes[m].name,
                               measureDisplay(modes[m], frame, &window, false,
                                              dorvdisplay::steptimes::Counting::WallAndCpu),
                               frameMemcpy);
            breakDownWindow(frame, w.width, w.height, frameMemcpy);
        }
        for (unsigned int method = HB_BAYER_NEAREST; method <= HB_BAYER_EDGE && only.isEmpty(); ++method) {
            const DisplayMode mode{true, HB_FILTER_NONE, method, ""};
            const DisplayFigures whole = measureDisplay(mode, frame, &window, true);
            std::printf("    whole frame converted first (Bayer %s), HyperBlit nearest: %.3f ms to draw + %.3f ms to "
                        "convert and take the frame + %.3f + %.3f = %.3f ms; X %.3f ms\n",
                        method == HB_BAYER_NEAREST ? "nearest" : method == HB_BAYER_BILINEAR ? "bilinear" : "edge",
                        whole.displayMs, whole.updateMs, whole.poolMs, whole.guiMs, whole.processMs(),
                        whole.serverMs);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    dorvtest::XvfbServer server;
    if (!useCamerasOnXvfb(home.path(), "[Cameras]\nCount=1\n[Camera1]\nModel=GigEColor\nLink=10GigE\n", server,
                          "bench_ten_gige"))
        return 1;
    g_serverPid = server.pid();
    // "display" as the first argument measures the display path alone (3.), "fullrate" the
    // full rate alone (1.), "recording" the recording's rates alone (2.); "--sdk-buffers N"
    // overrides the client's SDK buffers.
    QStringList args;
    uint32_t sdkBuffersAsked = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sdk-buffers") == 0 && i + 1 < argc)
            sdkBuffersAsked = uint32_t(std::max(1, std::atoi(argv[++i])));
        else
            args << QString::fromLocal8Bit(argv[i]);
    }
    const bool displayOnly = args.value(0) == QLatin1String("display");
    const bool fullRateOnly = args.value(0) == QLatin1String("fullrate");
    const bool recordingOnly = args.value(0) == QLatin1String("recording");
    const QString secondsArg = fullRateOnly ? args.value(1) : displayOnly || recordingOnly ? QString() : args.value(0);
    const double seconds = secondsArg.isEmpty() ? 20.0 : std::max(1.0, secondsArg.toDouble());
    int result = 1;
    {
        QApplication app(argc, argv);
        ClientServices services;
        QLocalCfg* settings = QLocalCfg::GetInstance();
        const QString folder = home.path() + QStringLiteral("/out");
        QDir().mkpath(folder);
        settings->SetOutputFolder(folder);
        settings->SetEnableSetFixedPlaybackSpeed(false);
        const double frameMemcpy = memcpyMs(size_t(kWidth) * kHeight);
        std::printf("bench_ten_gige: %u cores, CPU set %s, load average %s; rendering engine %s\n",
                    std::thread::hardware_concurrency(), qPrintable(cpuSet()), qPrintable(loadAverage()),
                    settings->GetRenderEngine() == 1 ? "GDI (WoxRender)" : "Direct3D (HyperBlit)");
        if (displayOnly) {
            result = 0;
        } else {
            QZelCentralWindow central;
            QList<int> ids;
            if (!showCentralWindow(central, 1, &ids))
                return 1;
            const int id = ids.first();
            central.OnToolBarBtnClicked(ActionId::Division4);
            central.OnToolBarBtnClicked(ActionId::DisplayMode60);
            QCameraTask* task = central.OnOpenCamera(id, false) ? taskOf(id) : nullptr;
            if (!task) {
                std::fprintf(stderr, "the camera does not open\n");
                return 1;
            }
            // The client gave the camera its SDK buffers as it opened it.
            const uint32_t sdkBuffers = sdkBuffersAsked > 0 ? sdkBuffersAsked : uint32_t(settings->GetSDKBufferSize());
            if (sdkBuffersAsked > 0)
                task->SetImageNodeNum(sdkBuffersAsked);
            std::printf("SDK buffers: %u (%s); save buffer setting %d\n", sdkBuffers,
                        sdkBuffersAsked > 0 ? "--sdk-buffers" : "the client's setting", settings->GetImgSaveBufferSize());
            WOX_CC_FLOATVALUE exposure{};
            const bool configured =
                task->SetIntegerNodeValue(QStringLiteral("OffsetX"), 0) &&
                task->SetIntegerNodeValue(QStringLiteral("OffsetY"), 0) &&
                task->SetIntegerNodeValue(QStringLiteral("Width"), kWidth) &&
                task->SetIntegerNodeValue(QStringLiteral("Height"), kHeight) &&
                task->SetEnumNodeValue(QStringLiteral("PixelFormat"), WOX_PIXEL_BayerRG8) &&
                task->GetFloatNodeValue(QStringLiteral("ExposureTime"), &exposure) &&
                task->SetFloatNodeValue(QStringLiteral("ExposureTime"), exposure.fMin) && fullRate(*task);
            if (!configured) {
                std::fprintf(stderr, "the camera cannot be set up\n");
                return 1;
            }
            central.OnStartGrabbing(id, true);
            if (!task->IsGrabbing()) {
                std::fprintf(stderr, "the camera does not acquire\n");
                return 1;
            }
            spin(kWarmUpMs / 1000.0);
            const double fullRateFps = deliveredRate(*task, 1.0);
            if (recordingOnly || runFullRate(id, folder, seconds, frameMemcpy, sdkBuffers)) {
                if (!fullRateOnly) {
                    if (sdkBuffersAsked == 0)
                        task->SetImageNodeNum(kSdkBuffers);
                    std::printf("SDK buffers from here on: %u\n", sdkBuffersAsked > 0 ? sdkBuffersAsked : kSdkBuffers);
                    runRecordingRates(id, folder, fullRateFps);
                }
                result = 0;
            }
            central.OnCloseCamera(id);
            spin(0.5);
        }
        if (!fullRateOnly && !recordingOnly)
            runDisplayPath(frameMemcpy, displayOnly ? args.value(1) : QString());
        std::printf("load average at the end: %s\n", qPrintable(loadAverage()));
    }
    server.stop();
    return result;
}
