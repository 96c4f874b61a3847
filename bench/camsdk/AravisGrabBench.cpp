// Frames per second and CPU time per frame from Aravis's fake GigE Vision camera over the
// loopback adapter, as a user without the raw-socket capability receives them (a UDP socket,
// no network administration, normal scheduling priority), beside Aravis's own tools in the
// same network namespace and run.
//
// 1. CPU per frame, for the same time, geometry and packet size: through our SDK
//    (WOX_CC_GetOneFrameTimeout, one copy into the caller's buffer) and through a bare Aravis
//    stream (arv_stream_timeout_pop_buffer, with and without the same copy). Goals: at least
//    0.95x the bare rate, at most 1.1x the CPU per frame of the bare loop with the copy.
// 2. At the client's defaults (the handle's queue of 8, resend as the client asks it):
//    64x64 at 25 fps and 1024x768 at 200 fps deliver at least 99 % of the frames the camera
//    sent; at 0.2 % packet loss, 1024x768 at 200 fps deliver at least as many frames a second
//    as arv-camera-test-0.8 completes, and the lost count is the frames not delivered.
//
// Real-camera discovery broadcasts on every adapter: the program first moves into a
// network namespace of its own with only loopback up, and stops when it cannot.
//
// Usage: camsdk_aravis_grab_bench [seconds per run, default 10] [width] [height] [frames per second]
// (the geometry and rate of the first measurement). The rate defaults to 200 fps, which the fake camera
// (rendering every frame in software) keeps up on a loaded machine: both runs then get the
// same frames, and CPU per frame is what tells them apart.
// Aravis (glib) before Qt: Qt's keyword macros clash with glib's field names.
#include <arv.h>

#include "FakeGigeCamera.h"
#include "PrivateNetwork.h"
#include "WOXCameraControl.h"

#include <QCoreApplication>
#include <QFile>

#include <QProcess>
#include <QRegularExpression>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kPacketSize = 8192;  // loopback carries it whole; both runs use the same
constexpr unsigned kBuffers = 32;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);  // the fake camera is a child process: not counted
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures {
    unsigned frames = 0;
    unsigned gaps = 0;       // frames missing between two the caller got, by frame number
    double seconds = 0;
    double cpu = 0;
    uint64_t lost = 0;       // SDK only: its count of frames lost on the way (network, buffers, queue)
    double fps() const { return seconds > 0 ? frames / seconds : 0; }
    double cpuMsPerFrame() const { return frames ? cpu * 1000.0 / frames : 0; }
};

