// The rate a camera reaches is the lowest of its frame-rate setting, its exposure time and its
// link, and the stream never puts more on the link than it carries.
#include "SimFixture.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>

namespace {

// Payload bytes a second of the links.
constexpr double kGigE = 115e6, kUsb3 = 380e6, kTenGigE = 1150e6;

struct RateCase {
    const char* name;
    const char* model;
    const char* link;  // SimCameras.ini's Link of the camera, "" for the model's own
    uint32_t format;
    unsigned width, height;
    double exposureUs;
    double frameRate;  // AcquisitionFrameRate (line rate of the line-scan camera); 0 leaves it off
    std::function<void(WOX_HANDLE)> more;
    double expectedRate;  // frames a second
    double linkBytes;     // what the link carries, 0 for no limit
};

double bytesOf(uint32_t format, unsigned w, unsigned h)
{
    return double(w) * h * ((format >> 16) & 0xFF) / 8;
}

std::vector<RateCase> rateCases()
{
    const double mono8At1080 = bytesOf(WOX_PIXEL_Mono8, 1920, 1080);
    const double fullMono = bytesOf(WOX_PIXEL_Mono8, 1280, 1024);
    return {
        {"GigE 1080p Mono8: the link", "DV-GC2010C", "", WOX_PIXEL_Mono8, 1920, 1080, 10000, 0, nullptr,
         kGigE / mono8At1080, kGigE},
        {"GigE 1080p Bayer8 at a 30 fps setting", "DV-GC2010C", "", WOX_PIXEL_BayerRG8, 1920, 1080, 10000, 30,
         nullptr, 30, kGigE},
        {"GigE RGB8 1080p: three bytes a pixel", "DV-GC2010C", "", WOX_PIXEL_RGB8_Packed, 1920, 1080, 1000, 0,
         nullptr, kGigE / bytesOf(WOX_PIXEL_RGB8_Packed, 1920, 1080), kGigE},
        {"GigE full sensor Mono8: the link", "DV-GM1310M", "", WOX_PIXEL_Mono8, 1280, 1024, 5000, 0, nullptr,
         kGigE / fullMono, kGigE},
        {"GigE full sensor Mono12: two bytes a pixel", "DV-GM1310M", "", WOX_PIXEL_Mono12, 1280, 1024, 5000, 0,
         nullptr, kGigE / bytesOf(WOX_PIXEL_Mono12, 1280, 1024), kGigE},
        {"GigE full sensor Mono12 packed", "DV-GM1310M", "", WOX_PIXEL_Mono12_Packed, 1280, 1024, 5000, 0, nullptr,
         kGigE / bytesOf(WOX_PIXEL_Mono12_Packed, 1280, 1024), kGigE},
        {"GigE small region: the exposure", "DV-GM1310M", "", WOX_PIXEL_Mono8, 320, 240, 2000, 0, nullptr, 500,
         kGigE},
        {"GigE with a packet delay as long as the packet", "DV-GM1310M", "", WOX_PIXEL_Mono8, 1280, 1024, 5000, 0,
         [](WOX_HANDLE h) {
             ASSERT_EQ(WOX_CC_SetIntValue(h, "GevSCPSPacketSize", 1500), 0);
             ASSERT_EQ(WOX_CC_SetIntValue(h, "GevSCPD", 1518), 0);
         },
         kGigE / 2 / fullMono, kGigE / 2},
        {"USB3 1080p Bayer8: the link", "DV-UC2010C", "", WOX_PIXEL_BayerGB8, 1920, 1080, 1000, 0, nullptr,
         kUsb3 / mono8At1080, kUsb3},
        {"USB3 with the device-link throughput limit", "DV-UC2010C", "", WOX_PIXEL_BayerGB8, 1920, 1080, 1000, 0,
         [](WOX_HANDLE h) {
             ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "DeviceLinkThroughputLimitMode", "On"), 0);
             ASSERT_EQ(WOX_CC_SetIntValue(h, "DeviceLinkThroughputLimit", 100000000), 0);
         },
         100e6 / mono8At1080, 100e6},
        {"10 GigE RGB8 1080p", "DV-GC2010C", "10GigE", WOX_PIXEL_RGB8_Packed, 1920, 1080, 1000, 0, nullptr,
         kTenGigE / bytesOf(WOX_PIXEL_RGB8_Packed, 1920, 1080), kTenGigE},
        {"no link limit: the sensor's 2000 fps", "DV-GC2010C", "None", WOX_PIXEL_Mono8, 1920, 1080, 20, 0, nullptr,
         2000, 0},
        {"line scan at its line-rate setting", "DV-GL4096M", "", WOX_PIXEL_Mono8, 4096, 512, 50, 10000, nullptr,
         10000.0 / 512, kGigE},
        {"line scan at the link", "DV-GL4096M", "", WOX_PIXEL_Mono8, 4096, 512, 10, 0, nullptr,
         kGigE / 4096 / 512, kGigE},
        {"line scan at its exposure", "DV-GL4096M", "", WOX_PIXEL_Mono8, 2048, 256, 100, 0, nullptr,
         10000.0 / 256, kGigE},
    };
}

