// One simulated 1920x1080 Mono8 camera at its highest rate, acquired by QCameraTask for
// 10 seconds (or argv[1] seconds): start, grab thread and render thread drawing into an
// offscreen window. Prints frames grabbed, frames the engine lost while the camera
// delivered them, frames displayed, and the grab thread's CPU time per frame beside a
// bare WOX_CC_GetOneFrameTimeout loop on the same camera, run just before and just after
// (their mean is the reference, so that a change of the machine's load between the runs
// shows as a gap between the two).
#include "QCameraTask.h"

#include "QCameraControl.h"
#include "QLocalCfg.h"
#include "QRenderManager.h"
#include "SimBench.h"
#include "WOXCameraControl.h"
#include "WOXSim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <pthread.h>
#include <time.h>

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
        std::memcpy(&record, t.m_frameBuffer.get() + t.m_payloadSize.load(), sizeof record);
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

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    benchsupport::usePrivateHome(home.path());
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::stod(argv[1]) : 10.0;

    CameraDeviceInfo info;
    if (!benchsupport::useOneColourCamera(home.path()) ||
        !benchsupport::firstCamera(WOX_GIGE_DEVICE | WOX_USB_DEVICE, info))
        return 1;

    const double bareSeconds = std::min(seconds, 3.0);
    const Bare before = bareLoop(info, bareSeconds);
    std::printf("load average %s\n", qPrintable(loadAverage()));
    std::printf("reference before: bare WOX_CC_GetOneFrameTimeout loop, 1920x1080 Mono8: %u frames, %.0f fps, "
                "%.3f ms CPU per frame, %u lost\n",
                before.frames, before.fps, before.cpuMsPerFrame, before.lost);

    auto task = std::make_unique<QCameraTask>(1, info);
    if (task->ConnectCamera(WOX_ACCESS_CONTROL) != 0) {
        std::fprintf(stderr, "cannot open the camera\n");
        return 1;
    }
    QLocalCfg* settings = QLocalCfg::GetInstance();
    if (settings)
        settings->SetRenderEngine(QRenderManager::kEngineDirect3D);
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

    QWidget window;
    window.resize(960, 540);
    window.winId();
    window.show();
    task->SetDisplayWindow(window.winId());
    task->SetDisplayMode(QRenderManager::kDisplayMode60);

    if (task->StartGrabbing() != 0) {
        std::fprintf(stderr, "cannot start acquisition\n");
        return 1;
    }
    // Until the first frame arrives: then the window, rates and counters are measured.
    QElapsedTimer clock;
    clock.start();
    while (task->GetFrameCount() == 0 && clock.elapsed() < 5000)
        app.processEvents(QEventLoop::AllEvents, 10);
    const auto [firstCount, firstNumber] = QCameraTaskTestAccess::countAndNumber(*task);
    QRenderManager* renderer = QCameraTaskTestAccess::renderer(*task);
    const uint32_t firstDraws = renderer ? QRenderManagerTestAccess::draws(*renderer) : 0;
    const double cpu0 = QCameraTaskTestAccess::grabThreadCpuSeconds(*task);
    WOX_MATCH_INFO_NET_DETECT net0{};
    task->GetMatchInfoNetDetect(&net0);
    clock.restart();
    while (clock.elapsed() < qint64(seconds * 1000))
        app.processEvents(QEventLoop::AllEvents, 10);
    const double elapsed = clock.elapsed() / 1000.0;
    const auto [count, number] = QCameraTaskTestAccess::countAndNumber(*task);
    const uint32_t draws = renderer ? QRenderManagerTestAccess::draws(*renderer) : 0;
    const double cpu = QCameraTaskTestAccess::grabThreadCpuSeconds(*task) - cpu0;
    WOX_MATCH_INFO_NET_DETECT net1{};
    task->GetMatchInfoNetDetect(&net1);
    task->StopGrabbing();

    const uint32_t grabbed = count - firstCount;
    const uint32_t delivered = number - firstNumber;  // frames the camera sent meanwhile
    const uint32_t lostOnTheWire = net1.nLostFrameCount - net0.nLostFrameCount;
    const int64_t lostByEngine = int64_t(delivered) - int64_t(lostOnTheWire) - int64_t(grabbed);
    const double cpuMs = grabbed ? cpu * 1000.0 / grabbed : 0;
    std::printf("engine (%u SDK buffers): 1920x1080 Mono8 for %.1f s: %u frames grabbed (%.0f fps), %lld lost by the engine "
                "(goal 0), %u lost on the wire, %u displayed (%.1f per second)\n",
                kSdkBuffers, elapsed, grabbed, grabbed / elapsed, static_cast<long long>(lostByEngine), lostOnTheWire,
                draws - firstDraws, (draws - firstDraws) / elapsed);

    task->DisConnectCamera();
    task.reset();

    const Bare after = bareLoop(info, bareSeconds);
    std::printf("reference after: bare loop %u frames, %.0f fps, %.3f ms CPU per frame, %u lost\n", after.frames,
                after.fps, after.cpuMsPerFrame, after.lost);
    const double bareMs = (before.cpuMsPerFrame + after.cpuMsPerFrame) / 2.0;
    std::printf("grab thread: %.3f ms CPU per frame = %.2f x the bare loop's %.3f ms (goal <= 1.1)\n", cpuMs,
                bareMs > 0 ? cpuMs / bareMs : 0.0, bareMs);
    std::printf("load average %s\n", qPrintable(loadAverage()));
    QLocalCfg::ReleaseInstance();
    return 0;
}