QByteArray readFile(const char* path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool findFake(CameraDeviceInfo& out)
{
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    auto list = std::make_unique<WOX_CC_DEVICE_INFO_LIST>();
    while (Clock::now() < deadline) {
        if (WOX_CC_EnumDevices(WOX_GIGE_DEVICE, list.get()) == 0) {
            for (unsigned i = 0; i < list->nDeviceNum; ++i) {
                if (std::strncmp(list->stDeviceInfo[i].SpecialInfo.stGigEInfo.chSerialNumber, "GV01", 16) == 0) {
                    out = list->stDeviceInfo[i];
                    return true;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// The fake camera through our SDK, opened and set to this geometry; null when it fails.
WOX_HANDLE openFake(unsigned width, unsigned height)
{
    CameraDeviceInfo info{};
    if (!findFake(info)) {
        std::fprintf(stderr, "our SDK does not find the fake camera\n");
        return nullptr;
    }
    WOX_HANDLE h = nullptr;
    if (WOX_CC_CreateHandle(&h, &info) != 0 || WOX_CC_OpenDevice(h, WOX_ACCESS_EXCLUSIVE, 0) != 0) {
        std::fprintf(stderr, "our SDK cannot open the fake camera\n");
        return nullptr;
    }
    WOX_CC_SetIntValueEx(h, "Width", width);
    WOX_CC_SetIntValueEx(h, "Height", height);
    return h;
}

WOX_MATCH_INFO_NET_DETECT statistics(WOX_HANDLE h)
{
    WOX_MATCH_INFO_NET_DETECT stats{};
    WOX_ALL_MATCH_INFO request{};
    request.nType = WOX_MATCH_TYPE_NET_DETECT;
    request.pInfo = &stats;
    request.nInfoSize = sizeof stats;
    WOX_CC_GetAllMatchInfo(h, &request);
    return stats;
}

// `rate` is the frame rate asked for; on return the camera's own limit when that is lower.
bool throughSdk(double seconds, unsigned width, unsigned height, double& rate, Figures& f)
{
    WOX_HANDLE h = openFake(width, height);
    if (h == nullptr)
        return false;
    WOX_CC_FLOATVALUE bounds{};
    WOX_CC_GetFloatValue(h, "AcquisitionFrameRate", &bounds);
    if (rate <= 0 || rate > bounds.fMax)
        rate = bounds.fMax;
    WOX_CC_SetFloatValue(h, "AcquisitionFrameRate", float(rate));
    WOX_CC_SetIntValueEx(h, "GevSCPSPacketSize", kPacketSize);
    WOX_CC_SetImageNodeNum(h, kBuffers);
    std::vector<unsigned char> buffer(size_t(width) * height * 4);
    GrabFrameInfo frame{};
    if (WOX_CC_StartGrabbing(h) != 0 ||
        WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &frame, 5000) != 0) {
        std::fprintf(stderr, "no frame through our SDK\n");
        return false;
    }
    // Measured from the second round of the buffers on, in both runs: each buffer has been
    // filled once, whoever allocated it.
    for (unsigned i = 0; i < kBuffers; ++i)
        WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &frame, 1000);
    uint32_t last = frame.nFrameNum;
    const double cpu0 = cpuSeconds();
    const auto t0 = Clock::now();
    const auto end = t0 + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &frame, 1000) != 0)
            continue;
        f.gaps += frame.nFrameNum - last - 1;
        last = frame.nFrameNum;
        ++f.frames;
    }
    f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    f.cpu = cpuSeconds() - cpu0;
    const WOX_MATCH_INFO_NET_DETECT stats = statistics(h);
    f.lost = uint64_t(stats.nLostFrameCount);
    WOX_CC_StopGrabbing(h);
    WOX_CC_CloseDevice(h);
    WOX_CC_DestroyHandle(h);
    return true;
}

// With `copy`, each frame is copied out as WOX_CC_GetOneFrameTimeout copies it into the
// caller's buffer: the same work, so the difference left is the SDK's own.
bool bareAravis(double seconds, unsigned width, unsigned height, double rate, bool copy, Figures& f)
{
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GError* error = nullptr;
    ArvDevice* device = arv_gv_device_new(loopback, loopback, &error);
    g_object_unref(loopback);
    ArvCamera* camera = device ? arv_camera_new_with_device(device, &error) : nullptr;
    if (camera == nullptr) {
        std::fprintf(stderr, "Aravis cannot open the fake camera: %s\n", error ? error->message : "?");
        g_clear_error(&error);
        if (device)
            g_object_unref(device);
        return false;
    }
    arv_camera_set_region(camera, 0, 0, gint(width), gint(height), nullptr);
    arv_camera_set_frame_rate(camera, rate, nullptr);
    arv_camera_gv_set_packet_size(camera, kPacketSize, nullptr);
    const guint payload = arv_camera_get_payload(camera, nullptr);
    ArvStream* stream = arv_camera_create_stream(camera, nullptr, nullptr, &error);
    if (stream == nullptr) {
        std::fprintf(stderr, "Aravis cannot stream: %s\n", error ? error->message : "?");
        g_clear_error(&error);
        g_object_unref(camera);
        g_object_unref(device);
        return false;
    }
    // The socket buffer our SDK asks for: a quarter of a second of the stream.
    g_object_set(stream, "socket-buffer", ARV_GV_STREAM_SOCKET_BUFFER_FIXED, "socket-buffer-size",
                 gint(std::min(double(payload) * rate / 4, double(0x7FFFFFFF))), nullptr);
    for (unsigned i = 0; i < kBuffers; ++i)
        arv_stream_push_buffer(stream, arv_buffer_new(payload, nullptr));
    arv_camera_start_acquisition(camera, nullptr);
    // The first frame, as the SDK run waits for it too.
    ArvBuffer* buffer = arv_stream_timeout_pop_buffer(stream, 5000000);
    guint64 last = buffer ? arv_buffer_get_frame_id(buffer) : 0;
    if (buffer)
        arv_stream_push_buffer(stream, buffer);
    for (unsigned i = 0; i < kBuffers; ++i) {
        if ((buffer = arv_stream_timeout_pop_buffer(stream, 1000000)) == nullptr)
            continue;
        last = arv_buffer_get_frame_id(buffer);
        arv_stream_push_buffer(stream, buffer);
    }
    std::vector<unsigned char> out(payload);
    const double cpu0 = cpuSeconds();
    const auto t0 = Clock::now();
    const auto end = t0 + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        buffer = arv_stream_timeout_pop_buffer(stream, 1000000);
        if (buffer == nullptr)
            continue;
        if (arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS) {
            if (copy) {
                size_t size = 0;
                const void* data = arv_buffer_get_data(buffer, &size);
                std::memcpy(out.data(), data, std::min(size, out.size()));
            }
            // A GigE Vision 1.x block id has 16 bits and leaves out 0 when it wraps.
            const guint64 id = arv_buffer_get_frame_id(buffer);
            if (id > last)
                f.gaps += unsigned(id - last - 1);
            else if (last <= 0xFFFF)
                f.gaps += unsigned(id + 0xFFFF - last - 1);
            last = id;
            ++f.frames;
        }
        arv_stream_push_buffer(stream, buffer);
    }
    f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    f.cpu = cpuSeconds() - cpu0;
    arv_camera_stop_acquisition(camera, nullptr);
    g_object_unref(stream);
    g_object_unref(camera);
    g_object_unref(device);
    return true;
}

