// A simulated camera that stops answering on its control channel: the first call waits out
// the time-out, the calls after it fail at once while the camera's stream goes on, and the
// camera is lost when it stays silent, or takes calls again when it answers first.
#include "SimFixture.h"

#include <QDate>
#include <QFile>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr char kCamera[] = "DV-GC2010C";

std::atomic<int> g_losses{0};

void countLoss(unsigned int type, void*)
{
    g_losses += type == WOX_EXCEPTION_DEV_DISCONNECT;
}

class SilentControlChannelTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        m_logFolder = homePath() + "/DORV/SdkLog";
        ASSERT_EQ(WOX_CC_SetSDKLogPath(m_logFolder.toLocal8Bit().constData()), 0);
        g_losses = 0;
        m_serial = serialOf(deviceOfModel(kCamera));
    }

    QByteArray sdkLogText() const
    {
        return dorvtest::sdkLogText(m_logFolder);
    }

    // The camera open and streaming small frames, its losses counted.
    WOX_HANDLE openStreaming()
    {
        for (const auto& f : {std::make_pair("Width", "320"), std::make_pair("Height", "240")})
            EXPECT_EQ(WOXSIM_SetFeature(m_serial.c_str(), f.first, f.second), 0);
        WOX_HANDLE h = openModel(kCamera);
        if (h == nullptr)
            return nullptr;
        EXPECT_EQ(WOX_CC_RegisterExceptionCallBack(h, countLoss, nullptr), 0);
        EXPECT_EQ(WOX_CC_StartGrabbing(h), 0);
        return h;
    }

    static bool frameArrives(WOX_HANDLE h)
    {
        std::vector<unsigned char> buffer(320 * 240 * 4);
        GrabFrameInfo info{};
        return WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info,
                                         unsigned(5000 * dorvtest::waitScale())) == 0;
    }

    QString m_logFolder;
    std::string m_serial;
};

TEST_F(SilentControlChannelTest, TheFirstCallTimesOutTheNextFailAtOnceAndTheSilentCameraIsLost)
{
    WOX_HANDLE h = openStreaming();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WOXSIM_SetControlFault(m_serial.c_str(), true), 0);

    WOX_CC_FLOATVALUE exposure{};
    EXPECT_EQ(unsigned(WOX_CC_GetFloatValue(h, "ExposureTime", &exposure)), WOX_E_GC_TIMEOUT);
    EXPECT_EQ(WOXSIM_GetControlTimeouts(m_serial.c_str()), 1u);
    EXPECT_TRUE(sdkLogText().contains("does not answer on its control channel")) << sdkLogText().toStdString();

    // A client stepping the exposure: none of the steps waits. The verdict may come meanwhile
    // on a slow machine: the steps then fail as those of a lost camera do.
    for (int step = 0; step < 30; ++step) {
        const unsigned status = unsigned(WOX_CC_SetFloatValue(h, "ExposureTime", float(10000 + 100 * step)));
        EXPECT_TRUE(status == WOX_E_GC_TIMEOUT || (status == WOX_E_PRECONDITION && g_losses > 0))
            << "step " << step << ": " << std::hex << status;
    }
    EXPECT_EQ(WOXSIM_GetControlTimeouts(m_serial.c_str()), 1u) << "a call after the time-out waited";

    // Silent on: lost, and gone from the list.
    ASSERT_TRUE(dorvtest::waitUntil([] { return g_losses > 0; }, 20000)) << sdkLogText().toStdString();
    EXPECT_TRUE(sdkLogText().contains("stopped answering on its control channel: lost"));
    EXPECT_EQ(unsigned(WOX_CC_GetFloatValue(h, "ExposureTime", &exposure)), WOX_E_PRECONDITION);
    EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
    EXPECT_EQ(WOX_CC_CloseDevice(h), 0);
    const auto listed = [&] {
        for (const CameraDeviceInfo& d : devices())
            if (serialOf(d) == m_serial)
                return true;
        return false;
    };
    EXPECT_FALSE(listed());

    // Answering again, it is found again and opens anew.
    ASSERT_EQ(WOXSIM_SetControlFault(m_serial.c_str(), false), 0);
    EXPECT_TRUE(listed());
    EXPECT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0), 0);
    EXPECT_EQ(WOX_CC_GetFloatValue(h, "ExposureTime", &exposure), 0);
}

