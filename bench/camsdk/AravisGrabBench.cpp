// Frames per second and CPU time per frame from Aravis's fake GigE Vision camera over the
// loopback adapter, for the same time, geometry and packet size: through our SDK
// (WOX_CC_GetOneFrameTimeout, one copy into the caller's buffer) and through a bare Aravis
// stream (arv_stream_timeout_pop_buffer, no copy). Goals: at least 0.95x the bare rate,
// at most 1.1x its CPU per frame, and no frame lost between Aravis and the caller.
//
// Real-camera discovery broadcasts on every adapter: the program first moves into a
// network namespace of its own with only loopback up (as root), and stops when it cannot.
//
// Usage: camsdk_aravis_grab_bench [seconds per run, default 10] [width] [height] [frames per second]
// The rate defaults to 200 fps, which the fake camera (rendering every frame in software)
// keeps up on a loaded machine: both runs then get the same frames, and CPU per frame is
// what tells them apart.
// Aravis (glib) before Qt: Qt's keyword macros clash with glib's field names.
#include <arv.h>

#include "FakeGigeCamera.h"
#include "PrivateNetwork.h"
#include "WOXCameraControl.h"

#include <QCoreApplication>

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

// `rate` is the frame rate asked for; on return the camera's own limit when that is lower.
bool throughSdk(double seconds, unsigned width, unsigned height, double& rate, Figures& f)
{
    CameraDeviceInfo info{};
    if (!findFake(info)) {
        std::fprintf(stderr, "our SDK does not find the fake camera\n");
        return false;
    }
    WOX_HANDLE h = nullptr;
    if (WOX_CC_CreateHandle(&h, &info) != 0 || WOX_CC_OpenDevice(h, WOX_ACCESS_EXCLUSIVE, 0) != 0) {
        std::fprintf(stderr, "our SDK cannot open the fake camera\n");
        return false;
    }
    WOX_CC_SetIntValueEx(h, "Width", width);
    WOX_CC_SetIntValueEx(h, "Height", height);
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
    WOX_MATCH_INFO_NET_DETECT stats{};
    WOX_ALL_MATCH_INFO request{};
    request.nType = WOX_MATCH_TYPE_NET_DETECT;
    request.pInfo = &stats;
    request.nInfoSize = sizeof stats;
    WOX_CC_GetAllMatchInfo(h, &request);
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
    return 0;
}
