// Frames per second and CPU time per frame that one simulated camera delivers through
// WOX_CC_GetOneFrameTimeout at 1920x1080, in Mono8 and BayerRG8, against a reference
// measured in the same run: one plain copy of a frame's bytes.
#include "SimBench.h"
#include "WOXCameraControl.h"
#include "WOXSim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Opens one simulated camera, fixes its geometry and timing, then runs the same timed fetch loop
// for two pixel formats on that one handle. main times the plain copy first; grab then starts and
// stops acquisition itself and returns a Figures, which main prints as a multiple of the copy. CPU
// time is user plus system time of the whole process, so work done by other threads of the process
// during the loop counts towards a frame too.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Stays all zero when the format is refused or acquisition does not start, so main prints that run
// as 0 frames.
struct Figures {
    double fps = 0;
    double cpuMsPerFrame = 0;
    unsigned frames = 0;
    unsigned gaps = 0;
};

Figures grab(WOX_HANDLE h, uint32_t format, unsigned frames)
{
    Figures f;
    if (WOX_CC_SetEnumValue(h, "PixelFormat", format) != 0 || WOX_CC_StartGrabbing(h) != 0)
        return f;
    // Two bytes a pixel, 4147200 in all, twice what either 8-bit format fills.
    std::vector<unsigned char> buffer(1920 * 1080 * 2);
    GrabFrameInfo info{};
    // Fetched before the clocks start, so the stream's start-up is not timed; its number also
    // seeds the gap check.
    WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 1000);  // warm up
    uint32_t last = info.nFrameNum;
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    for (unsigned i = 0; i < frames; ++i) {
        if (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 1000) != 0)
            break;
        // Adds one per jump, however long: frame 10 straight after frame 7 is one gap, though two
        // frames are absent.
        f.gaps += info.nFrameNum != last + 1;
        last = info.nFrameNum;
        ++f.frames;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Read before StopGrabbing, which keeps the cost of shutting the stream down out of the
    // figure.
    const double cpu = cpuSeconds() - cpu0;
    WOX_CC_StopGrabbing(h);
    f.fps = f.frames / seconds;
    f.cpuMsPerFrame = f.frames ? cpu * 1000.0 / f.frames : 0;
    return f;
}

double referenceCopyMs(unsigned rounds)
{
    std::vector<unsigned char> a(1920 * 1080, 1), b(1920 * 1080);
    const auto t0 = std::chrono::steady_clock::now();
    for (unsigned i = 0; i < rounds; ++i) {
        // Changing a source byte each round and printing a copied byte afterwards keeps the
        // compiler from dropping the copies as unused work.
        a[i % a.size()] = static_cast<unsigned char>(i);
        std::memcpy(b.data(), a.data(), a.size());
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("(checksum %d)\n", b[rounds % b.size()]);
    return ms / rounds;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A private camera set: one colour GigE camera, whatever the user's configuration says.
    QTemporaryDir dir;
    CameraDeviceInfo info;
    if (!benchsupport::useOneColourCamera(dir.path()) || !benchsupport::firstCamera(WOX_GIGE_DEVICE, info))
        return 1;
    WOX_HANDLE h = nullptr;
    if (WOX_CC_CreateHandle(&h, &info) != 0 || WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0) != 0) {
        std::fprintf(stderr, "cannot open the simulated camera\n");
        return 1;
    }
    WOX_CC_SetIntValue(h, "OffsetX", 0);
    WOX_CC_SetIntValue(h, "OffsetY", 0);
    WOX_CC_SetIntValue(h, "Width", 1920);
    WOX_CC_SetIntValue(h, "Height", 1080);
    WOX_CC_SetBoolValue(h, "AcquisitionFrameRateEnable", false);
    WOX_CC_SetFloatValue(h, "ExposureTime", 20.0f);
    WOX_CC_SetImageNodeNum(h, 16);

    // The same count sets the frames per format and the rounds of the reference copy.
    const unsigned frames = argc > 1 ? unsigned(std::stoul(argv[1])) : 2000;
    const double reference = referenceCopyMs(frames);
    std::printf("reference: one 1920x1080 8-bit copy %.3f ms\n", reference);
    for (auto format : {std::make_pair("Mono8", unsigned(WOX_PIXEL_Mono8)),
                        std::make_pair("BayerRG8", unsigned(WOX_PIXEL_BayerRG8))}) {
        const Figures f = grab(h, format.second, frames);
        std::printf("%-8s 1920x1080: %u frames, %.0f fps (goal >= 500), %.3f ms CPU per frame "
                    "(%.2f x the reference copy), %u gaps in frame numbers\n",
                    format.first, f.frames, f.fps, f.cpuMsPerFrame, reference > 0 ? f.cpuMsPerFrame / reference : 0,
                    f.gaps);
    }
    WOX_CC_CloseDevice(h);
    WOX_CC_DestroyHandle(h);
    return 0;
}