// One run at the client's defaults: what the camera sent (by frame number), what the caller
// got, and the SDK's lost count once the camera has stopped and the queue is drained.
struct Field {
    uint64_t sent = 0, got = 0, lost = 0;
    double seconds = 0;
    double fps() const { return seconds > 0 ? got / seconds : 0; }
};

bool atClientDefaults(double seconds, unsigned width, unsigned height, double rate, Field& f)
{
    WOX_HANDLE h = openFake(width, height);
    if (h == nullptr)
        return false;
    WOX_CC_SetFloatValue(h, "AcquisitionFrameRate", float(rate));
    WOX_CC_SetIntValueEx(h, "GevSCPSPacketSize", kPacketSize);
    std::vector<unsigned char> buffer(size_t(width) * height);
    GrabFrameInfo frame{};
    if (WOX_CC_StartGrabbing(h) != 0) {
        std::fprintf(stderr, "no stream through our SDK\n");
        return false;
    }
    const auto t0 = Clock::now();
    const auto end = t0 + std::chrono::duration<double>(seconds);
    uint32_t last = 0;
    while (Clock::now() < end) {
        if (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &frame, 1000) != 0)
            continue;
        ++f.got;
        last = std::max(last, frame.nFrameNum);
    }
    f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // The camera stops; what is still on the way arrives or is counted lost.
    WOX_CC_SetCommandValue(h, "AcquisitionStop");
    while (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &frame, 1000) == 0) {
        ++f.got;
        last = std::max(last, frame.nFrameNum);
    }
    const WOX_MATCH_INFO_NET_DETECT stats = statistics(h);
    f.lost = stats.nLostFrameCount;
    f.sent = last;  // frame numbers count from 1 at the start
    WOX_CC_StopGrabbing(h);
    WOX_CC_CloseDevice(h);
    WOX_CC_DestroyHandle(h);
    return true;
}