TEST_F(SilentControlChannelTest, ACameraThatAnswersBeforeItsVerdictTakesCallsAgainAndItsStreamNeverStopped)
{
    // A heartbeat time of a minute: the verdict is far off.
    ASSERT_EQ(WOXSIM_SetFeature(m_serial.c_str(), "GevHeartbeatTimeout", "60000"), 0);
    WOX_HANDLE h = openStreaming();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WOXSIM_SetControlFault(m_serial.c_str(), true), 0);

    WOX_CC_FLOATVALUE exposure{};
    EXPECT_EQ(unsigned(WOX_CC_SetFloatValue(h, "ExposureTime", 12000.0f)), WOX_E_GC_TIMEOUT);
    EXPECT_EQ(unsigned(WOX_CC_GetFloatValue(h, "ExposureTime", &exposure)), WOX_E_GC_TIMEOUT);
    EXPECT_EQ(WOXSIM_GetControlTimeouts(m_serial.c_str()), 1u);
    // Only the control channel is silent: frames keep coming.
    EXPECT_TRUE(frameArrives(h));
    EXPECT_TRUE(frameArrives(h));

    ASSERT_EQ(WOXSIM_SetControlFault(m_serial.c_str(), false), 0);
    EXPECT_TRUE(sdkLogText().contains("answers on its control channel again")) << sdkLogText().toStdString();
    EXPECT_EQ(WOX_CC_SetFloatValue(h, "ExposureTime", 12000.0f), 0);
    EXPECT_EQ(WOX_CC_GetFloatValue(h, "ExposureTime", &exposure), 0);
    EXPECT_FLOAT_EQ(exposure.fCurValue, 12000.0f);
    EXPECT_TRUE(frameArrives(h));
    EXPECT_EQ(g_losses, 0);
    EXPECT_EQ(WOX_CC_IsDriverWorking(h), 1);
}

TEST_F(SilentControlChannelTest, CallsMadeWhileTheFirstWaitsEndWithItAndNoneWaitsAfterIt)
{
    ASSERT_EQ(WOXSIM_SetFeature(m_serial.c_str(), "GevHeartbeatTimeout", "60000"), 0);
    WOX_HANDLE h = openStreaming();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WOXSIM_SetControlFault(m_serial.c_str(), true), 0);
    // Four threads at once, as a client's panels and status bar read at once.
    std::vector<std::thread> callers;
    std::atomic<int> timedOut{0};
    for (int i = 0; i < 4; ++i) {
        callers.emplace_back([&] {
            WOX_CC_FLOATVALUE value{};
            timedOut += unsigned(WOX_CC_GetFloatValue(h, "ExposureTime", &value)) == WOX_E_GC_TIMEOUT;
        });
    }
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(timedOut.load(), 4);
    EXPECT_GE(WOXSIM_GetControlTimeouts(m_serial.c_str()), 1u);
    EXPECT_LE(WOXSIM_GetControlTimeouts(m_serial.c_str()), 4u);
    const unsigned waited = WOXSIM_GetControlTimeouts(m_serial.c_str());
    WOX_CC_FLOATVALUE value{};
    EXPECT_EQ(unsigned(WOX_CC_GetFloatValue(h, "ExposureTime", &value)), WOX_E_GC_TIMEOUT);
    EXPECT_EQ(WOXSIM_GetControlTimeouts(m_serial.c_str()), waited);
    EXPECT_EQ(g_losses, 0);
}

}  // namespace
