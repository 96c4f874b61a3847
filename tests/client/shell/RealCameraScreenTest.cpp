// A real camera's live video as it reaches the screen: the central window under a private X
// server with Aravis's fake GigE Vision camera, in the test program's own network namespace;
// also run as a user without the raw-socket capability. The fake camera's picture is a grey
// ramp that moves from frame to frame.
#include "FakeGigeCamera.h"
#include "LiveScreenFixture.h"
#include "PrivateNetwork.h"

namespace {

class RealCameraScreenTest : public livescreentest::LiveScreenTest
{
protected:
    void SetUp() override
    {
        LiveScreenTest::SetUp();
        if (IsSkipped())
            return;
        const QString refusal = dorvtest::privateNetworkRefusal();
        if (!refusal.isEmpty())
            GTEST_SKIP() << refusal.toStdString();
        qputenv("DORV_CAMERA_BACKENDS", "aravis");
        const QString why = m_camera.start();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }

    void TearDown() override
    {
        LiveScreenTest::TearDown();
        m_camera.stop();
    }

    dorvtest::FakeGigeCamera m_camera;
};

// Most samples grey, over many levels: the ramp, not a placeholder or a flat fill.
bool showsRamp(const QImage& image, QString* why)
{
    if (image.isNull() || image.width() < 32 || image.height() < 24)
        return false;
    int total = 0, neutral = 0;
    bool bands[8] = {};
    livescreentest::forSamples(image, [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        ++total;
        if (livescreentest::isNeutral(p)) {
            ++neutral;
            bands[qGreen(p) / 32] = true;
        }
    });
    const int distinct = int(std::count(std::begin(bands), std::end(bands), true));
    *why = QStringLiteral("%1 of %2 samples grey in %3 bands").arg(neutral).arg(total).arg(distinct);
    return neutral * 10 >= total * 8 && distinct >= 5;
}

}  // namespace

TEST_F(RealCameraScreenTest, TheFakeCamerasLiveVideoReachesTheScreen)
{
    ASSERT_TRUE(buildCentralWindow());
    int id = -1;
    ASSERT_TRUE(dorvtest::waitUntil(
        [&] {
            for (const StructDeviceInfo& r : deviceTree()->GetDeviceInfoList())
                if (serialOf(r) == "GV01")
                    id = r.deviceId;
            return id >= 0;
        },
        shelltest::kEnumTimeoutMs));
    ASSERT_TRUE(startCamera(id));
    QWidget* window = videoWindow(id);
    QString why;
    QImage first;
    EXPECT_TRUE(dorvtest::waitUntil([&] { return showsRamp(first = dorvtest::grabWidgetArea(window), &why); },
                                    livescreentest::kPictureTimeoutMs))
        << why.toStdString();
    QImage later;
    EXPECT_TRUE(dorvtest::waitUntil(
        [&] {
            later = dorvtest::grabWidgetArea(window);
            return showsRamp(later, &why) && livescreentest::changed(first, later);
        },
        livescreentest::kPictureTimeoutMs))
        << "the picture on screen does not move; " << why.toStdString();
    central()->OnStopGrabbing(id);
}