// arv-camera-test-0.8 at its own defaults for the same geometry, rate and packet size: its
// complete frames and failed ones, and its rate of complete frames a second.
struct Reference {
    uint64_t completed = 0, failures = 0;
    double fps = 0;
};

bool cameraTest(double seconds, unsigned width, unsigned height, double rate, Reference& r)
{
    QProcess tool;
    tool.setProgram(QStringLiteral("arv-camera-test-0.8"));
    tool.setArguments({QStringLiteral("-w"), QString::number(width), QStringLiteral("-h"), QString::number(height),
                       QStringLiteral("-f"), QString::number(rate), QStringLiteral("-i"),
                       QString::number(kPacketSize)});
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start();
    if (!tool.waitForStarted(10000)) {
        std::fprintf(stderr, "arv-camera-test-0.8 does not start\n");
        return false;
    }
    // It prints a line a second once it streams; the run lasts `seconds` from the first.
    QByteArray out;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!out.contains("frames/s") && Clock::now() < deadline) {
        tool.waitForReadyRead(200);
        out += tool.readAll();
    }
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        tool.waitForReadyRead(200);
        out += tool.readAll();
    }
    ::kill(pid_t(tool.processId()), SIGINT);
    tool.waitForFinished(20000);
    out += tool.readAll();
    const QString text = QString::fromLocal8Bit(out);
    auto count = [&](const char* name) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("%1\\s*=\\s*(\\d+)").arg(QLatin1String(name))).match(text);
        return m.hasMatch() ? m.captured(1).toULongLong() : 0ull;
    };
    r.completed = count("n_completed_buffers");
    r.failures = count("n_failures");
    // The rate of its whole seconds: every line but the first, which began mid-second.
    QRegularExpressionMatchIterator lines = QRegularExpression(QStringLiteral("(\\d+) frames/s")).globalMatch(text);
    double sum = 0;
    int n = -1;
    while (lines.hasNext()) {
        const double value = lines.next().captured(1).toDouble();
        if (++n > 0)
            sum += value;
    }
    r.fps = n > 0 ? sum / n : 0;
    return r.completed > 0;
}

void print(const char* name, const Figures& f)
{
    std::printf("%-12s %6u frames in %.1f s: %7.1f fps, %.3f ms CPU per frame, %u frames missing by number\n", name,
                f.frames, f.seconds, f.fps(), f.cpuMsPerFrame(), f.gaps);
}

}  // namespace

