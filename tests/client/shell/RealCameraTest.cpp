// The client with a real camera beside the simulated ones: the device tree lists Aravis's
// fake GigE Vision camera, and opening it shows its live video, as a user would do it; the
// camera stopping to answer while the user edits it.
#include "CameraShellFixture.h"
#include "FakeGigeCamera.h"
#include "PrivateNetwork.h"
#include "QCameraTask.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

class RealCameraTest : public shelltest::CameraShellTest
{
protected:
    void SetUp() override
    {
        shelltest::CameraShellTest::SetUp();
        const QString refusal = dorvtest::privateNetworkRefusal();
        if (!refusal.isEmpty())
            GTEST_SKIP() << refusal.toStdString();
        // Both backends, as a user has them; one simulated camera beside the real one.
        qputenv("DORV_CAMERA_BACKENDS", "sim,aravis");
        useCameraSet("[Cameras]\nCount=1\n[Camera1]\nModel=GigEMono\nSerial=SIMMONO\n");
        // Listening before the window's first enumeration pass, which is then the process's
        // first discovery: the camera's first record must already name its adapter.
        const QString why = m_camera.start();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }

    void TearDown() override
    {
        shelltest::CameraShellTest::TearDown();
        m_camera.stop();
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

    dorvtest::FakeGigeCamera m_camera;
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
