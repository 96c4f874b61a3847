// The client with a real camera beside the simulated ones: the device tree lists Aravis's
// fake GigE Vision camera, and opening it shows its live video, as a user would do it; the
// camera stopping to answer while the user edits it; a camera (the tests' own GVCP camera)
// whose commands hang while it answers its liveness checks, edited meanwhile.
#include "CameraShellFixture.h"
#include "FakeGigeCamera.h"
#include "GvcpTestCamera.h"
#include "PrivateNetwork.h"
#include "QCameraTask.h"

#include <QElapsedTimer>

#include <cstdio>
#include <memory>

namespace {

// Both backends, as a user has them; one simulated camera beside the real one.
class RealCameraShellTest : public shelltest::CameraShellTest
{
protected:
    void SetUp() override
    {
        shelltest::CameraShellTest::SetUp();
        const QString refusal = dorvtest::privateNetworkRefusal();
        if (!refusal.isEmpty())
            GTEST_SKIP() << refusal.toStdString();
        qputenv("DORV_CAMERA_BACKENDS", "sim,aravis");
        useCameraSet("[Cameras]\nCount=1\n[Camera1]\nModel=GigEMono\nSerial=SIMMONO\n");
    }

    // The record of the camera with this serial number in the device tree; deviceId -1 when none.
    StructDeviceInfo listed(const QByteArray& serial) const
    {
        if (QDevListWidget* tree = deviceTree()) {
            for (const StructDeviceInfo& r : tree->GetDeviceInfoList()) {
                if (serialOf(r) == serial)
                    return r;
            }
        }
        StructDeviceInfo none;
        none.deviceId = -1;
        return none;
    }
};

class RealCameraTest : public RealCameraShellTest
{
protected:
    void SetUp() override
    {
        RealCameraShellTest::SetUp();
        if (IsSkipped())
            return;
        // Listening before the window's first enumeration pass, which is then the process's
        // first discovery: the camera's first record must already name its adapter.
        const QString why = m_camera.start();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }

    void TearDown() override
    {
        RealCameraShellTest::TearDown();
        m_camera.stop();
    }

    dorvtest::FakeGigeCamera m_camera;
};

class HungCommandsTest : public RealCameraShellTest
{
protected:
    void SetUp() override
    {
        RealCameraShellTest::SetUp();
        if (IsSkipped())
            return;
        m_camera = std::make_unique<GvcpTestCamera>();
        ASSERT_TRUE(m_camera->running()) << "the GVCP port is taken";
    }

    void TearDown() override
    {
        RealCameraShellTest::TearDown();
        m_camera.reset();
    }

    std::unique_ptr<GvcpTestCamera> m_camera;
};

}  // namespace

TEST_F(RealCameraTest, TheDeviceTreeListsTheFakeCameraAndOpeningItShowsLiveVideo)
{
    ASSERT_TRUE(buildMainWindow());
    // The first enumeration pass finds it beside the simulated camera, under the adapter it
    // answered on and free to open.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return listed("GV01").deviceId >= 0; }, shelltest::kEnumTimeoutMs));
    const StructDeviceInfo fake = listed("GV01");
    EXPECT_GE(listed("SIMMONO").deviceId, 0);
    EXPECT_EQ(fake.transportLayer, quint32(TransportGigE));
    EXPECT_EQ(fake.deviceState, quint32(DeviceState::CameraFree));
    EXPECT_TRUE(nameOf(fake.deviceId).contains(QStringLiteral("Fake"))) << nameOf(fake.deviceId).toStdString();
    EXPECT_EQ(fake.netInfo.adapterIp, 0x7F000001u) << "under the adapter it answered on";

    ASSERT_TRUE(selectCamera(fake.deviceId));
    ASSERT_TRUE(openThroughWindow(fake.deviceId, true));
    QCameraTask* task = taskOf(fake.deviceId);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(cameraInFirstCell(), fake.deviceId);
    // Frames arrive from the camera and are drawn into its cell.
    EXPECT_TRUE(dorvtest::waitUntil([&] { return task->GetFrameCount() >= 20; }, 20000));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return task->GetActualRenderRate() > 0.0f; }, 20000));
    EXPECT_NE(logLine(nameOf(fake.deviceId) + QStringLiteral(" is connected")), nullptr);

    central()->OnStopGrabbing(fake.deviceId);
    EXPECT_FALSE(task->IsGrabbing());
}

