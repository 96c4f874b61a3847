// A program that ends with exit() while its threads are inside SDK calls (a fatal Qt error, a
// lost X connection, a signal handler that exits): static objects are destroyed while those
// threads still run. The program must end with its own exit code, without a sanitizer report.
#include "ExitGuard.h"
#include "SimFixture.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kExitCode = 3;
// Exit codes of the child when the cameras would not even start: told apart from a crash.
constexpr int kNoCamera = 10;
constexpr int kNotRunning = 11;

class ExitWhileGrabbingTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // The child re-runs this program up to the statement: a single-threaded start.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    // Opens the camera, shrinks its picture and starts it grabbing, free running or waiting
    // for software triggers that never come; null when that fails.
    static WOX_HANDLE startCamera(const CameraDeviceInfo& d, bool triggered)
    {
        WOX_HANDLE h = nullptr;
        if (WOX_CC_CreateHandle(&h, &d) != 0 || WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0) != 0)
            return nullptr;
        if (WOX_CC_SetIntValue(h, "Width", 320) != 0 || WOX_CC_SetIntValue(h, "Height", 240) != 0)
            return nullptr;
        if (triggered && (WOX_CC_SetEnumValue(h, "TriggerMode", 1) != 0 ||
                          WOX_CC_SetEnumValue(h, "TriggerSource", 7) != 0))
            return nullptr;
        return WOX_CC_StartGrabbing(h) == 0 ? h : nullptr;
    }

    // Each camera gets a thread waiting for frames and one reading and changing features, the
    // way the client's grab threads and its feature panel use them. The threads never stop:
    // the process ends under them: in the middle of their calls, or (`triggered`) the frame
    // threads waiting inside the SDK for a frame. Called in the child only.
    [[noreturn]] static void grabAndExit(bool triggered)
    {
        qputenv("DORV_CAMERA_BACKENDS", "sim");
        std::vector<CameraDeviceInfo> cameras = devices();
        if (cameras.size() < 2)
            std::exit(kNoCamera);
        cameras.resize(2);
        // Counted by the threads; never destroyed, as the threads outlive main's frame.
        auto* frames = new std::atomic<unsigned>[2]{};
        auto* reads = new std::atomic<unsigned>[2]{};
        WOX_HANDLE handles[2] = {};
        for (int i = 0; i < 2; ++i) {
            WOX_HANDLE h = startCamera(cameras[i], triggered);
            handles[i] = h;
            if (!h)
                std::exit(kNoCamera);
            std::thread([h, count = &frames[i], wait = triggered ? 600000u : 1000u] {
                std::vector<unsigned char> buffer(320 * 240 * 3);
                for (;;) {
                    GrabFrameInfo info{};
                    if (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, wait) == 0)
                        ++*count;
                }
            }).detach();
            std::thread([h, count = &reads[i]] {
                for (unsigned n = 0;; ++n) {
                    WOX_CC_FLOATVALUE exposure{};
                    WOX_CC_ENUMVALUE format{};
                    WOX_MATCH_INFO_NET_DETECT block{};
                    WOX_ALL_MATCH_INFO request{};
                    request.nType = WOX_MATCH_TYPE_NET_DETECT;
                    request.pInfo = &block;
                    request.nInfoSize = sizeof block;
                    if (WOX_CC_GetFloatValue(h, "ExposureTime", &exposure) == 0 &&
                        WOX_CC_GetEnumValue(h, "PixelFormat", &format) == 0 && WOX_CC_GetAllMatchInfo(h, &request) == 0)
                        ++*count;
                    WOX_CC_SetFloatValue(h, "Gain", float(n % 8));
                }
            }).detach();
        }
        const bool running = dorvtest::waitUntil(
            [&] {
                for (int i = 0; i < 2; ++i) {
                    const bool grabbing = triggered ? WOXSIM_GetWaitingCallers(handles[i]) > 0 : frames[i] >= 5;
                    if (!grabbing || reads[i] < 5)
                        return false;
                }
                return true;
            },
            20000);
        if (!running)
            std::exit(kNotRunning);
        dorvtest::endIfExitHangs();
        std::exit(kExitCode);
    }
};

}  // namespace

TEST_F(ExitWhileGrabbingTest, ExitWhileTwoCamerasAcquireEndsWithItsOwnCode)
{
    for (bool triggered : {false, true}) {
        SCOPED_TRACE(triggered ? "frame threads waiting for a trigger" : "free running");
        EXPECT_EXIT(grabAndExit(triggered), ::testing::ExitedWithCode(kExitCode), "");
    }
}
