// The picture reacts to the camera's settings as a sensor's does: measured on the steps of the
// grey wedge in the scene, which cross the sensor from black (step 0) to white (step 15).
#include "SimFixture.h"

#include <cmath>
#include <functional>

namespace {

constexpr unsigned kWidth = 1280, kHeight = 64;  // the top of the mono camera's sensor: the wedge only
constexpr unsigned kStepWidth = kWidth / 16;

class PictureTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        useCameraSet(everyModelSet());
    }

    // The mono camera at its defaults, showing the top of the wedge, one frame a software trigger.
    WOX_HANDLE monoCamera(uint32_t format)
    {
        WOX_HANDLE h = openModel("DV-GM1310M");
        if (h == nullptr)
            return nullptr;
        EXPECT_EQ(WOX_CC_SetEnumValueByString(h, "UserSetSelector", "Default"), 0);
        EXPECT_EQ(WOX_CC_SetCommandValue(h, "UserSetLoad"), 0);
        EXPECT_EQ(WOX_CC_SetIntValue(h, "OffsetY", 0), 0);
        EXPECT_EQ(WOX_CC_SetIntValue(h, "Height", kHeight), 0);
        EXPECT_EQ(WOX_CC_SetEnumValue(h, "PixelFormat", format), 0);
        EXPECT_EQ(WOX_CC_SetEnumValueByString(h, "TriggerMode", "On"), 0);
        EXPECT_EQ(WOX_CC_StartGrabbing(h), 0);
        return h;
    }

    // One frame's samples (8 or 16 bits each).
    static std::vector<double> grab(WOX_HANDLE h)
    {
        std::vector<unsigned char> buffer(kWidth * kHeight * 2);
        GrabFrameInfo info{};
        EXPECT_EQ(WOX_CC_SetCommandValue(h, "TriggerSoftware"), 0);
        EXPECT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info,
                                            2000 * unsigned(dorvtest::waitScale())),
                  0);
        const bool wide = info.enPixelType == WOX_PIXEL_Mono12;
        std::vector<double> samples(kWidth * kHeight);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = wide ? buffer[2 * i] | buffer[2 * i + 1] << 8 : buffer[i];
        return samples;
    }

    // Mean of the middle of wedge step `step`, away from its edges.
    static double stepMean(const std::vector<double>& samples, unsigned step)
    {
        double sum = 0;
        unsigned n = 0;
        for (unsigned y = 0; y < kHeight; ++y)
            for (unsigned x = step * kStepWidth + 16; x < (step + 1) * kStepWidth - 16; ++x, ++n)
                sum += samples[y * kWidth + x];
        return sum / n;
    }

    static double stepDeviation(const std::vector<double>& samples, unsigned step)
    {
        const double mean = stepMean(samples, step);
        double sum = 0;
        unsigned n = 0;
        for (unsigned y = 0; y < kHeight; ++y)
            for (unsigned x = step * kStepWidth + 16; x < (step + 1) * kStepWidth - 16; ++x, ++n)
                sum += (samples[y * kWidth + x] - mean) * (samples[y * kWidth + x] - mean);
        return std::sqrt(sum / n);
    }
};

void setFloat(WOX_HANDLE h, const char* name, double value)
{
    ASSERT_EQ(WOX_CC_SetFloatValue(h, name, float(value)), 0) << name;
}

// One row of the sensor table: a picture at settings A, one at settings B (made on top of A),
// and what B's step must be, given A's. Values are 12-bit (0 to 4095).
struct SensorCase {
    const char* name;
    std::function<void(WOX_HANDLE)> a, b;
    unsigned step;
    std::function<double(double)> expected;
    double tolerance;  // in grey values
};

}  // namespace