class RateLimitTest : public SimTest, public ::testing::WithParamInterface<RateCase>
{
};

}  // namespace

TEST_P(RateLimitTest, rateIsTheLowestLimitAndTheStreamStaysUnderTheLink)
{
    const RateCase& c = GetParam();
    QByteArray ini = "[Cameras]\nCount=1\n[Camera1]\nModel=";
    ini += c.model;
    ini += "\n";
    if (*c.link)
        ini += QByteArray("Link=") + c.link + "\n";
    useCameraSet(ini);
    WOX_HANDLE h = openModel(c.model);
    ASSERT_NE(h, nullptr);
    const bool lineScan = std::string(c.model) == "DV-GL4096M";
    ASSERT_EQ(WOX_CC_SetIntValue(h, "OffsetX", 0), 0);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "OffsetY", 0), 0);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "Width", c.width), 0);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "Height", c.height), 0);
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "PixelFormat", c.format), 0);
    ASSERT_EQ(WOX_CC_SetFloatValue(h, "ExposureTime", float(c.exposureUs)), 0);
    const char* enable = lineScan ? "AcquisitionLineRateEnable" : "AcquisitionFrameRateEnable";
    ASSERT_EQ(WOX_CC_SetBoolValue(h, enable, c.frameRate > 0), 0);
    if (c.frameRate > 0) {
        ASSERT_EQ(WOX_CC_SetFloatValue(h, lineScan ? "AcquisitionLineRate" : "AcquisitionFrameRate",
                                       float(c.frameRate)),
                  0);
    }
    if (c.more)
        c.more(h);

    // The camera reports the rate it will reach.
    WOX_CC_FLOATVALUE resulting{};
    ASSERT_EQ(WOX_CC_GetFloatValue(h, "ResultingFrameRate", &resulting), 0);
    EXPECT_NEAR(resulting.fCurValue, c.expectedRate, c.expectedRate * 1e-3);
    if (lineScan) {
        WOX_CC_INTVALUE lineRate{};
        ASSERT_EQ(WOX_CC_GetIntValue(h, "ResultingLineRate", &lineRate), 0);
        EXPECT_NEAR(double(lineRate.nCurValue), c.expectedRate * c.height, 1.0);
    }

    // And reaches it: the frames' exposure times, stamped by the camera, are one period apart.
    ASSERT_EQ(WOX_CC_SetImageNodeNum(h, 64), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    std::vector<unsigned char> buffer(size_t(bytesOf(c.format, c.width, c.height)));
    std::vector<double> gaps;
    uint64_t last = 0;
    uint32_t lastNumber = 0;
    for (int n = 0; n < 12; ++n) {
        GrabFrameInfo info{};
        ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info,
                                            5000 * unsigned(dorvtest::waitScale())),
                  0);
        const uint64_t stamp = uint64_t(info.nDevTimeStampHigh) << 32 | info.nDevTimeStampLow;
        // Frames the handle's queue dropped while this test was slow still count: the camera
        // numbers every frame it sends.
        if (n > 0 && info.nFrameNum > lastNumber)
            gaps.push_back(double(stamp - last) / 1e9 / (info.nFrameNum - lastNumber));
        last = stamp;
        lastNumber = info.nFrameNum;
    }
    ASSERT_GE(gaps.size(), 6u);
    ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
    std::sort(gaps.begin(), gaps.end());
    const double period = 1.0 / c.expectedRate;
    EXPECT_GE(gaps.front(), period * 0.999) << "never faster than the lowest limit";
    EXPECT_NEAR(gaps[gaps.size() / 2], period, period * 0.01) << "at the rate the camera reports";
    if (c.linkBytes > 0) {
        EXPECT_LE(bytesOf(c.format, c.width, c.height) / gaps.front(), c.linkBytes * 1.001)
            << "bandwidth under the link";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, RateLimitTest, ::testing::ValuesIn(rateCases()),
                         [](const ::testing::TestParamInfo<RateCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// What a camera reports of its link.
TEST_F(SimTest, linkSpeedFollowsTheLinkOfTheCameraSet)
{
    useCameraSet("[Cameras]\nCount=3\n[Camera1]\nModel=GigEMono\n[Camera2]\nModel=GigEMono\nLink=10GigE\n"
                 "[Camera3]\nModel=USB3Color\n");
    std::map<std::string, int64_t> speeds;
    for (const CameraDeviceInfo& d : devices()) {
        WOX_HANDLE h = handleFor(d);
        ASSERT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0), 0);
        WOX_CC_INTVALUE speed{};
        ASSERT_EQ(WOX_CC_GetIntValue(h, "DeviceLinkSpeed", &speed), 0);
        speeds[serialOf(d)] = speed.nCurValue;
    }
    ASSERT_EQ(speeds.size(), 3u);
    EXPECT_EQ(speeds["SIMGM1310M001"], 1000);
    EXPECT_EQ(speeds["SIMGM1310M002"], 10000);
    EXPECT_EQ(speeds["SIMUC2010C003"], 5000);
}

