// Camera operations of the central window against the simulated cameras: open and close with
// every widget that follows, refused and failing opens, multicast roles, the checks after a
// GigE open, acquisition from the device tree and from the action ids, batch operations.
#include "CameraShellFixture.h"

#include "ActionId.h"
#include "DeviceRecordValues.h"

#include <QAction>
#include <QSignalSpy>

namespace {

using shelltest::CameraShellTest;

// Declares no members of its own, so the helpers called unqualified in the tests come from the
// fixture header. The subclass gives these tests their own suite name in GoogleTest's output and
// filters.
class CameraOperationsTest : public CameraShellTest
{
};

TEST_F(CameraOperationsTest, OpenAndCloseFromTheDeviceTreeBuildAndTearDownTheCameraWidgets)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_GE(gige.deviceId, 0);
    const int id = gige.deviceId;
    const QString name = nameOf(id);
    ASSERT_FALSE(name.isEmpty());
    ASSERT_TRUE(selectCamera(id));
    // Created before the open because a QSignalSpy records only the signals emitted after its
    // construction.
    QSignalSpy menus(central(), &QZelCentralWindow::SigUpdateMenuBarActions);

    // The test emits the tree's signals instead of calling the window's slots, so the connection
    // between the two is tested as well. No event loop runs before the expectations, so the open
    // has to be complete when the emit returns.
    emit deviceTree()->SigOnOpenCamera(id);

    QCameraTask* task = taskOf(id);
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->IsConnected());
    // An ASSERT and not an EXPECT, because the next two lines dereference the result. The same
    // split holds throughout: ASSERT where going on would crash or mean nothing, EXPECT elsewhere.
    ASSERT_NE(logLine(name + QStringLiteral(" is connected")), nullptr);
    EXPECT_EQ(logLine(name + QStringLiteral(" is connected"))->level, 0);
    EXPECT_EQ(logLine(name + QStringLiteral(" is connected"))->source, name);
    EXPECT_TRUE(traces.contains(QStringLiteral("ConnectCamera succeed. [CameraID:%1]").arg(id)));
    // Asks for at least one emission with exactly these two arguments, so further emissions for
    // other menus or cameras do not break the test.
    EXPECT_TRUE(menus.contains(QVariantList{5, id}));
    EXPECT_EQ(cameraInFirstCell(), id);
    EXPECT_GE(statusTable()->RowOf(id), 0);
    EXPECT_NE(ZELEventLogWidget::FindInstance(id), nullptr);
    EXPECT_TRUE(toolBar()->IsConnectState());
    auto* panel = qobject_cast<QFeaturesWidget*>(dock("Features")->widget());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetCameraID(), id);
    // A GigE open is followed by the driver check.
    EXPECT_NE(logLine(QStringLiteral("The GEV driver is enabled.")), nullptr);

    emit deviceTree()->SigOnCloseCamera(id);

    EXPECT_EQ(QCameraTaskList::GetInstance()->GetCamera(id), nullptr);
    EXPECT_NE(logLine(name + QStringLiteral(" is disconnected.")), nullptr);
    EXPECT_EQ(cameraInFirstCell(), -1);
    EXPECT_EQ(statusTable()->RowOf(id), -1);
    EXPECT_EQ(ZELEventLogWidget::FindInstance(id), nullptr);
    EXPECT_FALSE(hasRenderCell(id));
    EXPECT_FALSE(COMMONINTERFACE::hasFeatureTreeWidget(id));
    EXPECT_FALSE(toolBar()->IsConnectState());
    // Fetched from the dock again instead of reusing panel, so the check holds whether the close
    // keeps that widget or puts another one in its place.
    auto* shared = qobject_cast<QFeaturesWidget*>(dock("Features")->widget());
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetCameraID(), -1);
}