TEST_F(PictureTest, sensorModelOnAKnownPatch)
{
    const SensorCase cases[] = {
        {"twice the exposure, twice the signal", [](WOX_HANDLE h) { setFloat(h, "ExposureTime", 2000); },
         [](WOX_HANDLE h) { setFloat(h, "ExposureTime", 4000); }, 12, [](double a) { return 2 * a; }, 12},
        {"6 dB of gain doubles the signal", [](WOX_HANDLE h) { setFloat(h, "ExposureTime", 2000); },
         [](WOX_HANDLE h) { setFloat(h, "Gain", 6.0206); }, 12, [](double a) { return 2 * a; }, 12},
        {"20 dB of gain: ten times", [](WOX_HANDLE h) { setFloat(h, "ExposureTime", 500); },
         [](WOX_HANDLE h) { setFloat(h, "Gain", 20); }, 9, [](double a) { return 10 * a; }, 15},
        {"the black level adds its grey values", [](WOX_HANDLE h) { setFloat(h, "ExposureTime", 5000); },
         [](WOX_HANDLE h) { setFloat(h, "BlackLevel", 16); }, 8, [](double a) { return a + 16 * 4095.0 / 255; },
         3},
        {"black stays black up to the black level", [](WOX_HANDLE h) { setFloat(h, "ExposureTime", 5000); },
         [](WOX_HANDLE h) { setFloat(h, "BlackLevel", 16); }, 0, [](double) { return 16 * 4095.0 / 255; }, 8},
        {"white saturates at full scale", [](WOX_HANDLE h) { setFloat(h, "ExposureTime", 5000); },
         [](WOX_HANDLE h) { setFloat(h, "ExposureTime", 100000); }, 15, [](double) { return 4095.0; }, 0},
        {"gamma 0.5 lifts the darks",
         [](WOX_HANDLE h) { setFloat(h, "ExposureTime", 8000); },
         [](WOX_HANDLE h) {
             ASSERT_EQ(WOX_CC_SetBoolValue(h, "GammaEnable", true), 0);
             ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "GammaSelector", "User"), 0);
             setFloat(h, "Gamma", 0.5);
         },
         4, [](double a) { return 4095 * std::sqrt(a / 4095); }, 20},
        {"an inverting lookup table", [](WOX_HANDLE h) { setFloat(h, "ExposureTime", 8000); },
         [](WOX_HANDLE h) {
             for (int i = 0; i < 1024; ++i) {
                 ASSERT_EQ(WOX_CC_SetIntValue(h, "LUTIndex", i), 0);
                 ASSERT_EQ(WOX_CC_SetIntValue(h, "LUTValue", 4095 - 4 * i), 0);
             }
             ASSERT_EQ(WOX_CC_SetBoolValue(h, "LUTEnable", true), 0);
         },
         10, [](double a) { return 4095 - a; }, 8},
    };
    for (const SensorCase& c : cases) {
        SCOPED_TRACE(c.name);
        WOX_HANDLE h = monoCamera(WOX_PIXEL_Mono12);
        ASSERT_NE(h, nullptr);
        c.a(h);
        const double a = stepMean(grab(h), c.step);
        c.b(h);
        const double b = stepMean(grab(h), c.step);
        EXPECT_NEAR(b, c.expected(a), c.tolerance) << "A " << a;
        WOX_CC_DestroyHandle(h);
        forget(h);
    }
}

TEST_F(PictureTest, wedgeRisesEvenlyWithALittleNoiseThatChangesEveryFrame)
{
    WOX_HANDLE h = monoCamera(WOX_PIXEL_Mono8);
    ASSERT_NE(h, nullptr);
    const std::vector<double> first = grab(h), second = grab(h);
    // At the default exposure the white step is bright but not saturated.
    const double white = stepMean(first, 15);
    EXPECT_GT(white, 150);
    EXPECT_LT(white, 250);
    for (unsigned step = 1; step < 16; ++step)
        EXPECT_NEAR(stepMean(first, step) - stepMean(first, step - 1), white / 15, 2) << step;
    const double noise = stepDeviation(first, 8);
    EXPECT_GT(noise, 0.3);
    EXPECT_LT(noise, 4.0);
    EXPECT_NE(first, second) << "the noise differs from frame to frame";
    EXPECT_NEAR(stepMean(first, 8), stepMean(second, 8), 0.5);
}

