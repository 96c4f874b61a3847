// A camera that disappears and a camera that loses too many packets: the SDK thread only
// hands the loss over, the GUI thread takes the camera's widgets down; the packet-loss
// prompt is shown once at a time.
#include "CameraShellFixture.h"

#include "ActionId.h"

#include <thread>

namespace {

using shelltest::CameraShellTest;

class CameraLossTest : public CameraShellTest
{
};

TEST_F(CameraLossTest, PulledCableClosesTheCameraWidgetsOnTheGuiThread)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_GE(gige.deviceId, 0);
    const int id = gige.deviceId;
    const QString name = nameOf(id);
    ASSERT_TRUE(selectCamera(id));
    ASSERT_TRUE(openThroughWindow(id, true));
    ASSERT_EQ(cameraInFirstCell(), id);
    ASSERT_GE(statusTable()->RowOf(id), 0);
    // Lost while shown full screen with the cross on.
    central()->OnToolBarBtnClicked(ActionId::CrossLines);
    auto* line = central()->findChild<QWidget*>(QStringLiteral("ZELHorCrossLine"));
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->isVisible());
    grid()->SwitchFullScreen(grid()->GetCurrentRenderWidget());
    ASSERT_TRUE(grid()->IsFullScreen());

    ASSERT_EQ(WOXSIM_PullCable(serialOf(gige).constData()), 0);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return QCameraTaskList::GetInstance()->GetCamera(id) == nullptr; }));

    const shelltest::LogLine* offline = logLine(QStringLiteral("\"%1\" is offline.").arg(name));
    ASSERT_NE(offline, nullptr);
    EXPECT_EQ(offline->level, 1);
    EXPECT_TRUE(traces.contains(QStringLiteral("Device is offline. [CameraID:%1]").arg(id)));
    EXPECT_EQ(deviceTree()->FindCameraItem(id), nullptr);
    EXPECT_EQ(ZELEventLogWidget::FindInstance(id), nullptr);
    EXPECT_EQ(statusTable()->RowOf(id), -1);
    EXPECT_EQ(cameraInFirstCell(), -1);
    EXPECT_FALSE(hasRenderCell(id));
    EXPECT_FALSE(COMMONINTERFACE::hasFeatureTreeWidget(id));
    auto* shown = qobject_cast<QFeaturesWidget*>(dock("Features")->widget());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetCameraID(), -1);
    EXPECT_FALSE(toolBar()->Button(ActionId::StartAll)->isEnabled());
    EXPECT_FALSE(grid()->IsFullScreen());
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(toolBar()->Button(ActionId::CrossLines)->toolTip(), QStringLiteral("Show Cross Line"));

    // The cable back: the camera is found again and opens as a new one.
    ASSERT_EQ(WOXSIM_PlugCable(serialOf(gige).constData()), 0);
    deviceTree()->OnBtnRefresh();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return deviceTree()->FindCameraItem(id) != nullptr; }, shelltest::kEnumTimeoutMs));
    EXPECT_TRUE(central()->OnOpenCamera(id, true));
}

TEST_F(CameraLossTest, LossCallbackOnlyHandsTheCameraToTheGuiThread)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo usb = firstDevice(TransportUSB3);
    ASSERT_GE(usb.deviceId, 0);
    const int id = usb.deviceId;
    ASSERT_TRUE(openThroughWindow(id, true));

    // Without a window to tell nothing happens.
    std::thread([id] { QZelCentralWindow::OnCameraException(nullptr, id); }).join();
    std::thread([this, id] { QZelCentralWindow::OnCameraException(central(), id); }).join();
    // Nothing was taken down on the calling thread.
    EXPECT_NE(QCameraTaskList::GetInstance()->GetCamera(id), nullptr);
    EXPECT_NE(ZELEventLogWidget::FindInstance(id), nullptr);

    ASSERT_TRUE(dorvtest::waitUntil([&] { return QCameraTaskList::GetInstance()->GetCamera(id) == nullptr; }));
    EXPECT_EQ(statusTable()->RowOf(id), -1);
    EXPECT_FALSE(hasRenderCell(id));
}