TEST_F(CameraOperationsTest, FailedOpenLeavesNothingBehindAndTellsOnlyTheUser)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_GE(gige.deviceId, 0);
    const int id = gige.deviceId;
    const QString name = nameOf(id);

    // Both callers run against the same window, so the second pass also shows that the first
    // failure left nothing to disturb it.
    for (const bool fromUser : {true, false}) {
        SCOPED_TRACE(fromUser ? "from the user" : "from a project");
        // Boxes and log lines pile up across passes. Without both clears the second pass would
        // count two log lines instead of one and would still find the user's box from the first.
        responder->clear();
        logLines.clear();
        // Makes a single call fail: the open after the loop succeeds without anything being
        // disarmed. It therefore has to be armed anew in each pass.
        WOXSIM_FailNextCall("WOX_CC_OpenDevice", WOX_E_RESOURCE);

        EXPECT_FALSE(central()->OnOpenCamera(id, fromUser));

        EXPECT_EQ(QCameraTaskList::GetInstance()->GetCamera(id), nullptr);
        EXPECT_FALSE(hasRenderCell(id));
        EXPECT_FALSE(COMMONINTERFACE::hasFeatureTreeWidget(id));
        EXPECT_EQ(ZELEventLogWidget::FindInstance(id), nullptr);
        EXPECT_EQ(statusTable()->RowOf(id), -1);
        EXPECT_EQ(cameraInFirstCell(), -1);
        EXPECT_TRUE(traces.contains(QStringLiteral("ConnectCamera failed.0x80000006 [CameraID:%1]").arg(id)));
        // Exactly one line is wanted in both passes, since the failure is logged whoever asked.
        // Only the message box depends on fromUser. The ASSERT also guards the index 0 used next.
        ASSERT_EQ(logLines.size(), 1);
        EXPECT_EQ(logLines[0].level, 1);
        EXPECT_TRUE(logLines[0].text.startsWith(QStringLiteral("Failed to connect camera %1.(").arg(name)));
        EXPECT_TRUE(logLines[0].text.contains(QStringLiteral("Error Code : 0x80000006")));
        const JUXCustomBoxRecord* failure = box(QStringLiteral("Failed to connect camera."));
        if (fromUser) {
            ASSERT_NE(failure, nullptr);
            EXPECT_EQ(failure->iconStyle, 3);
            EXPECT_TRUE(detailOf(*failure).endsWith(QStringLiteral("\r\n(Error Code : 0x80000006)")));
        } else {
            EXPECT_EQ(failure, nullptr);
        }
    }
    // Nothing half built stands in the way of the next try.
    EXPECT_TRUE(central()->OnOpenCamera(id, true));
    EXPECT_EQ(cameraInFirstCell(), id);
}

TEST_F(CameraOperationsTest, UnreachableCameraGoesToTheIpFlowOnlyWhenTheUserAsks)
{
    // Replaces the simulated cameras before the window is built, so that the device tree is filled
    // from this set.
    useCameraSet("[Cameras]\nCount=1\n[Camera1]\nModel=GigEColor\nSerial=SIMUNREACH0001\n"
                 "Ip=10.20.30.40\nMask=255.255.255.0\n");
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_GE(gige.deviceId, 0);
    // Makes sure the camera really is listed as unreachable. Otherwise the refusals below could
    // have another cause and the test would pass for the wrong reason.
    ASSERT_EQ(gige.deviceState, quint32(DeviceState::CameraNoReachable));
    const int id = gige.deviceId;

    // The silent try comes first: it leaves the count at 0, so the count of 1 after the user's try
    // belongs to that try alone, with no clear in between.
    EXPECT_FALSE(central()->OnOpenCamera(id, false));
    EXPECT_EQ(responder->count(), 0);
    EXPECT_EQ(QCameraTaskList::GetInstance()->GetCamera(id), nullptr);

    // The result stays false even though the IP dialog was shown: the dialog does not turn this
    // call into a successful open, and no task or render cell may remain.
    EXPECT_FALSE(central()->OnOpenCamera(id, true));
    ASSERT_EQ(responder->count(), 1);
    EXPECT_EQ(responder->last().className, QStringLiteral("QForceIPWidget"));
    EXPECT_EQ(taskOf(id), nullptr);
    EXPECT_FALSE(hasRenderCell(id));
}