int main(int argc, char** argv)
{
    // Before anything else starts a thread: unshare refuses a threaded process.
    const bool isolated = dorvtest::enterPrivateNetwork();
    QCoreApplication app(argc, argv);
    const QString refusal = dorvtest::privateNetworkRefusal();
    if (!isolated || !refusal.isEmpty()) {
        std::printf("camsdk_aravis_grab_bench: not run. %s\n", qPrintable(refusal));
        return 0;
    }
    // As a user: no packet socket, no socket buffer past net.core.rmem_max, normal priority.
    if (!dorvtest::dropRawSocketCapability()) {
        std::printf("camsdk_aravis_grab_bench: not run. The raw-socket capability cannot be dropped.\n");
        return 0;
    }
    const double seconds = argc > 1 ? std::stod(argv[1]) : 10.0;
    const unsigned width = argc > 2 ? unsigned(std::stoul(argv[2])) : 1024;
    const unsigned height = argc > 3 ? unsigned(std::stoul(argv[3])) : 768;
    double rate = argc > 4 ? std::stod(argv[4]) : 200.0;
    qputenv("DORV_CAMERA_BACKENDS", "aravis");

    dorvtest::FakeGigeCamera fake;
    const QString why = fake.start();
    if (!why.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    std::printf("Without the raw-socket capability (UDP socket, net.core.rmem_max %s)\n",
                qPrintable(QString::fromLatin1(readFile("/proc/sys/net/core/rmem_max")).trimmed()));
    Figures sdk, bare, bareCopy;
    if (!throughSdk(seconds, width, height, rate, sdk) || !bareAravis(seconds, width, height, rate, false, bare) ||
        !bareAravis(seconds, width, height, rate, true, bareCopy))
        return 1;
    std::printf("Aravis fake GigE camera on loopback, %ux%u Mono8 at %.0f fps, packets of %u bytes, "
                "%u buffers, %.0f s each\n",
                width, height, rate, kPacketSize, kBuffers, seconds);
    print("bare Aravis", bare);
    print("bare + copy", bareCopy);
    print("our SDK", sdk);
    const double rateRatio = bare.fps() > 0 ? sdk.fps() / bare.fps() : 0;
    const double cpuRatio = bare.cpuMsPerFrame() > 0 ? sdk.cpuMsPerFrame() / bare.cpuMsPerFrame() : 0;
    std::printf("rate: %.3fx the bare Aravis rate (goal >= 0.95)\n", rateRatio);
    std::printf("CPU per frame: %.3fx the bare Aravis figure (goal <= 1.1), %.3fx bare Aravis with the same copy "
                "into the caller's buffer\n",
                cpuRatio, bareCopy.cpuMsPerFrame() > 0 ? sdk.cpuMsPerFrame() / bareCopy.cpuMsPerFrame() : 0);
    std::printf("frames lost on the way, by our SDK's count: %llu; missing by number: %u ours, %u bare, %u bare + copy "
                "(goal: none lost that Aravis received)\n",
                static_cast<unsigned long long>(sdk.lost), sdk.gaps, bare.gaps, bareCopy.gaps);
    fake.stop();

    struct Case {
        const char* name;
        QStringList options;
        unsigned width, height;
        double rate;
        bool lossy;
    };
    const Case cases[] = {{"64x64 at 25 fps", {}, 64, 64, 25, false},
                          {"1024x768 at 200 fps", {}, 1024, 768, 200, false},
                          {"1024x768 at 200 fps, 0.2% of the packets lost", {QStringLiteral("-r"), QStringLiteral("2")},
                           1024, 768, 200, true}};
    std::printf("\nAt the client's defaults (a queue of 8 frames, resend as the client asks), packets of %u bytes, "
                "%.0f s each\n",
                kPacketSize, seconds);
    for (const Case& c : cases) {
        const QString whyNot = fake.start(QStringLiteral("GV01"), c.options);
        if (!whyNot.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(whyNot));
            return 1;
        }
        Field f;
        Reference r;
        if (!atClientDefaults(seconds, c.width, c.height, c.rate, f) ||
            !cameraTest(seconds, c.width, c.height, c.rate, r))
            return 1;
        fake.stop();
        const double share = f.sent ? double(f.got) / double(f.sent) : 0;
        std::printf("%s\n  our SDK: %llu of %llu frames sent delivered (%.2f%%), %.1f fps; lost count %llu, frames "
                    "not delivered %llu\n  arv-camera-test-0.8: %llu complete, %llu failed, %.1f complete fps\n",
                    c.name, static_cast<unsigned long long>(f.got), static_cast<unsigned long long>(f.sent),
                    share * 100, f.fps(), static_cast<unsigned long long>(f.lost),
                    static_cast<unsigned long long>(f.sent - f.got), static_cast<unsigned long long>(r.completed),
                    static_cast<unsigned long long>(r.failures), r.fps);
        if (c.lossy)
            std::printf("  goal: at least arv-camera-test-0.8's complete fps (%s), lost count = frames not delivered "
                        "(%s)\n",
                        f.fps() >= r.fps ? "met" : "missed", f.lost == f.sent - f.got ? "met" : "missed");
        else
            std::printf("  goal: at least 99%% of the frames sent (%s)\n", share >= 0.99 ? "met" : "missed");
    }
    return 0;
}
