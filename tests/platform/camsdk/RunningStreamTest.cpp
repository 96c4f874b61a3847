// Feature writes made while a camera streams take effect in the running stream, as on a
// real camera: nothing waits for a stop and a start.
#include "SimFixture.h"

namespace {

uint64_t stampOf(const GrabFrameInfo& info)
{
    return uint64_t(info.nDevTimeStampHigh) << 32 | info.nDevTimeStampLow;
}

class RunningStreamTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        useCameraSet(everyModelSet());
        m_handle = openModel("DV-GM1310M");
        ASSERT_NE(m_handle, nullptr);
        ASSERT_EQ(WOX_CC_SetIntValue(m_handle, "OffsetX", 0), 0);
        ASSERT_EQ(WOX_CC_SetIntValue(m_handle, "OffsetY", 0), 0);
        ASSERT_EQ(WOX_CC_SetIntValue(m_handle, "Width", 320), 0);
        ASSERT_EQ(WOX_CC_SetIntValue(m_handle, "Height", 240), 0);
        ASSERT_EQ(WOX_CC_SetFloatValue(m_handle, "ExposureTime", 1000.0f), 0);
        m_buffer.resize(1280 * 1024 * 2);
    }

    void setRate(float fps)
    {
        ASSERT_EQ(WOX_CC_SetBoolValue(m_handle, "AcquisitionFrameRateEnable", true), 0);
        ASSERT_EQ(WOX_CC_SetFloatValue(m_handle, "AcquisitionFrameRate", fps), 0);
    }

    int grab(GrabFrameInfo& info, unsigned timeoutMs)
    {
        return WOX_CC_GetOneFrameTimeout(m_handle, m_buffer.data(), unsigned(m_buffer.size()), &info,
                                         timeoutMs * unsigned(dorvtest::waitScale()));
    }

    // The camera's clock now, through its time-stamp latch.
    uint64_t cameraNow()
    {
        EXPECT_EQ(WOX_CC_SetCommandValue(m_handle, "GevTimestampControlLatch"), 0);
        WOX_CC_INTVALUE_EX value{};
        EXPECT_EQ(WOX_CC_GetIntValueEx(m_handle, "GevTimestampValue", &value), 0);
        return uint64_t(value.nCurValue);
    }

    WOX_HANDLE m_handle = nullptr;
    std::vector<unsigned char> m_buffer;
};

}  // namespace

// The stream thread waiting for a trigger is woken by the switch: it must not wait for a
// trigger that will never come.
TEST_F(RunningStreamTest, triggerModeOffWhileGrabbingGivesFramesWithinTwoFramePeriods)
{
    setRate(20.0f);  // a frame period of 50 ms
    ASSERT_EQ(WOX_CC_SetEnumValueByString(m_handle, "TriggerMode", "On"), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(m_handle), 0);
    GrabFrameInfo info{};
    ASSERT_EQ(unsigned(grab(info, 100)), WOX_E_NODATA) << "waiting for a trigger";

    // The switch takes effect somewhere within the write, which a loaded machine may stretch:
    // the camera's time as the write returns is the latest it can have been.
    ASSERT_EQ(WOX_CC_SetEnumValueByString(m_handle, "TriggerMode", "Off"), 0);
    const uint64_t switched = cameraNow();
    ASSERT_EQ(grab(info, 2000), 0) << "frames flow again";
    EXPECT_LE(stampOf(info), switched + 2 * 50000000ull) << "first frame within two frame periods";
    const uint64_t first = stampOf(info);
    ASSERT_EQ(grab(info, 2000), 0);
    EXPECT_NEAR(double(stampOf(info) - first), 50e6, 1e6) << "then at the frame rate";
}