TEST_F(CameraOperationsTest, RefusedMulticastKeepsTheCameraAsUnicast)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_GE(gige.deviceId, 0);
    const int id = gige.deviceId;
    const QString text = QStringLiteral("Failed to set multicast. The camera will be connected in non-multicast mode.");
    for (const bool fromUser : {true, false}) {
        SCOPED_TRACE(fromUser ? "from the user" : "from a project");
        responder->clear();
        MulticastInfo multicast;
        multicast.enabled = true;
        // Set inside the loop because the refused open switches the flag off again, as checked
        // below. A second pass without this line would not ask for multicast at all.
        deviceTree()->SetMulticastInfo(id, multicast);
        WOXSIM_FailNextCall("WOX_GIGE_SetTransmissionType", WOX_E_SUPPORT);
        // Emptied just before the open, so that the sdkCalled check can be met only by a call made
        // during this pass.
        WOXSIM_ClearCallList();

        // A refused multicast role is not a failed open: the result is true for both callers, and
        // only the user gets the box.
        ASSERT_TRUE(central()->OnOpenCamera(id, fromUser));
        EXPECT_TRUE(sdkCalled("WOX_GIGE_SetTransmissionType"));

        ASSERT_NE(taskOf(id), nullptr);
        EXPECT_TRUE(taskOf(id)->IsConnected());
        MulticastInfo after;
        deviceTree()->GetMulticastInfo(id, after);
        EXPECT_FALSE(after.enabled);
        EXPECT_TRUE(traces.contains(QStringLiteral("SetTransmissionType failed.0x80000001 [CameraID:%1]").arg(id)));
        EXPECT_EQ(boxCount(text), fromUser ? 1 : 0);
        // The next pass needs a closed camera. Opening one that is already open makes no second
        // connection, so the failure armed for it would go unused.
        central()->OnCloseCamera(id);
    }
}

TEST_F(CameraOperationsTest, GigEOpenWarnsOfASlowLinkButUsbOpenChecksNothing)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    const StructDeviceInfo usb = firstDevice(TransportUSB3);
    ASSERT_GE(gige.deviceId, 0);
    ASSERT_GE(usb.deviceId, 0);
    const QString slow = QStringLiteral("The network speed is less than 1.0 Gbps.\nPlease check the network connection.");

    // Has to precede the open, because the link speed is checked as part of it. The value is set
    // for the GigE camera's serial only.
    ASSERT_EQ(WOXSIM_SetFeature(serialOf(gige).constData(), "DeviceLinkSpeed", "100"), 0);
    ASSERT_TRUE(central()->OnOpenCamera(gige.deviceId, true));
    const JUXCustomBoxRecord* warning = box(slow);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->title, QStringLiteral("Prompt"));
    EXPECT_EQ(warning->iconStyle, 1);
    EXPECT_TRUE(detailOf(*warning).isEmpty());
    // A check only informs: the camera stays open.
    EXPECT_TRUE(taskOf(gige.deviceId)->IsConnected());

    // Clears the slow link box and the driver line that the GigE open produced, so that whatever
    // is found afterwards comes from the USB open. The warning pointer is not used past this
    // point.
    responder->clear();
    logLines.clear();
    ASSERT_TRUE(central()->OnOpenCamera(usb.deviceId, true));
    EXPECT_EQ(responder->count(), 0);
    EXPECT_EQ(logLine(QStringLiteral("The GEV driver is enabled.")), nullptr);
}

