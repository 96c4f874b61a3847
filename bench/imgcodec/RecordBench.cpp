// Recording 1920x1080 frames: AVI (Motion JPEG) and MP4 (H.264), frames per second with
// the encoders' own threads beside the 30 frames per second a camera delivers.
#include "BenchUtil.h"
#include "CpuCount.h"
#include "ImgCodec.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

// Encodes a short panning clip four times, two pixel formats by two containers, and compares each
// run's rate with the camera's. The pictures are prepared before the clock starts, and each run
// uses its own handle: set the parameters, input the frames, stop, destroy. A codec call that
// fails ends the program with 1.
int main()
{
    using namespace bench;
    constexpr int kFrames = 90;
    constexpr float kRate = 30.0f;
    constexpr uint32_t kBitRateKbps = 8164;  // the highest video quality
    // mkdtemp replaces the X characters in place, so this must be a writable array, not a pointer
    // to a literal.
    char folder[] = "/tmp/imgcodec-record-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;

    struct Source {
        const char* name;
        uint32_t type;
        int bytesPerPixel;
    };
    const Source sources[] = {{"BayerRG8", WOX_IC_PIXEL_BAYER_RG8, 1}, {"RGB8", WOX_IC_PIXEL_RGB8, 3}};
    std::printf("Recording %dx%d, %d frames, %u kbit/s, the encoders' threads on %u CPUs for this process\n", kWidth, kHeight,
                kFrames, kBitRateKbps, imgcodec::usableCpus());
    bool allKeepUp = true;
    for (const Source& s : sources) {
        // A scene panning by two pixels a frame, as a camera over a moving belt sees it.
        constexpr int kShifts = 16;
        const int rowBytes = kWidth * s.bytesPerPixel;
        const int wideBytes = (kWidth + 2 * kShifts) * s.bytesPerPixel;
        // The 32 extra columns leave room for the pan: the last picture starts at column 30 and
        // ends at 1950 of 1952.
        const std::vector<uint8_t> scene = testPlane(kWidth + 2 * kShifts, kHeight, s.bytesPerPixel);
        std::vector<std::vector<uint8_t>> pictures;
        for (int i = 0; i < kShifts; ++i) {
            std::vector<uint8_t> pic(size_t(rowBytes) * kHeight);
            for (int y = 0; y < kHeight; ++y)
                std::copy_n(scene.begin() + size_t(y) * wideBytes + size_t(2 * i) * s.bytesPerPixel, rowBytes,
                            pic.begin() + size_t(y) * rowBytes);
            pictures.push_back(std::move(pic));
        }
        for (uint32_t container : {uint32_t(WOX_IC_CONTAINER_AVI), uint32_t(WOX_IC_CONTAINER_MP4)}) {
            // A nonzero container counts as AVI here and in the printed label, so both rely on
            // MP4's constant being 0.
            const std::string path = std::string(folder) + "/bench" + (container ? ".avi" : ".mp4");
            WOX_IC_HANDLE h = WOX_IC_CreateHandle();
            WOX_IC_RecordParam p{};
            p.pixelType = s.type;
            p.width = kWidth;
            p.height = kHeight;
            p.frameRate = kRate;
            p.bitRate = kBitRateKbps;
            p.container = container;
            p.filePath = path.c_str();
            // The clock also covers set-up and WOX_IC_StopRecord, so encoding left until the stop
            // is counted.
            const auto t0 = std::chrono::steady_clock::now();
            if (WOX_IC_SetRecordParam(h, &p) != WOX_IC_OK)
                return 1;
            for (int i = 0; i < kFrames; ++i) {
                // The 16 pictures repeat, so frame 16 jumps back to the start of the pan.
                const auto& pic = pictures[size_t(i) % pictures.size()];
                if (WOX_IC_InputData(h, pic.data(), uint32_t(pic.size())) != WOX_IC_OK)
                    return 1;
            }
            if (WOX_IC_StopRecord(h) != WOX_IC_OK)
                return 1;
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // 90 frames in 2.5 s give 36 frames/s, or 1.20x; a run longer than 3 s turns the final
            // answer to NO.
            const double fps = kFrames / seconds;
            allKeepUp = allKeepUp && fps >= kRate;
            std::printf("  %-8s -> %-14s %7.1f frames/s  (%.2fx the camera's 30 fps)\n", s.name,
                        container ? "AVI (MJPEG)" : "MP4 (H.264)", fps, fps / kRate);
            WOX_IC_DestroyHandle(h);
            std::remove(path.c_str());
        }
    }
    // rmdir removes only an empty directory, which is why each run deletes its own file.
    rmdir(folder);
    std::printf("  keeps up with 30 fps: %s\n", allKeepUp ? "yes" : "NO");
    return 0;
}