// Writes that change what the stream thread waits for, each made while it waits.
TEST_F(RunningStreamTest, triggerWritesTakeEffectWhileGrabbing)
{
    const std::string serial = serialOf(deviceOfModel("DV-GM1310M"));
    GrabFrameInfo info{};

    // Free running slowly; trigger mode goes on, and a software trigger right after it counts.
    setRate(0.5f);
    ASSERT_EQ(WOX_CC_StartGrabbing(m_handle), 0);
    ASSERT_EQ(grab(info, 1000), 0);
    ASSERT_EQ(WOX_CC_SetEnumValueByString(m_handle, "TriggerMode", "On"), 0);
    ASSERT_EQ(WOX_CC_SetCommandValue(m_handle, "TriggerSoftware"), 0);
    ASSERT_EQ(grab(info, 1000), 0) << "the software trigger given at once is not lost";
    EXPECT_EQ(info.nFrameNum, 2u);

    // The trigger source moves from software to Line1, then to Line2.
    ASSERT_EQ(WOX_CC_SetEnumValueByString(m_handle, "TriggerSource", "Line1"), 0);
    ASSERT_EQ(WOXSIM_PulseLine(serial.c_str(), 1), 0);
    ASSERT_EQ(grab(info, 1000), 0) << "a pulse on Line1";
    ASSERT_EQ(WOX_CC_SetEnumValueByString(m_handle, "TriggerSource", "Line2"), 0);
    ASSERT_EQ(WOXSIM_PulseLine(serial.c_str(), 1), 0);
    EXPECT_EQ(unsigned(grab(info, 50)), WOX_E_NODATA) << "Line1 no longer triggers";
    ASSERT_EQ(WOXSIM_PulseLine(serial.c_str(), 2), 0);
    ASSERT_EQ(grab(info, 1000), 0) << "a pulse on Line2";
    EXPECT_EQ(info.nFrameNum, 4u);

    // A faster frame rate applies to the next frame, not after the old, long period.
    ASSERT_EQ(WOX_CC_SetEnumValueByString(m_handle, "TriggerMode", "Off"), 0);
    ASSERT_EQ(grab(info, 1000), 0);
    const uint64_t slow = stampOf(info);
    setRate(25.0f);
    ASSERT_EQ(grab(info, 1000), 0);
    EXPECT_LT(stampOf(info) - slow, 1000000000ull) << "not after the 2 s period of 0.5 fps";
    ASSERT_EQ(WOX_CC_StopGrabbing(m_handle), 0);
}

// Without the transport-layer lock, the region and the pixel format may change while grabbing:
// the next frames have the new size and format.
TEST_F(RunningStreamTest, regionAndPixelFormatChangeTheNextFrames)
{
    setRate(50.0f);
    ASSERT_EQ(WOX_CC_StartGrabbing(m_handle), 0);
    GrabFrameInfo info{};
    ASSERT_EQ(grab(info, 1000), 0);
    ASSERT_EQ(info.nWidth, 320);
    ASSERT_EQ(WOX_CC_SetIntValue(m_handle, "Width", 160), 0);
    ASSERT_EQ(WOX_CC_SetIntValue(m_handle, "Height", 100), 0);
    ASSERT_EQ(WOX_CC_SetEnumValue(m_handle, "PixelFormat", WOX_PIXEL_Mono12), 0);
    // Frames made before (and between) the writes may still wait in the handle's queue; frames
    // with all three changes follow.
    bool changed = false;
    for (int n = 0; n < 32 && !changed; ++n) {
        ASSERT_EQ(grab(info, 1000), 0);
        changed = info.enPixelType == WOX_PIXEL_Mono12;
    }
    ASSERT_TRUE(changed);
    EXPECT_EQ(info.nWidth, 160);
    EXPECT_EQ(info.nHeight, 100);
    EXPECT_EQ(info.enPixelType, WOX_PIXEL_Mono12);
    EXPECT_EQ(info.nFrameLen, 160u * 100u * 2u);

    // With the parameters locked, as the client locks them while grabbing, the size stays.
    ASSERT_EQ(WOX_CC_SetIntValue(m_handle, "TLParamsLocked", 1), 0);
    EXPECT_NE(WOX_CC_SetIntValue(m_handle, "Width", 320), 0);
}