TEST_F(CameraOperationsTest, ActionIdsConnectAcquireAndStopWithTheToolBarFollowing)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    const StructDeviceInfo usb = firstDevice(TransportUSB3);
    ASSERT_GE(gige.deviceId, 0);
    ASSERT_GE(usb.deviceId, 0);
    QZelToolBar* bar = toolBar();
    QSignalSpy menus(central(), &QZelCentralWindow::SigUpdateMenuBarActions);

    // The action ids carry no camera: Connect and Grab act on the selected one. The GigE camera is
    // selected last and stays the target for the rest of the test.
    ASSERT_TRUE(selectCamera(usb.deviceId));
    central()->OnToolBarBtnClicked(ActionId::Connect);
    ASSERT_NE(taskOf(usb.deviceId), nullptr);
    ASSERT_TRUE(selectCamera(gige.deviceId));
    central()->OnToolBarBtnClicked(ActionId::Connect);
    ASSERT_NE(taskOf(gige.deviceId), nullptr);
    EXPECT_TRUE(bar->IsConnectState());
    EXPECT_TRUE(bar->Button(ActionId::StartAll)->isEnabled());

    // Drops the emissions from the two opens, which include the same argument pair, so that the
    // check below sees only what Grab causes.
    menus.clear();
    central()->OnToolBarBtnClicked(ActionId::Grab);
    EXPECT_TRUE(taskOf(gige.deviceId)->IsGrabbing());
    EXPECT_FALSE(taskOf(usb.deviceId)->IsGrabbing());
    EXPECT_TRUE(bar->IsGrabState());
    EXPECT_TRUE(menus.contains(QVariantList{5, gige.deviceId}));

    // The GigE camera is already acquiring here. Starting all must leave it running, not toggle
    // it, while the idle USB camera is started.
    central()->OnToolBarBtnClicked(ActionId::StartAll);
    EXPECT_TRUE(taskOf(usb.deviceId)->IsGrabbing());
    EXPECT_TRUE(taskOf(gige.deviceId)->IsGrabbing());

    central()->OnToolBarBtnClicked(ActionId::StopAll);
    EXPECT_FALSE(taskOf(usb.deviceId)->IsGrabbing());
    EXPECT_FALSE(taskOf(gige.deviceId)->IsGrabbing());
    EXPECT_FALSE(bar->IsGrabState());

    // The menus reach the same dispatcher through the action's data.
    QAction grab;
    grab.setData(ActionId::Grab);
    central()->OnMenuActionTriggered(&grab);
    EXPECT_TRUE(taskOf(gige.deviceId)->IsGrabbing());
    EXPECT_TRUE(bar->IsGrabState());

    // The render grid's start/pause button toggles the camera of its cell.
    emit grid()->SigStartOrPauseRender(gige.deviceId);
    EXPECT_FALSE(taskOf(gige.deviceId)->IsGrabbing());

    QAction connect;
    // Connect is a toggle: the same id that opened the selected camera above closes it now that it
    // is connected.
    connect.setData(ActionId::Connect);
    central()->OnMenuActionTriggered(&connect);
    EXPECT_EQ(QCameraTaskList::GetInstance()->GetCamera(gige.deviceId), nullptr);
    EXPECT_FALSE(bar->IsConnectState());
    EXPECT_TRUE(bar->Button(ActionId::StartAll)->isEnabled());  // the USB camera is still open
    central()->OnCloseCamera(usb.deviceId);
    // Start all depends on whether some camera is open, not on the selected one: it stayed enabled
    // after the first close and goes off only with the last.
    EXPECT_FALSE(bar->Button(ActionId::StartAll)->isEnabled());
}