// The white-balance ratios scale the colours of the colour camera; at their defaults the wedge is grey.
TEST_F(PictureTest, whiteBalanceRatiosColourTheGreyWedge)
{
    WOX_HANDLE h = openModel("DV-GC2010C");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "OffsetX", 0), 0);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "OffsetY", 0), 0);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "Width", 1920), 0);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "Height", 32), 0);
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "PixelFormat", WOX_PIXEL_RGB8_Packed), 0);
    ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "TriggerMode", "On"), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    auto channels = [&](double rgb[3]) {
        std::vector<unsigned char> buffer(1920 * 32 * 3);
        GrabFrameInfo info{};
        ASSERT_EQ(WOX_CC_SetCommandValue(h, "TriggerSoftware"), 0);
        ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info,
                                            2000 * unsigned(dorvtest::waitScale())),
                  0);
        // Step 9 of 16: columns 1080 to 1200.
        rgb[0] = rgb[1] = rgb[2] = 0;
        unsigned n = 0;
        for (unsigned y = 0; y < 32; ++y)
            for (unsigned x = 1100; x < 1180; ++x, ++n)
                for (int c = 0; c < 3; ++c)
                    rgb[c] += buffer[(y * 1920 + x) * 3 + c];
        for (int c = 0; c < 3; ++c)
            rgb[c] /= n;
    };
    double grey[3];
    channels(grey);
    EXPECT_NEAR(grey[0], grey[1], grey[1] * 0.02);
    EXPECT_NEAR(grey[2], grey[1], grey[1] * 0.02);
    ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "BalanceRatioSelector", "Red"), 0);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "BalanceRatio", 2048), 0);
    double reddish[3];
    channels(reddish);
    EXPECT_NEAR(reddish[0] / reddish[1], 2048.0 / 1400.0, 0.04);
    EXPECT_NEAR(reddish[1], grey[1], 1.0);
}

namespace {

// One automatic function: how the camera is set before, the feature and its mode, and the end
// state the camera must report once it is done.
struct AutoCase {
    const char* name;
    const char* model;
    std::function<void(WOX_HANDLE)> before;
    const char* feature;
    const char* mode;
    std::function<void(WOX_HANDLE)> after;
};

int64_t balanceRatio(WOX_HANDLE h, const char* colour)
{
    EXPECT_EQ(WOX_CC_SetEnumValueByString(h, "BalanceRatioSelector", colour), 0);
    WOX_CC_INTVALUE v{};
    EXPECT_EQ(WOX_CC_GetIntValue(h, "BalanceRatio", &v), 0);
    return v.nCurValue;
}

double floatOf(WOX_HANDLE h, const char* name)
{
    WOX_CC_FLOATVALUE v{};
    EXPECT_EQ(WOX_CC_GetFloatValue(h, name, &v), 0) << name;
    return v.fCurValue;
}

void setBalance(WOX_HANDLE h, int64_t red, int64_t blue)
{
    ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "BalanceRatioSelector", "Red"), 0);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "BalanceRatio", red), 0);
    ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "BalanceRatioSelector", "Blue"), 0);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "BalanceRatio", blue), 0);
}

class AutoFunctionTest : public PictureTest, public ::testing::WithParamInterface<AutoCase>
{
};

}  // namespace

