// What the saving benchmarks share: simulated 1920x1080 BayerRG8 cameras driven by camera
// tasks, one recording (or picture capture) run with its figures, the ffmpeg program as
// the reference encoder, and a background load of one busy thread per core.
// Header-only; each benchmark program includes it once.
#pragma once

#include "QCameraTask.h"

#include "MediaPackets.h"
#include "QLocalCfg.h"
#include "CpuCount.h"
#include "Recorder.h"
#include "SaveRules.h"
#include "SimBench.h"
#include "WOXCameraControl.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The camera's own number of the newest frame, beside the engine's frame count.
struct QCameraTaskTestAccess {
    static std::pair<uint32_t, uint32_t> countAndNumber(QCameraTask& t)
    {
        std::lock_guard<std::mutex> guard(t.m_frameLock);
        if (!t.m_frameBuffer)
            return {0, 0};
        GrabFrameInfo record;
        std::memcpy(&record, t.m_frameBuffer->bytes.get() + t.m_payloadSize.load(), sizeof record);
        return {t.m_frameCount.load(), record.nFrameNum};
    }
    // The frame queue counts drops since acquisition started; a run needs its own.
    static uint32_t queueDropped(QCameraTask& t)
    {
        std::lock_guard<std::mutex> guard(t.m_saveLock);
        uint32_t fill = 0, taken = 0, dropped = 0;
        if (t.m_frameQueue)
            t.m_frameQueue->GetStatus(&fill, &taken, &dropped);
        return dropped;
    }
    // Frames the running recording has handed to its encoder so far.
    static uint32_t framesRecorded(QCameraTask& t) { return uint32_t(t.m_framesRecorded.load()); }
    // The frame queue: its count of waiting frames is read under its own lock alone, never
    // under the save lock, which the save thread holds while it encodes a frame.
    static std::shared_ptr<QFrameBufManager> queue(QCameraTask& t)
    {
        std::lock_guard<std::mutex> guard(t.m_saveLock);
        return t.m_frameQueue;
    }
    // The queue's nodes and those a recording asked for that are still being prepared.
    static std::pair<uint32_t, uint32_t> queueNodes(QCameraTask& t)
    {
        std::lock_guard<std::mutex> guard(t.m_saveLock);
        if (!t.m_frameQueue)
            return {0, 0};
        return {t.m_frameQueue->NodeCount(), t.m_frameQueue->PendingNodes()};
    }
};

namespace savebench {

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;
// The most SDK buffers the client's buffer settings offer: what a user sets for a busy
// machine. Frames the SDK still loses are shown apart ("lost before the queue").
constexpr uint32_t kSdkBuffers = 30;

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

inline void sleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The system's load averages, to print beside figures measured on a shared machine.
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 3 ? QString::fromLatin1(fields[0] + ' ' + fields[1] + ' ' + fields[2])
                              : QStringLiteral("unknown");
}

// A camera task on a simulated colour camera, 1920x1080 BayerRG8, as fast as `rate` asks.
inline std::unique_ptr<QCameraTask> openCamera(int index, const CameraDeviceInfo& info, const QString& name)
{
    auto task = std::make_unique<QCameraTask>(index, info);
    task->SetCameraName(name);
    if (task->ConnectCamera(WOX_ACCESS_CONTROL) != 0) {
        std::fprintf(stderr, "cannot open camera %d\n", index);
        return nullptr;
    }
    task->SetImageNodeNum(kSdkBuffers);
    task->SetIntegerNodeValue(QStringLiteral("OffsetX"), 0);
    task->SetIntegerNodeValue(QStringLiteral("OffsetY"), 0);
    task->SetIntegerNodeValue(QStringLiteral("Width"), kWidth);
    task->SetIntegerNodeValue(QStringLiteral("Height"), kHeight);
    task->SetEnumNodeValue(QStringLiteral("PixelFormat"), WOX_PIXEL_BayerRG8);
    // The shortest exposure: the frame rate setting alone decides the rate.
    WOX_CC_FLOATVALUE exposure{};
    if (task->GetFloatNodeValue(QStringLiteral("ExposureTime"), &exposure))
        task->SetFloatNodeValue(QStringLiteral("ExposureTime"), exposure.fMin);
    return task;
}