TEST_F(CameraOperationsTest, AcquisitionFailuresAreReported)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    const StructDeviceInfo usb = firstDevice(TransportUSB3);
    ASSERT_TRUE(openThroughWindow(gige.deviceId));
    ASSERT_TRUE(openThroughWindow(usb.deviceId));
    responder->clear();
    logLines.clear();

    // A batch start is not a request of the user for each camera, but each failure is boxed.
    WOXSIM_FailNextCall("WOX_CC_StartGrabbing", WOX_E_RESOURCE);
    // Armed twice because two cameras are open: each start uses up one failure, which gives the
    // two boxes counted below. Both are then spent, so the later single start succeeds.
    WOXSIM_FailNextCall("WOX_CC_StartGrabbing", WOX_E_RESOURCE);
    central()->StartAllGrabbing();
    EXPECT_EQ(boxCount(QStringLiteral("Failed to start acquisition.")), 2);
    EXPECT_FALSE(taskOf(gige.deviceId)->IsGrabbing());
    EXPECT_FALSE(taskOf(usb.deviceId)->IsGrabbing());
    const QString gigeName = nameOf(gige.deviceId);
    const QString startFailed = QStringLiteral("%1 failed to start acquisition. (").arg(gigeName);
    bool logged = false;
    // Searches by prefix, since the text after the parenthesis is left open, and by source, since
    // the other camera logs a failure too. The order of the two does not matter.
    for (const shelltest::LogLine& l : logLines)
        logged = logged || (l.level == 1 && l.source == gigeName && l.text.startsWith(startFailed));
    EXPECT_TRUE(logged);

    // A failed stop: the camera name first, the error text without its code in parentheses.
    central()->OnStartGrabbing(gige.deviceId);
    ASSERT_TRUE(taskOf(gige.deviceId)->IsGrabbing());
    logLines.clear();
    responder->clear();
    WOXSIM_FailNextCall("WOX_CC_StopGrabbing", WOX_E_CALLORDER);
    central()->OnStopGrabbing(gige.deviceId);
    // The expected text goes through the application's own conversion, so the test does not depend
    // on its wording. The trace checked at the end keeps the raw SDK code, 0x80000003.
    const int code = QFunction::SdkToAppError(WOX_E_CALLORDER);
    ASSERT_NE(logLine(QStringLiteral("%1 failed to stop acquisition. (%2)").arg(gigeName, QFunction::GetErrorText(code))),
              nullptr);
    // In contrast to a failed start, a failed stop is only logged and traced, with no box.
    EXPECT_EQ(responder->count(), 0);
    EXPECT_TRUE(traces.contains(QStringLiteral("StopGrabbing failed. 0x80000003 [CameraID:%1]").arg(gige.deviceId)));
}

TEST_F(CameraOperationsTest, OpeningAnOpenCameraShowsItInTheSingleCellOnly)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    const StructDeviceInfo usb = firstDevice(TransportUSB3);
    ASSERT_TRUE(openThroughWindow(gige.deviceId));
    ASSERT_TRUE(openThroughWindow(usb.deviceId));
    // The camera opened last holds the single cell, so the change to the GigE camera below can
    // come only from opening it again.
    ASSERT_EQ(cameraInFirstCell(), usb.deviceId);
    logLines.clear();

    EXPECT_TRUE(central()->OnOpenCamera(gige.deviceId, true));
    EXPECT_EQ(cameraInFirstCell(), gige.deviceId);
    EXPECT_TRUE(logLines.isEmpty());  // no second connection

    central()->OnToolBarBtnClicked(ActionId::Division4);
    // Compares the widget itself and not its camera id: with several cells, opening a connected
    // camera must leave the widget in this cell untouched.
    const QRenderWidget* before = grid()->GetRenderWidgetAt(0, 0);
    EXPECT_TRUE(central()->OnOpenCamera(usb.deviceId, true));
    EXPECT_EQ(grid()->GetRenderWidgetAt(0, 0), before);
}