TEST_F(CameraLossTest, ClosedCameraNoLongerReportsItsLoss)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    const int id = gige.deviceId;
    const QString name = nameOf(id);
    ASSERT_TRUE(openThroughWindow(id, true));
    central()->OnCloseCamera(id);
    logLines.clear();

    ASSERT_EQ(WOXSIM_PullCable(serialOf(gige).constData()), 0);
    QCoreApplication::processEvents();
    // A queued report of an already closed camera finds nothing to do.
    central()->OnCameraDisconnect(id);
    EXPECT_EQ(logLine(QStringLiteral("\"%1\" is offline.").arg(name)), nullptr);
}

TEST_F(CameraLossTest, CameraStillOpenWhenTheWindowGoesReportsItsLossToNobody)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    const int id = gige.deviceId;
    ASSERT_TRUE(openThroughWindow(id, true));
    central()->OnStartGrabbing(id);
    QCameraTask* task = QCameraTaskList::GetInstance()->GetCamera(id)->GetCameraTask();
    ASSERT_TRUE(task->IsGrabbing());
    // The window goes without its close event; the camera stays open and grabbing.
    destroyWindows();
    ASSERT_TRUE(task->IsGrabbing());

    // The engine stops the camera's threads, then reports the loss: never to the freed window
    // (AddressSanitizer would report it). Clearing the callback waits for a report in flight.
    ASSERT_EQ(WOXSIM_PullCable(serialOf(gige).constData()), 0);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return task->IsDeviceLost(); }));
    task->SetDeviceLostCallBack(nullptr, nullptr);
    QCoreApplication::processEvents();
}

TEST_F(CameraLossTest, PacketLossPromptIsShownOnceAtATime)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    const int id = gige.deviceId;
    ASSERT_TRUE(selectCamera(id));
    ASSERT_TRUE(openThroughWindow(id, true));
    auto* cell = qobject_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(id));
    ASSERT_NE(cell, nullptr);
    responder->clear();

    // The box is answered on the next turn of the event loop: the second report meets it open.
    emit cell->SigLostPacketSerious();
    emit cell->SigLostPacketSerious();
    ASSERT_EQ(responder->count(), 1);
    const JUXCustomBoxRecord prompt = responder->last();
    EXPECT_EQ(prompt.kind, JUXCustomBoxRecord::Custom);
    EXPECT_EQ(prompt.text, QStringLiteral("Too many packet losses. Please adjust the bandwidth. "));
    EXPECT_EQ(prompt.title, QStringLiteral("Prompt"));
    EXPECT_EQ(prompt.buttons, (QStringList{QStringLiteral("Ignore"), QStringLiteral("Adjust")}));

    // "Ignore" (the default answer) dismisses the prompt; acquisition goes on.
    QCoreApplication::processEvents();
    EXPECT_TRUE(taskOf(id)->IsGrabbing());
    emit cell->SigLostPacketSerious();
    EXPECT_EQ(responder->count(), 2);
    QCoreApplication::processEvents();

    // "Adjust" stops the current camera and opens the options to let the bandwidth be changed.
    responder->setReply(1);
    emit cell->SigLostPacketSerious();
    EXPECT_EQ(responder->count(), 3);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !taskOf(id)->IsGrabbing(); }));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return responder->count() == 4; }));
    EXPECT_EQ(responder->last().className, QStringLiteral("QOptionsWidget"));

    // A box closed without a click keeps later prompts away until the camera opens again.
    responder->setReply(-1);
    central()->OnStartGrabbing(id);
    emit cell->SigLostPacketSerious();
    QCoreApplication::processEvents();
    emit cell->SigLostPacketSerious();
    EXPECT_EQ(responder->count(), 5);

    responder->setReply(0);
    central()->OnCloseCamera(id);
    ASSERT_TRUE(openThroughWindow(id, true));
    cell = qobject_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(id));
    ASSERT_NE(cell, nullptr);
    const int before = responder->count();
    emit cell->SigLostPacketSerious();
    EXPECT_EQ(responder->count(), before + 1);
    QCoreApplication::processEvents();
}

}  // namespace