inline bool setRate(QCameraTask& task, float rate)
{
    return task.SetBoolNodeValue(QStringLiteral("AcquisitionFrameRateEnable"), true) &&
           task.SetFloatNodeValue(QStringLiteral("AcquisitionFrameRate"), rate);
}

// Frames per second the camera delivers through the grab thread (nothing saving).
inline double deliveredRate(QCameraTask& task, double seconds)
{
    const uint32_t first = task.GetFrameCount();
    const auto t0 = Clock::now();
    sleepSeconds(seconds);
    return (task.GetFrameCount() - first) / secondsSince(t0);
}

// Figures of one camera over one run.
struct Figures {
    double seconds = 0;
    uint32_t delivered = 0;  // frames the camera sent meanwhile (its frame numbers)
    uint32_t grabbed = 0;    // frames the grab thread received meanwhile
    uint32_t dropped = 0;    // frames the frame queue overwrote before they were saved
    int saved = -1;          // frames FFmpeg reads back from the file, or pictures written
    bool drained = false;    // the queue emptied soon after the time was up: the saver keeps pace
    uint32_t mostWaiting = 0;  // the most frames seen waiting in the queue (looked at between pumps)
    uint32_t nodes = 0;        // the queue's nodes at the end
    // Nothing the engine grabbed was lost on the way to the file, and the saver keeps
    // pace (a queue that only fills up would drop frames in a longer run). The file may
    // hold a frame more: one can arrive between the last count and the stop.
    bool keptUp() const { return dropped == 0 && saved >= int(grabbed) && drained; }
    uint32_t lostBeforeQueue() const { return delivered > grabbed ? delivered - grabbed : 0; }
    // Why the run did not keep up; null when it did. A frame dropped while the queue had room
    // was never copied into it: the thread that copies the grabbed frames fell its backlog
    // behind (held off its core), which says nothing of the saver's pace.
    const char* missed() const
    {
        if (lostBeforeQueue() > 0)
            return "frames lost before the queue";
        if (dropped > 0)
            return mostWaiting + 2 >= nodes ? "dropped at a full queue: the saver's pace"
                                            : "dropped with room in the queue: the copy into it was held up";
        if (!drained)
            return "the queue did not empty: the saver's pace";
        if (saved < int(grabbed))
            return "fewer frames saved than grabbed";
        return nullptr;
    }
};

enum class Path { Avi, Mp4, Raw, Jpeg };

inline const char* extension(Path path)
{
    switch (path) {
    case Path::Avi: return "avi";
    case Path::Mp4: return "mp4";
    case Path::Raw: return "raw";
    default: return "jpg";
    }
}

// Time the queue gets to empty after a run; a saver that keeps pace needs a fraction of it.
constexpr double kDrainSeconds = 1.0;