TEST_F(CameraOperationsTest, ConnectedCamerasTakeTheFreeCellsOfFourAndNineCells)
{
    useCameraSet("[Cameras]\nCount=3\n[Camera1]\nModel=GigEColor\n[Camera2]\nModel=GigEMono\n"
                 "[Camera3]\nModel=USB3Color\n");
    ASSERT_TRUE(buildCentralWindow());
    QList<int> ids;
    for (const StructDeviceInfo& r : deviceTree()->GetDeviceInfoList())
        ids.append(r.deviceId);
    // Sorted so that the test does not depend on the order of the device tree, and so that the
    // placed ids can be compared with this list at the end.
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(ids.size(), 3);

    central()->OnToolBarBtnClicked(ActionId::Division4);
    // Returns -2 for a position without a render widget, which keeps it apart from every id
    // expected here and from the -1 used elsewhere for no camera.
    const auto cameraAt = [&](int row, int col) {
        const QRenderWidget* cell = grid()->GetRenderWidgetAt(row, col);
        return cell ? cell->GetCameraID() : -2;
    };
    ASSERT_TRUE(selectCamera(ids[0]));
    ASSERT_TRUE(openThroughWindow(ids[0]));
    EXPECT_EQ(cameraAt(0, 0), ids[0]);
    EXPECT_EQ(grid()->GetCurrentRenderWidget(), grid()->GetRenderWidgetAt(0, 0));
    ASSERT_TRUE(selectCamera(ids[1]));
    ASSERT_TRUE(openThroughWindow(ids[1]));
    EXPECT_EQ(cameraAt(0, 1), ids[1]);
    EXPECT_EQ(grid()->currentIndex(), JUXCustomMultiSquare::SIndex(0, 1));

    // A cell left by a closed camera is the next one taken.
    central()->OnCloseCamera(ids[0]);
    // Closing takes the widget out of the cell and does not merely blank it, hence -2.
    EXPECT_EQ(cameraAt(0, 0), -2);
    ASSERT_TRUE(openThroughWindow(ids[2]));
    EXPECT_EQ(cameraAt(0, 0), ids[2]);
    EXPECT_EQ(cameraAt(0, 1), ids[1]);

    // Nine cells keep them and take the next one after them.
    central()->OnToolBarBtnClicked(ActionId::Division9);
    ASSERT_TRUE(openThroughWindow(ids[0]));
    QList<int> placed;
    // With i from 0 to 2 this reads (0,0), (0,1) and (0,2), the top row of the nine cells.
    for (int i = 0; i < 3; ++i)
        placed << cameraAt(i / 3, i % 3);
    // The order within the row is not fixed by the test. If the cells stay as they were, placed is
    // ids[2], ids[1], ids[0] and sorts to ids, while an empty cell would add -2 and fail.
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, ids);
}

TEST_F(CameraOperationsTest, MainWindowMenusFollowTheCameraState)
{
    ASSERT_TRUE(buildMainWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    const int id = gige.deviceId;
    ASSERT_TRUE(selectCamera(id));
    QZelMainWindow* window = mainWindow();
    // Both pointers are kept for the whole test, so the window has to update these same QAction
    // objects instead of rebuilding its menus on a state change.
    QAction* features = window->FindAction(ActionId::BasicFeatures);
    QAction* importFeatures = window->FindAction(ActionId::ImportFeatures);
    ASSERT_NE(features, nullptr);
    ASSERT_NE(importFeatures, nullptr);
    EXPECT_FALSE(features->isEnabled());

    central()->OnToolBarBtnClicked(ActionId::Connect);
    EXPECT_TRUE(features->isEnabled());
    EXPECT_TRUE(importFeatures->isEnabled());

    central()->OnToolBarBtnClicked(ActionId::Grab);
    EXPECT_TRUE(features->isEnabled());
    // Importing features needs a connected camera that is not acquiring, while the basic features
    // entry needs only the connection.
    EXPECT_FALSE(importFeatures->isEnabled());

    central()->OnToolBarBtnClicked(ActionId::StopAll);
    EXPECT_TRUE(importFeatures->isEnabled());

    // A menu choice reaches the dispatcher, and its check mark follows.
    QAction* displayOff = window->FindAction(ActionId::DisplayOff);
    ASSERT_NE(displayOff, nullptr);
    displayOff->trigger();
    EXPECT_TRUE(displayOff->isChecked());
    // The display choices exclude each other, so choosing one has to clear the check mark of the
    // other.
    EXPECT_FALSE(window->FindAction(ActionId::DisplayMode30)->isChecked());

    // The camera is still selected and connected, so this second Connect closes it and both
    // entries return to their disabled state.
    central()->OnToolBarBtnClicked(ActionId::Connect);
    EXPECT_EQ(taskOf(id), nullptr);
    EXPECT_FALSE(features->isEnabled());
    EXPECT_FALSE(importFeatures->isEnabled());
}

}  // namespace
