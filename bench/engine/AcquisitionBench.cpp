// One simulated 1920x1080 Mono8 camera at its highest rate, acquired by QCameraTask for
// 10 seconds in all (or argv[1] seconds): start, grab thread and render thread drawing into
// an offscreen window. Prints frames grabbed, frames the engine lost while the camera
// delivered them, frames displayed, and the grab thread's CPU time per frame beside a bare
// WOX_CC_GetOneFrameTimeout loop on the same camera.
//
// A frame here costs some 50 microseconds, most of it memory traffic, and this machine's
// memory speed wanders by a fifth from one second to the next. So the engine and the bare
// loop take turns in five rounds of equal length, each round's engine figure is set against
// the mean of the bare runs on either side of it, and the median of those ratios is the
// figure held against the goal.
#include "QCameraTask.h"

#include "QCameraControl.h"
#include "QLocalCfg.h"
#include "QRenderManager.h"
#include "SimBench.h"
#include "WOXCameraControl.h"
#include "WOXSim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct QCameraTaskTestAccess {
    static double grabThreadCpuSeconds(QCameraTask& t)
    {
        std::lock_guard<std::mutex> guard(t.m_threadLock);
        if (!t.m_grabThread.joinable())
            return 0;
        clockid_t clock;
        if (pthread_getcpuclockid(t.m_grabThread.native_handle(), &clock) != 0)
            return 0;
        timespec ts{};
        clock_gettime(clock, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    }
    // The frame count and the camera's number of the newest frame, read together.
    static std::pair<uint32_t, uint32_t> countAndNumber(QCameraTask& t)
    {
        std::lock_guard<std::mutex> guard(t.m_frameLock);
        if (!t.m_frameBuffer)
            return {0, 0};
        GrabFrameInfo record;
        std::memcpy(&record, t.m_frameBuffer->bytes.get() + t.m_payloadSize.load(), sizeof record);
        return {t.m_frameCount.load(), record.nFrameNum};
    }
    static QRenderManager* renderer(QCameraTask& t) { return t.m_renderer; }
};

struct QRenderManagerTestAccess {
    static uint32_t draws(QRenderManager& m) { return m.m_drawCount.load(); }
};

namespace {

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;
constexpr uint32_t kSdkBuffers = 30;

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void fastestStream(WOX_HANDLE h)
{
    WOX_CC_SetIntValue(h, "OffsetX", 0);
    WOX_CC_SetIntValue(h, "OffsetY", 0);
    WOX_CC_SetIntValue(h, "Width", kWidth);
    WOX_CC_SetIntValue(h, "Height", kHeight);
    WOX_CC_SetEnumValue(h, "PixelFormat", WOX_PIXEL_Mono8);
    WOX_CC_SetBoolValue(h, "AcquisitionFrameRateEnable", false);
    WOX_CC_FLOATVALUE exposure{};
    if (WOX_CC_GetFloatValue(h, "ExposureTime", &exposure) == 0)
        WOX_CC_SetFloatValue(h, "ExposureTime", exposure.fMin);
}

struct Bare {
    unsigned frames = 0;
    unsigned lost = 0;
    double cpuMsPerFrame = 0;
    double fps = 0;
};

// The reference: one thread fetching frames into one buffer, nothing else, from the SDK set
// up as the engine's run sets it (the same number of SDK buffers).
Bare bareLoop(const CameraDeviceInfo& info, double seconds)
{
    Bare b;
    WOX_HANDLE h = nullptr;
    if (WOX_CC_CreateHandle(&h, &info) != 0 || WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0) != 0)
        return b;
    fastestStream(h);
    WOX_CC_SetImageNodeNum(h, kSdkBuffers);
    std::vector<unsigned char> buffer(size_t(kWidth) * kHeight);
    GrabFrameInfo record{};
    if (WOX_CC_StartGrabbing(h) == 0 &&
        WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &record, 1000) == 0) {
        uint32_t last = record.nFrameNum;
        const double cpu0 = threadCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < qint64(seconds * 1000)) {
            if (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &record, 1000) != 0)
                continue;
            b.lost += record.nFrameNum - last - 1;
            last = record.nFrameNum;
            ++b.frames;
        }
        b.cpuMsPerFrame = b.frames ? (threadCpuSeconds() - cpu0) * 1000.0 / b.frames : 0;
        b.fps = b.frames * 1000.0 / double(clock.elapsed());
        WOX_CC_StopGrabbing(h);
    }
    WOX_CC_CloseDevice(h);
    WOX_CC_DestroyHandle(h);
    return b;
}