// Each automatic function converges on the scene within a second of the camera's frames and
// then settles; "Once" reports Off when it is done.
TEST_P(AutoFunctionTest, convergesWithinASecondAndSettles)
{
    const AutoCase& c = GetParam();
    WOX_HANDLE h = openModel(c.model);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "OffsetY", 0), 0);
    ASSERT_EQ(WOX_CC_SetBoolValue(h, "AcquisitionFrameRateEnable", true), 0);
    setFloat(h, "AcquisitionFrameRate", 30);
    c.before(h);
    // One frame per software trigger: frame numbers count exactly the frames the camera made
    // since the function was switched on, however slowly this test runs.
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "TriggerMode", 1), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    std::vector<unsigned char> buffer(1920 * 1200 * 3);
    GrabFrameInfo info{};
    auto next = [&] {
        EXPECT_EQ(WOX_CC_SetCommandValue(h, "TriggerSoftware"), 0);
        EXPECT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info,
                                            2000 * unsigned(dorvtest::waitScale())),
                  0);
        return uint64_t(info.nFrameNum);
    };
    const uint64_t start = next();
    ASSERT_EQ(WOX_CC_SetEnumValueByString(h, c.feature, c.mode), 0);
    const bool once = std::string(c.mode) == "Once";
    // A continuous function has settled when exposure, gain and balance stay as they are.
    auto state = [&] {
        std::vector<double> s = {floatOf(h, "ExposureTime"), floatOf(h, "Gain")};
        if (std::string(c.model) != "DV-GM1310M") {
            s.push_back(double(balanceRatio(h, "Red")));
            s.push_back(double(balanceRatio(h, "Blue")));
        }
        return s;
    };
    uint64_t done = 0;
    std::vector<double> last;
    int unchanged = 0;
    for (int n = 0; n < 300 && done == 0; ++n) {
        const uint64_t stamp = next();
        if (once) {
            WOX_CC_ENUMVALUE mode{};
            ASSERT_EQ(WOX_CC_GetEnumValue(h, c.feature, &mode), 0);
            if (mode.nCurValue == 0)
                done = stamp;
        } else {
            const std::vector<double> now = state();
            unchanged = now == last ? unchanged + 1 : 0;
            last = now;
            if (unchanged == 5)
                done = stamp;
        }
    }
    ASSERT_NE(done, 0u) << "never settled";
    // A second at 30 fps, and the five frames that show a continuous function stays put.
    EXPECT_LE(done - start, 30u + (once ? 0u : 5u)) << "within a second";
    if (!once) {
        WOX_CC_ENUMVALUE mode{};
        ASSERT_EQ(WOX_CC_GetEnumValue(h, c.feature, &mode), 0);
        EXPECT_EQ(mode.nCurValue, 2) << "a continuous function stays on";
    }
    // Fresh frames for the checks, free running again.
    ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "TriggerMode", 0), 0);
    ASSERT_EQ(WOX_CC_SetImageNodeNum(h, 2), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    c.after(h);
}

namespace {

// Mean grey value of the auto functions' first area (the top middle of the sensor) in a Mono8 frame.
double areaMean(WOX_HANDLE h)
{
    std::vector<unsigned char> buffer(1280 * 1024);
    GrabFrameInfo info{};
    EXPECT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info,
                                        2000 * unsigned(dorvtest::waitScale())),
              0);
    double sum = 0;
    unsigned n = 0;
    for (unsigned y = 0; y < 512; ++y)
        for (unsigned x = 320; x < 960; ++x, ++n)
            sum += buffer[y * 1280 + x];
    return sum / n;
}

std::vector<AutoCase> autoCases()
{
    auto dark = [](WOX_HANDLE h) { setFloat(h, "ExposureTime", 100); };
    auto grey = [](WOX_HANDLE h) {
        EXPECT_NEAR(balanceRatio(h, "Red"), 1400, 28);
        EXPECT_NEAR(balanceRatio(h, "Blue"), 1650, 33);
    };
    return {
        {"ExposureOnceFromDark", "DV-GM1310M", dark, "ExposureAuto", "Once",
         [](WOX_HANDLE h) {
             EXPECT_GT(floatOf(h, "ExposureTime"), 1000);
             EXPECT_NEAR(areaMean(h), 64, 3) << "the Brightness target";
         }},
        {"ExposureContinuousToABrighterTarget", "DV-GM1310M",
         [](WOX_HANDLE h) { ASSERT_EQ(WOX_CC_SetIntValue(h, "Brightness", 128), 0); }, "ExposureAuto", "Continuous",
         [](WOX_HANDLE h) { EXPECT_NEAR(areaMean(h), 128, 4); }},
        {"GainOnceAtAShortExposure", "DV-GM1310M", [](WOX_HANDLE h) { setFloat(h, "ExposureTime", 1000); },
         "GainAuto", "Once",
         [](WOX_HANDLE h) {
             EXPECT_GT(floatOf(h, "Gain"), 6);
             EXPECT_NEAR(areaMean(h), 64, 3);
         }},
        {"BalanceOnceFromEqualRatios", "DV-GC2010C", [](WOX_HANDLE h) { setBalance(h, 1024, 1024); },
         "BalanceWhiteAuto", "Once", grey},
        {"BalanceContinuousFromAReddishBalance", "DV-UC2010C", [](WOX_HANDLE h) { setBalance(h, 3000, 900); },
         "BalanceWhiteAuto", "Continuous", grey},
    };
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Auto, AutoFunctionTest, ::testing::ValuesIn(autoCases()),
                         [](const ::testing::TestParamInfo<AutoCase>& info) { return std::string(info.param.name); });