// Software triggers faster than the link carries frames, as the client's trigger timer at an
// interval of 0 ms gives them: the frames still come no faster than the link carries them, and
// the camera owes no more than the few triggers it holds once they stop.
TEST_F(SimTest, triggersFasterThanTheLinkKeepTheStreamUnderTheLink)
{
    useCameraSet("[Cameras]\nCount=1\n[Camera1]\nModel=DV-GC2010C\n");
    WOX_HANDLE h = openModel("DV-GC2010C");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "Width", 1920), 0);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "Height", 1080), 0);
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "PixelFormat", WOX_PIXEL_Mono8), 0);
    ASSERT_EQ(WOX_CC_SetFloatValue(h, "ExposureTime", 1000), 0);
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "TriggerMode", 1), 0);
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "TriggerSource", 7), 0);  // software
    ASSERT_EQ(WOX_CC_SetImageNodeNum(h, 64), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    const double frameBytes = bytesOf(WOX_PIXEL_Mono8, 1920, 1080);
    const double linkTime = frameBytes / kGigE;

    const auto burstStart = std::chrono::steady_clock::now();
    constexpr int kTriggers = 100;
    for (int n = 0; n < kTriggers; ++n)
        ASSERT_EQ(WOX_CC_SetCommandValue(h, "TriggerSoftware"), 0);
    const double burst = std::chrono::duration<double>(std::chrono::steady_clock::now() - burstStart).count();

    // Every frame the camera sends, until it has sent what it owes (it sends one each link time).
    std::vector<unsigned char> buffer(static_cast<size_t>(frameBytes));
    std::vector<uint64_t> stamps;
    for (;;) {
        GrabFrameInfo info{};
        if (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info,
                                      unsigned(20 * linkTime * 1000 * dorvtest::waitScale())) != 0)
            break;
        stamps.push_back(uint64_t(info.nDevTimeStampHigh) << 32 | info.nDevTimeStampLow);
        ASSERT_LE(stamps.size(), size_t(kTriggers));
    }
    ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
    ASSERT_GE(stamps.size(), 2u);
    for (size_t i = 1; i < stamps.size(); ++i)
        EXPECT_GE(double(stamps[i] - stamps[i - 1]) / 1e9, linkTime * 0.999) << "frame " << i << ": faster than the link";
    // Sent during the burst, one in the making and the few held: not one frame for each trigger.
    EXPECT_LE(stamps.size(), size_t(burst / linkTime) + 2 + 16);
}