void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct EngineRun {
    uint32_t grabbed = 0;
    int64_t lostByEngine = 0;
    uint32_t lostOnTheWire = 0;
    uint32_t displayed = 0;
    double seconds = 0;
    double cpuMsPerFrame = 0;
    bool ok = false;
};

// One run of the engine as the client sets it up for a fast camera, drawing into `window`.
EngineRun engineRun(const CameraDeviceInfo& info, QWidget& window, double seconds)
{
    EngineRun run;
    auto task = std::make_unique<QCameraTask>(1, info);
    if (task->ConnectCamera(WOX_ACCESS_CONTROL) != 0) {
        std::fprintf(stderr, "cannot open the camera\n");
        return run;
    }
    // The most SDK buffers the client's buffer settings offer: the cushion a user sets for a
    // camera this fast (at 2000 frames per second, 30 buffers ride out a 15 ms stall).
    task->SetImageNodeNum(kSdkBuffers);
    task->SetIntegerNodeValue("OffsetX", 0);
    task->SetIntegerNodeValue("OffsetY", 0);
    task->SetIntegerNodeValue("Width", kWidth);
    task->SetIntegerNodeValue("Height", kHeight);
    task->SetEnumNodeValue("PixelFormat", WOX_PIXEL_Mono8);
    task->SetBoolNodeValue("AcquisitionFrameRateEnable", false);
    WOX_CC_FLOATVALUE exposure{};
    if (task->GetFloatNodeValue("ExposureTime", &exposure))
        task->SetFloatNodeValue("ExposureTime", exposure.fMin);
    task->SetDisplayWindow(window.winId());
    task->SetDisplayMode(QRenderManager::kDisplayMode60);

    if (task->StartGrabbing() != 0) {
        std::fprintf(stderr, "cannot start acquisition\n");
        return run;
    }
    // Until the first frame arrives: then the window, rates and counters are measured.
    // The GUI thread sleeps in its event loop as the client's does; a loop of processEvents
    // would spin and take a core from the grab thread.
    QElapsedTimer clock;
    clock.start();
    while (task->GetFrameCount() == 0 && clock.elapsed() < 5000)
        runEventLoopFor(5);
    const auto [firstCount, firstNumber] = QCameraTaskTestAccess::countAndNumber(*task);
    QRenderManager* renderer = QCameraTaskTestAccess::renderer(*task);
    const uint32_t firstDraws = renderer ? QRenderManagerTestAccess::draws(*renderer) : 0;
    const double cpu0 = QCameraTaskTestAccess::grabThreadCpuSeconds(*task);
    WOX_MATCH_INFO_NET_DETECT net0{};
    task->GetMatchInfoNetDetect(&net0);
    clock.restart();
    runEventLoopFor(int(seconds * 1000));
    run.seconds = clock.elapsed() / 1000.0;
    const auto [count, number] = QCameraTaskTestAccess::countAndNumber(*task);
    const uint32_t draws = renderer ? QRenderManagerTestAccess::draws(*renderer) : 0;
    const double cpu = QCameraTaskTestAccess::grabThreadCpuSeconds(*task) - cpu0;
    WOX_MATCH_INFO_NET_DETECT net1{};
    task->GetMatchInfoNetDetect(&net1);
    task->StopGrabbing();
    task->DisConnectCamera();

    run.grabbed = count - firstCount;
    const uint32_t delivered = number - firstNumber;  // frames the camera sent meanwhile
    run.lostOnTheWire = net1.nLostFrameCount - net0.nLostFrameCount;
    run.lostByEngine = int64_t(delivered) - int64_t(run.lostOnTheWire) - int64_t(run.grabbed);
    run.displayed = draws - firstDraws;
    run.cpuMsPerFrame = run.grabbed ? cpu * 1000.0 / run.grabbed : 0;
    run.ok = true;
    return run;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    benchsupport::usePrivateHome(home.path());
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::stod(argv[1]) : 10.0;
    constexpr int kRounds = 5;
    const double roundSeconds = std::max(1.0, seconds / kRounds);

    CameraDeviceInfo info;
    if (!benchsupport::useOneColourCamera(home.path()) ||
        !benchsupport::firstCamera(WOX_GIGE_DEVICE | WOX_USB_DEVICE, info))
        return 1;
    QLocalCfg* settings = QLocalCfg::GetInstance();
    if (settings)
        settings->SetRenderEngine(QRenderManager::kEngineDirect3D);
    QWidget window;
    window.resize(960, 540);
    window.winId();
    window.show();

    std::printf("load average %s\n", qPrintable(loadAverage()));
    std::printf("1920x1080 Mono8 at the camera's highest rate, %d rounds of %.1f s: bare "
                "WOX_CC_GetOneFrameTimeout loop, engine (%u SDK buffers, drawing), bare loop, ...\n",
                kRounds, roundSeconds, kSdkBuffers);
    Bare bare = bareLoop(info, roundSeconds);
    std::printf("  bare loop: %u frames, %.0f fps, %.3f ms CPU per frame, %u lost\n", bare.frames, bare.fps,
                bare.cpuMsPerFrame, bare.lost);
    std::vector<double> ratios;
    EngineRun total;
    double engineCpuMs = 0;
    for (int round = 0; round < kRounds; ++round) {
        const EngineRun run = engineRun(info, window, roundSeconds);
        if (!run.ok)
            return 1;
        const Bare next = bareLoop(info, roundSeconds);
        const double reference = (bare.cpuMsPerFrame + next.cpuMsPerFrame) / 2.0;
        const double ratio = reference > 0 ? run.cpuMsPerFrame / reference : 0.0;
        std::printf("  engine: %u frames grabbed (%.0f fps), %lld lost by the engine, %u lost on the wire, "
                    "%u displayed; %.3f ms CPU per frame = %.2f x\n",
                    run.grabbed, run.grabbed / run.seconds, static_cast<long long>(run.lostByEngine),
                    run.lostOnTheWire, run.displayed, run.cpuMsPerFrame, ratio);
        std::printf("  bare loop: %u frames, %.0f fps, %.3f ms CPU per frame, %u lost\n", next.frames, next.fps,
                    next.cpuMsPerFrame, next.lost);
        ratios.push_back(ratio);
        total.grabbed += run.grabbed;
        total.lostByEngine += run.lostByEngine;
        total.lostOnTheWire += run.lostOnTheWire;
        total.displayed += run.displayed;
        total.seconds += run.seconds;
        engineCpuMs += run.cpuMsPerFrame * run.grabbed;
        bare = next;
    }
    std::printf("engine: %u frames grabbed in %.1f s (%.0f fps), %lld lost by the engine (goal 0), %u lost on the "
                "wire, %u displayed (%.1f per second)\n",
                total.grabbed, total.seconds, total.grabbed / total.seconds,
                static_cast<long long>(total.lostByEngine), total.lostOnTheWire, total.displayed,
                total.displayed / total.seconds);
    std::printf("grab thread: %.3f ms CPU per frame; median of the rounds %.2f x the bare loop (goal <= 1.1)\n",
                total.grabbed ? engineCpuMs / total.grabbed : 0.0, median(ratios));
    std::printf("load average %s\n", qPrintable(loadAverage()));
    QLocalCfg::ReleaseInstance();
    return 0;
}