// A real camera that stops answering while the user steps its exposure in the features panel
// (an arrow key held in the box): the steps cost the window one control time-out, not one
// each, and the camera goes offline as a lost camera does; answering again, it is found again.
TEST_F(RealCameraTest, ExposureStepsOnACameraThatStopsAnsweringCostOneTimeOutAndTheCameraGoesOffline)
{
    ASSERT_TRUE(buildMainWindow());
    ASSERT_TRUE(dorvtest::waitUntil([&] { return listed("GV01").deviceId >= 0; }, shelltest::kEnumTimeoutMs));
    const int id = listed("GV01").deviceId;
    const QString name = nameOf(id);
    ASSERT_TRUE(selectCamera(id));
    ASSERT_TRUE(openThroughWindow(id, true));
    QCameraTask* task = taskOf(id);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task->GetFrameCount() >= 5; }, 20000));
    auto* panel = qobject_cast<QFeaturesWidget*>(dock("Features")->widget());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return panel->GetCameraID() == id; }));

    m_camera.hang();
    QElapsedTimer hung;
    hung.start();
    constexpr int kSteps = 30;
    qint64 took = 0;
    ASSERT_TRUE(stepFloatFeature(panel, QStringLiteral("ExposureTimeAbs"), 10000, 100, kSteps, 60000, &took));
    std::printf("%d exposure steps on the silent camera took %lld ms\n", kSteps, static_cast<long long>(took));

    // Silent on: offline, its widgets gone.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return QCameraTaskList::GetInstance()->GetCamera(id) == nullptr; }, 30000));
    std::printf("shown offline %lld ms after the first step\n", static_cast<long long>(hung.elapsed()));
    EXPECT_NE(logLine(QStringLiteral("\"%1\" is offline.").arg(name)), nullptr);
    EXPECT_EQ(deviceTree()->FindCameraItem(id), nullptr);

    // Answering again, it is found again and opens.
    m_camera.resume();
    ASSERT_TRUE(dorvtest::waitUntil(
        [&] {
            deviceTree()->OnBtnRefresh();
            return dorvtest::waitUntil([&] { return listed("GV01").deviceId >= 0; }, 3000);
        },
        shelltest::kEnumTimeoutMs));
    EXPECT_TRUE(central()->OnOpenCamera(listed("GV01").deviceId, true));
}

// A camera whose command handling hangs while its network stack goes on answering the liveness
// checks is not lost: it stays open in the window. The user goes on editing its width in the
// features panel, on the window's thread, and the panel goes on reading it: the first edit
// waits out the control time-out, and no call after it reaches the camera (so none waits for
// it) for as long as the camera only answers its checks. Serving its commands again, it takes
// the user's edits again.
TEST_F(HungCommandsTest, EditsOfACameraWhoseCommandsHangWhileItAnswersItsChecksReachItOnceAndItStaysOpen)
{
    ASSERT_TRUE(buildMainWindow());
    ASSERT_TRUE(dorvtest::waitUntil([&] { return listed("TST0001").deviceId >= 0; }, shelltest::kEnumTimeoutMs));
    const int id = listed("TST0001").deviceId;
    ASSERT_TRUE(selectCamera(id));
    ASSERT_TRUE(openThroughWindow(id));
    auto* panel = qobject_cast<QFeaturesWidget*>(dock("Features")->widget());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return panel->GetCameraID() == id; }));
    // The width as the user types it, handled on the window's thread.
    int edits = 0;
    const auto edit = [&](qint64 width) {
        // Shared with the queued edit, which outlives this call when the wait gives up.
        const auto handled = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            panel,
            [panel, width, handled] {
                SetFeatureValue(panel, QStringLiteral("Integer"), QStringLiteral("Width"), QVariant(width));
                *handled = true;
            },
            Qt::QueuedConnection);
        ++edits;
        return dorvtest::waitUntil([&] { return *handled; }, 60000);
    };
    ASSERT_TRUE(edit(320));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(0x20100) == 320; }));

    m_camera->hang(true);
    ASSERT_TRUE(edit(336));
    const size_t reached = m_camera->unansweredCalls();
    EXPECT_GT(reached, 0u) << "the first edit did not go to the camera";
    // Edit after edit while the camera answers its checks and is asked again and again
    // whether it serves calls.
    ASSERT_TRUE(dorvtest::waitUntil(
        [&] { return !edit(320 + 16 * (edits % 4)) || m_camera->unansweredVersionReads() >= 2; }, 30000));
    std::printf("%d edits while the camera answered only its checks\n", edits);
    EXPECT_EQ(m_camera->unansweredCalls(), reached) << "calls after the first edit went to the hung camera";
    EXPECT_NE(QCameraTaskList::GetInstance()->GetCamera(id), nullptr) << "the camera was taken for lost";

    m_camera->resume();
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        return edit(400) && m_camera->registerValue(0x20100) == 400;
    }, 30000));
    EXPECT_NE(QCameraTaskList::GetInstance()->GetCamera(id), nullptr);
}
