// A streaming camera whose control channel stops answering while the user steps a feature in
// the features panel (an arrow key held in the exposure box): the client's window keeps
// painting the live picture and answering clicks, the camera goes offline as a lost camera
// does when it stays silent, and takes edits again when it answers before that.
#include "LiveScreenFixture.h"

#include "JUXCustomPushButton.h"
#include "QCameraTask.h"
#include "QFeaturesWidget.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <cstdio>

namespace {

using namespace livescreentest;

constexpr int kSteps = 30;
const char* const kFrameRateEnable[] = {"AcquisitionFrameRateEnable", "1"};
const char* const kFrameRate[] = {"AcquisitionFrameRate", "15"};

class StalledCameraScreenTest : public LiveScreenTest
{
protected:
    // The first colour camera, streaming in the main window with its features panel shown;
    // its picture moves on screen.
    ::testing::AssertionResult streamingCamera(const char* heartbeatMs = nullptr)
    {
        if (::testing::AssertionResult built = buildMainWindow(); !built)
            return built;
        m_id = colourCameras().value(0, -1);
        for (const StructDeviceInfo& r : deviceTree()->GetDeviceInfoList()) {
            if (r.deviceId == m_id)
                m_record = r;
        }
        if (m_id < 0 || m_record.deviceId != m_id)
            return ::testing::AssertionFailure() << "no colour camera";
        m_serial = serialOf(m_record);
        // Whole frames (the picture check looks for the wedge and the disc across the sensor),
        // at a modest rate.
        for (const char* const* f : {kFrameRateEnable, kFrameRate}) {
            if (WOXSIM_SetFeature(m_serial.constData(), f[0], f[1]) != 0)
                return ::testing::AssertionFailure() << "the camera refused " << f[0];
        }
        if (heartbeatMs && WOXSIM_SetFeature(m_serial.constData(), "GevHeartbeatTimeout", heartbeatMs) != 0)
            return ::testing::AssertionFailure() << "the heartbeat time was refused";
        if (::testing::AssertionResult started = startCamera(m_id); !started)
            return started;
        m_panel = qobject_cast<QFeaturesWidget*>(dock("Features")->widget());
        if (!m_panel || !dorvtest::waitUntil([&] { return m_panel->GetCameraID() == m_id; }))
            return ::testing::AssertionFailure() << "the features panel does not show the camera";
        return showsMovingPattern(videoWindow(m_id));
    }

    // The exposure stepped as a held arrow key steps it.
    ::testing::AssertionResult stepExposure()
    {
        qint64 took = 0;
        ::testing::AssertionResult stepped =
            stepFloatFeature(m_panel, QStringLiteral("ExposureTime"), 10000, 100, kSteps, kPictureTimeoutMs, &took);
        if (stepped)
            std::printf("%d steps of the exposure took %lld ms\n", kSteps, static_cast<long long>(took));
        return stepped;
    }

    // A click on the title bar's Help menu opens it (it is closed again).
    ::testing::AssertionResult menuOpens()
    {
        JUXCustomPushButton* button = nullptr;
        for (JUXCustomPushButton* b : mainWindow()->findChildren<JUXCustomPushButton*>()) {
            if (b->text() == QLatin1String("Help") && b->isVisible())
                button = b;
        }
        if (!button)
            return ::testing::AssertionFailure() << "no Help menu in the title bar";
        QTest::mouseClick(button, Qt::LeftButton);
        QMenu* menu = nullptr;
        if (!dorvtest::waitUntil(
                [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) && menu->isVisible(); },
                kPictureTimeoutMs))
            return ::testing::AssertionFailure() << "the Help menu does not open";
        menu->close();
        return ::testing::AssertionSuccess();
    }

    int m_id = -1;
    StructDeviceInfo m_record{};
    QByteArray m_serial;
    QFeaturesWidget* m_panel = nullptr;
};

TEST_F(StalledCameraScreenTest, StepsOnASilentCameraLeaveTheWindowPaintingAndAnsweringAndAnAnswerBringsEditsBack)
{
    // A heartbeat time of a minute: no verdict while the window is looked at.
    ASSERT_TRUE(streamingCamera("60000"));
    ASSERT_EQ(WOXSIM_SetControlFault(m_serial.constData(), true), 0);

    ASSERT_TRUE(stepExposure());
    // Only the first step waited for the silent camera.
    EXPECT_EQ(WOXSIM_GetControlTimeouts(m_serial.constData()), 1u);
    EXPECT_TRUE(showsMovingPattern(videoWindow(m_id)));
    EXPECT_TRUE(menuOpens());
    EXPECT_TRUE(showsMovingPattern(videoWindow(m_id)));
    QCameraTask* task = taskOf(m_id);
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->IsConnected());

    // The camera answers again: an edit goes through, and nothing waits any more.
    ASSERT_EQ(WOXSIM_SetControlFault(m_serial.constData(), false), 0);
    EXPECT_TRUE(SetFeatureValue(m_panel, QStringLiteral("Float"), QStringLiteral("ExposureTime"), QVariant(15000.0)));
    EXPECT_EQ(WOXSIM_GetControlTimeouts(m_serial.constData()), 1u);
    EXPECT_TRUE(task->IsConnected());
    EXPECT_TRUE(showsMovingPattern(videoWindow(m_id)));
}

TEST_F(StalledCameraScreenTest, ACameraThatStaysSilentGoesOfflineAndTheWindowAnswers)
{
    ASSERT_TRUE(streamingCamera());
    const QString name = nameOf(m_id);
    ASSERT_EQ(WOXSIM_SetControlFault(m_serial.constData(), true), 0);

    ASSERT_TRUE(stepExposure());
    EXPECT_EQ(WOXSIM_GetControlTimeouts(m_serial.constData()), 1u);
    // Silent on: shown offline as a lost camera is, its widgets gone.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return QCameraTaskList::GetInstance()->GetCamera(m_id) == nullptr; },
                                    kPictureTimeoutMs));
    EXPECT_NE(logLine(QStringLiteral("\"%1\" is offline.").arg(name)), nullptr);
    EXPECT_EQ(deviceTree()->FindCameraItem(m_id), nullptr);
    EXPECT_FALSE(hasRenderCell(m_id));
    EXPECT_TRUE(menuOpens());

    // Answering again, it is found again and opens.
    ASSERT_EQ(WOXSIM_SetControlFault(m_serial.constData(), false), 0);
    deviceTree()->OnBtnRefresh();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return deviceTree()->FindCameraItem(m_id) != nullptr; },
                                    shelltest::kEnumTimeoutMs));
    EXPECT_TRUE(central()->OnOpenCamera(m_id, true));
}

}  // namespace