// Starts recording (or picture capture) on every task, waits `seconds` while `pump` runs
// (the GUI thread's events, so that the windows are drawn), lets the queues empty, stops,
// and reads every file back with FFmpeg. `files` gets the recordings' paths.
inline std::vector<Figures> runAll(const std::vector<QCameraTask*>& tasks, Path path, const QString& folder,
                                   const QString& tag, double seconds, const std::function<void()>& pump,
                                   QStringList* files = nullptr)
{
    const size_t n = tasks.size();
    std::vector<Figures> figures(n);
    std::vector<std::pair<uint32_t, uint32_t>> first(n);
    std::vector<uint32_t> droppedBefore(n);
    QStringList paths;
    std::vector<std::shared_ptr<QFrameBufManager>> queues(n);
    for (size_t i = 0; i < n; ++i) {
        droppedBefore[i] = QCameraTaskTestAccess::queueDropped(*tasks[i]);
        const QString file = QStringLiteral("%1/%2-cam%3.%4").arg(folder, tag).arg(i).arg(QLatin1String(extension(path)));
        paths << file;
        const int started = path == Path::Jpeg ? tasks[i]->SetSaveImageEnable(true)
                                               : tasks[i]->StartRecord(file, path == Path::Avi ? 0 : path == Path::Mp4 ? 1 : 2);
        if (started != 0)
            std::fprintf(stderr, "camera %zu: start failed (%d)\n", i, started);
        first[i] = QCameraTaskTestAccess::countAndNumber(*tasks[i]);
        queues[i] = QCameraTaskTestAccess::queue(*tasks[i]);
    }
    const auto t0 = Clock::now();
    const auto look = [&] {
        for (size_t i = 0; i < n; ++i)
            if (queues[i])
                figures[i].mostWaiting = std::max(figures[i].mostWaiting, queues[i]->FilledCount());
    };
    while (secondsSince(t0) < seconds) {
        pump();
        look();
    }
    // What is queued when the time is up is saved before the figures are read.
    for (size_t i = 0; i < n; ++i) {
        uint32_t fill = 100;
        uint32_t taken = 0;
        const auto drain0 = Clock::now();
        do {
            uint32_t dropped = 0;
            tasks[i]->GetSaveBufferStatus(fill, taken, dropped);
            if (fill > 0) {
                pump();
                look();
            }
        } while (fill > 0 && secondsSince(drain0) < kDrainSeconds);
        figures[i].drained = fill == 0;
        figures[i].nodes = QCameraTaskTestAccess::queueNodes(*tasks[i]).first;
        const auto last = QCameraTaskTestAccess::countAndNumber(*tasks[i]);
        figures[i].dropped = QCameraTaskTestAccess::queueDropped(*tasks[i]) - droppedBefore[i];
        figures[i].seconds = secondsSince(t0);
        figures[i].grabbed = last.first - first[i].first;
        figures[i].delivered = last.second - first[i].second;
        if (path == Path::Jpeg)
            figures[i].saved = tasks[i]->SetSaveImageEnable(false);
        else
            tasks[i]->StopRecord();
    }
    for (size_t i = 0; i < n; ++i) {
        if (path == Path::Avi || path == Path::Mp4)
            figures[i].saved = dorvtest::packetsIn(paths[i]);
        else if (path == Path::Raw)
            figures[i].saved = int(QFileInfo(paths[i]).size() / (qint64(kWidth) * kHeight));
    }
    if (files)
        *files = paths;
    return figures;
}

// One busy thread per CPU this process may use, at normal priority, for as long as it lives.
class BusyLoad
{
public:
    BusyLoad()
    {
        const unsigned count = imgcodec::usableCpus();
        for (unsigned i = 0; i < count; ++i) {
            m_threads.emplace_back([this] {
                volatile uint64_t spin = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
        }
    }
    ~BusyLoad()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }
    size_t Threads() const { return m_threads.size(); }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// Frames per second of the ffmpeg program encoding `frames` raw BayerRG8 frames of `raw`
// into `out` with the recorder's codec, preset, bit rate, key-frame interval and chroma
// layout, its threads as it chooses them; ffmpeg's own measure of its transcoding time
// (start-up left out). 0 when ffmpeg is missing or fails.
inline double ffmpegRate(const QString& raw, int frames, bool avi, float rate, uint32_t bitRateKbps,
                         const QString& out)
{
    const QString gop = QString::number(std::clamp(int(std::lround(rate)) * 2, 1, 600));
    QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-nostats"),
                        QStringLiteral("-benchmark"), QStringLiteral("-y"),
                        QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                        QStringLiteral("bayer_rggb8"), QStringLiteral("-s"),
                        QStringLiteral("%1x%2").arg(kWidth).arg(kHeight), QStringLiteral("-r"),
                        QString::number(double(rate)), QStringLiteral("-i"), raw,
                        QStringLiteral("-frames:v"), QString::number(frames),
                        QStringLiteral("-b:v"), QStringLiteral("%1k").arg(bitRateKbps), QStringLiteral("-g"), gop};
    if (avi)
        args << QStringLiteral("-c:v") << QStringLiteral("mjpeg") << QStringLiteral("-pix_fmt")
             << QStringLiteral("yuvj420p");
    else
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QLatin1String(imgcodec::kH264Preset) << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    args << out;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    if (!ffmpeg.waitForStarted(10000) || !ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAll().constData());
        return 0;
    }
    const QString text = QString::fromLocal8Bit(ffmpeg.readAll());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("rtime=([0-9.]+)s")).match(text);
    const double seconds = m.hasMatch() ? m.captured(1).toDouble() : 0;
    const int written = dorvtest::packetsIn(out);
    if (seconds <= 0 || written != frames) {
        std::fprintf(stderr, "ffmpeg wrote %d of %d frames\n", written, frames);
        return 0;
    }
    return frames / seconds;
}

}  // namespace savebench
