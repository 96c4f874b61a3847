// A camera that disappears and a camera that loses too many packets: the SDK thread only
// hands the loss over, the GUI thread takes the camera's widgets down; the packet-loss
// prompt is shown once at a time. A camera whose adapter goes is lost with it.
#include "CameraShellFixture.h"

#include "ActionId.h"
#include "ClientStartup.h"
#include "JUXCustomLineEdit.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomPushButton.h"
#include "LutCurveFile.h"
#include "MediaPackets.h"
#include "QGetFeaturesThread.h"
#include "QClassifiedFeaturesWidget.h"
#include "QLUTThread.h"
#include "QLUTWidget.h"
#include "QROISettingThread.h"
#include "QROISettingWidget.h"
#include "QSliderSpinCtrl.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <functional>
#include <thread>

namespace {

using shelltest::CameraShellTest;

class CameraLossTest : public CameraShellTest
{
protected:
    void TearDown() override
    {
        ZELInterface::setFileDialogHook(nullptr);
        CameraShellTest::TearDown();
    }

    // Pulls the camera's cable and lets the client handle the loss, as it would while a
    // box of the client is up.
    void loseCamera(const StructDeviceInfo& record)
    {
        ASSERT_EQ(WOXSIM_PullCable(serialOf(record).constData()), 0);
        ASSERT_TRUE(dorvtest::waitUntil(
            [&] { return QCameraTaskList::GetInstance()->GetCamera(record.deviceId) == nullptr; }));
    }

    // Loses the camera while a box whose message starts with `box` is up, or, with no box
    // named, while the file dialog is (which then answers `fileAnswer`); `lost` says when.
    void loseCameraDuring(const StructDeviceInfo& record, const QString& box, const QString& fileAnswer, bool& lost)
    {
        responder->setHandler([this, record, box, &lost](const JUXCustomBoxRecord& shown, QDialog*) {
            if (!box.isEmpty() && messageOf(shown).startsWith(box) && !lost) {
                loseCamera(record);
                lost = true;
            }
            return shown.defaultAnswer;
        });
        ZELInterface::setFileDialogHook(
            [this, record, box, fileAnswer, &lost](const ZELInterface::FileDialogRequest&, QString*) {
                if (box.isEmpty() && !lost) {
                    loseCamera(record);
                    lost = true;
                }
                return fileAnswer;
            });
    }
    void stopLosing()
    {
        responder->setHandler(nullptr);
        ZELInterface::setFileDialogHook(nullptr);
    }

    // The cable back and the camera found again by the device tree.
    ::testing::AssertionResult bringBack(const StructDeviceInfo& record)
    {
        WOXSIM_PlugCable(serialOf(record).constData());
        deviceTree()->OnBtnRefresh();
        if (!dorvtest::waitUntil([&] { return deviceTree()->FindCameraItem(record.deviceId) != nullptr; },
                                 shelltest::kEnumTimeoutMs))
            return ::testing::AssertionFailure() << "camera not found again";
        return waitForFirstPass();
    }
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

// The camera goes while a page of "Basic Features" waits in a box or a file dialog: the page's
// slot resumes when the box returns, so the dialog may only go once the slot is done.
TEST_F(CameraLossTest, LossWhileAPageWaitsInABoxRemovesTheDialogOnlyAfterTheBox)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_GE(gige.deviceId, 0);
    const int id = gige.deviceId;
    const QString curveFile = tempPath(QStringLiteral("curve.txt"));
    QVector<QPoint> diagonal;
    for (int k = 0; k < 320; ++k)
        diagonal.append(QPoint(k, k));
    ASSERT_TRUE(LutCurveFile::Write(curveFile, diagonal));

    auto lutButton = [](QClassifiedFeaturesWidget* d, const char* name) {
        return d->page(QClassifiedFeaturesWidget::RowLut)->findChild<JUXCustomPushButton*>(name);
    };
    const struct {
        const char* name;
        int row;
        QString box;         // the box during which the camera goes; empty: during the file dialog
        QString fileAnswer;  // what a file dialog answers
        std::function<void(QClassifiedFeaturesWidget*)> act;
    } cases[] = {
        {"lookup table loaded", QClassifiedFeaturesWidget::RowLut, QStringLiteral("Loading from camera completed."),
         QString(), [&](QClassifiedFeaturesWidget* d) { lutButton(d, "Load from Camera")->click(); }},
        {"lookup table applied", QClassifiedFeaturesWidget::RowLut, QStringLiteral("Applied to camera successfully."),
         QString(), [&](QClassifiedFeaturesWidget* d) { lutButton(d, "Apply to Camera")->click(); }},
        {"curve file chosen for import", QClassifiedFeaturesWidget::RowLut, QString(), curveFile,
         [&](QClassifiedFeaturesWidget* d) { lutButton(d, "Import from File")->click(); }},
        {"curve file chosen for export", QClassifiedFeaturesWidget::RowLut, QString(),
         tempPath(QStringLiteral("out.txt")),
         [&](QClassifiedFeaturesWidget* d) { lutButton(d, "Export to File")->click(); }},
        {"packet size recommended", QClassifiedFeaturesWidget::RowRoi, QStringLiteral("Recommended PacketSize Value"),
         QString(), [&](QClassifiedFeaturesWidget* d) {
             auto* roi = static_cast<QROISettingWidget*>(d->page(QClassifiedFeaturesWidget::RowRoi));
             auto* size = roi->findChild<QSliderSpinCtrl*>(QStringLiteral("Packet Size"));
             size->lineEdit()->setText(QString::number(size->GetMinimum()));
             emit size->lineEdit()->editingFinished();
             for (auto* b : roi->findChildren<JUXCustomPushButton*>()) {
                 if (b->text() == QStringLiteral("Apply"))
                     b->click();
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(selectCamera(id));
        ASSERT_TRUE(openThroughWindow(id));
        // The table switched on, so that the page's camera buttons are usable.
        ASSERT_EQ(WOXSIM_SetFeature(serialOf(gige).constData(), "LUTEnable", "1"), 0);
        central()->OnToolBarBtnClicked(ActionId::BasicFeatures);
        QPointer<QClassifiedFeaturesWidget> dialog = central()->findChild<QClassifiedFeaturesWidget*>();
        ASSERT_FALSE(dialog.isNull());
        dialog->pageList()->setCurrentRow(c.row);
        auto* lut = static_cast<QLUTWidget*>(dialog->page(QClassifiedFeaturesWidget::RowLut));
        auto* roi = static_cast<QROISettingWidget*>(dialog->page(QClassifiedFeaturesWidget::RowRoi));
        ASSERT_TRUE(dorvtest::waitUntil([&] {
            return !lut->lutThread()->isRunning() && !roi->pollingThread()->isRunning();
        }, 60000));
        QCoreApplication::processEvents();

        bool lost = false;
        loseCameraDuring(gige, c.box, c.fileAnswer, lost);
        c.act(dialog.data());
        ASSERT_TRUE(dorvtest::waitUntil([&] { return lost; }, 60000));
        stopLosing();

        // The dialog went once the page was done with it; the next camera gets a new one.
        ASSERT_TRUE(dorvtest::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return dialog.isNull();
        }));
        ASSERT_TRUE(bringBack(gige));
    }
}

// The camera goes while the user answers a dialog or a box of a picture or a recording: the
// action resumes after them with a camera that is gone, names it in the message log from
// what it knew before (AddressSanitizer watches for the freed camera), and starts nothing.
TEST_F(CameraLossTest, LossWhileAPictureOrARecordingWaitsForTheUserEndsTheActionCleanly)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    const int id = gige.deviceId;
    const QString video = tempPath(QStringLiteral("video.avi"));
    const QString picture = tempPath(QStringLiteral("picture.bmp"));
    const struct {
        const char* name;
        int action;  // ActionId
        QString answer;  // of the file dialog
        QString box;     // the box during which the camera goes; empty: during the file dialog
        QString logged;  // the message log's line after the box, from the camera's name
    } cases[] = {
        // Not acquiring: no frame rate to record at, and no frame to save.
        {"recording refused", ActionId::Record, video, QStringLiteral("Recording failed."),
         QStringLiteral("Recording failed. (")},
        {"picture refused", ActionId::SaveImage, picture, QStringLiteral("Failed to save the captured image."),
         QStringLiteral("Failed to save the captured image. (")},
        {"recording's file chosen", ActionId::Record, video, QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(selectCamera(id));
        ASSERT_TRUE(openThroughWindow(id));
        const QString name = nameOf(id);
        logLines.clear();
        bool lost = false;
        loseCameraDuring(gige, c.box, c.answer, lost);
        central()->OnToolBarBtnClicked(c.action);
        stopLosing();
        ASSERT_TRUE(lost);
        EXPECT_NE(logLine(QStringLiteral("\"%1\" is offline.").arg(name)), nullptr);
        if (!c.logged.isEmpty()) {
            const auto named = std::find_if(logLines.cbegin(), logLines.cend(), [&](const shelltest::LogLine& l) {
                return l.text.startsWith(c.logged);
            });
            ASSERT_NE(named, logLines.cend());
            EXPECT_EQ(named->source, name);
        }
        EXPECT_FALSE(QFileInfo::exists(video));
        EXPECT_FALSE(toolBar()->IsRecordState());
        ASSERT_TRUE(bringBack(gige));
    }
}

// The camera goes while its feature panel shows "Save features succeed.": the hint belongs to
// the panel, which may only go once the hint is closed.
TEST_F(CameraLossTest, LossWhileThePanelsSavedHintIsUpRemovesThePanelAfterTheHint)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    const int id = gige.deviceId;
    ASSERT_TRUE(selectCamera(id));
    ASSERT_TRUE(openThroughWindow(id));
    QPointer<QFeaturesWidget> panel = qobject_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(id));
    ASSERT_FALSE(panel.isNull());
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        return !panel->LoadingThread(0)->isRunning() && !panel->LoadingThread(1)->isRunning();
    }));

    const QString target = tempPath(QStringLiteral("features.yvt"));
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return target; });
    bool lost = false;
    responder->setHandler([&](const JUXCustomBoxRecord& record, QDialog*) {
        if (record.kind == JUXCustomBoxRecord::SaveDoneHint && !lost) {
            EXPECT_EQ(record.text, QStringLiteral("Save features succeed."));
            EXPECT_EQ(record.detail, QStringLiteral("/select,") + target) << "the file as Linux names it";
            loseCamera(gige);
            lost = true;
        }
        // The loading dialog stays until the panel closes it.
        return record.kind == JUXCustomBoxRecord::Loading ? -1 : record.defaultAnswer;
    });
    central()->OnToolBarBtnClicked(ActionId::ExportFeatures);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return lost; }, 60000));
    responder->setHandler(nullptr);
    EXPECT_TRUE(QFileInfo::exists(target));
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return panel.isNull();
    }));
    EXPECT_FALSE(COMMONINTERFACE::hasFeatureTreeWidget(id));
}

// The adapter a recording camera is reached through goes (unplugged from the computer): the
// device tree hears it from the finder, before the SDK has heard anything of the camera, or
// while the camera's loss is being handled and its saved recording's hint is up. Either way
// the user is told as for a lost camera: the recording ends with its hint, in a file FFmpeg
// reads, the camera is named offline once, and it is no longer the client's.
TEST_F(CameraLossTest, ACameraWhoseAdapterGoesWhileItRecordsIsShownOfflineAndItsRecordingKept)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    const int id = gige.deviceId;
    StructNetWork adapter;
    for (const StructNetWork& a : deviceTree()->GetNetworkList()) {
        if (a.mac == gige.netInfo.adapterMac)
            adapter = a;
    }
    ASSERT_FALSE(adapter.mac.isEmpty()) << "the camera's adapter is not listed";
    // The simulated adapter stays for the finder: a pass of it would list the camera again
    // under the "GigE" root. None comes meanwhile: the user has the automatic refresh off.
    deviceTree()->OnCheckAutoScan(Qt::Unchecked);
    const auto adapterGoes = [&] { deviceTree()->OnDeleteNetWork(QVariant::fromValue(adapter)); };
    const struct {
        const char* name;
        bool duringLoss;  // the adapter goes while the lost camera's saved hint is up
    } cases[] = {{"the adapter's report first", false}, {"during the lost camera's hint", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(selectCamera(id));
        ASSERT_TRUE(openThroughWindow(id));
        QCameraTask* task = taskOf(id);
        ASSERT_NE(task, nullptr);
        // Small frames: the recording writes what it holds when it ends.
        ASSERT_TRUE(task->SetIntegerNodeValue(QStringLiteral("Width"), 320));
        ASSERT_TRUE(task->SetIntegerNodeValue(QStringLiteral("Height"), 240));
        central()->OnStartGrabbing(id, true);
        ASSERT_TRUE(task->IsGrabbing());
        ASSERT_TRUE(dorvtest::waitUntil([&] { return task->GetFrameRate() > 0.0f; }, 30000));
        const QString name = nameOf(id);
        const QString video = tempPath(QStringLiteral("%1.avi").arg(c.duringLoss));
        ZELInterface::setFileDialogHook([video](const ZELInterface::FileDialogRequest&, QString*) { return video; });
        central()->OnActionRecord(id, true, true, false);
        ASSERT_TRUE(task->IsRecording());
        ASSERT_TRUE(dorvtest::waitUntil([&] {
            uint32_t fill = 0, recorded = 0, dropped = 0;
            task->GetSaveBufferStatus(fill, recorded, dropped);
            return recorded >= 5;
        }));
        ASSERT_TRUE(waitForFirstPass());
        logLines.clear();
        responder->clear();
        bool gone = false;
        if (c.duringLoss) {
            responder->setHandler([&](const JUXCustomBoxRecord& shown, QDialog*) {
                if (shown.kind == JUXCustomBoxRecord::SaveDoneHint && !gone) {
                    gone = true;
                    adapterGoes();
                }
                return shown.defaultAnswer;
            });
            ASSERT_EQ(WOXSIM_PullCable(serialOf(gige).constData()), 0);
            ASSERT_TRUE(dorvtest::waitUntil([&] { return QCameraTaskList::GetInstance()->GetCamera(id) == nullptr; }));
            responder->setHandler(nullptr);
            ASSERT_TRUE(gone) << "the hint was not shown";
        } else {
            adapterGoes();
        }
        task = nullptr;

        EXPECT_EQ(QCameraTaskList::GetInstance()->GetCamera(id), nullptr) << "the camera is still the client's";
        const QString offline = QStringLiteral("\"%1\" is offline.").arg(name);
        EXPECT_EQ(std::count_if(logLines.cbegin(), logLines.cend(),
                                [&](const shelltest::LogLine& l) { return l.text == offline; }),
                  1)
            << "the user is not told once";
        const QList<JUXCustomBoxRecord> shown = responder->records();
        const auto hints = std::count_if(shown.cbegin(), shown.cend(), [&](const JUXCustomBoxRecord& r) {
            return r.kind == JUXCustomBoxRecord::SaveDoneHint && r.text == QStringLiteral("Video files saved.") &&
                   r.detail == QStringLiteral("/select,") + video;
        });
        EXPECT_EQ(hints, 1) << "the recording's end is not told";
        EXPECT_GE(dorvtest::packetsIn(video), 5) << "the recorded frames are not all in a readable file";
        EXPECT_EQ(deviceTree()->FindCameraItem(id), nullptr);
        EXPECT_EQ(deviceTree()->FindNetWorkItem(adapter.index), nullptr);
        EXPECT_FALSE(hasRenderCell(id));
        EXPECT_FALSE(toolBar()->IsRecordState());

        // Back: the adapter and its camera are found again, and the camera opens.
        WOXSIM_PlugCable(serialOf(gige).constData());
        deviceTree()->OnNewNetWork(QVariant::fromValue(adapter));
        ASSERT_TRUE(bringBack(gige));
    }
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

    // "Ignore" (the default answer) dismisses the prompt; acquisition goes on and the
    // prompt stays away for the rest of this acquisition run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(taskOf(id)->IsGrabbing());
    for (int i = 0; i < 4; ++i) {
        emit cell->SigLostPacketSerious();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(responder->count(), 1);

    // A new run may ask again. "Adjust" stops the current camera and opens the options to
    // let the bandwidth be changed.
    central()->OnStopGrabbing(id);
    central()->OnStartGrabbing(id);
    responder->setReply(1);
    emit cell->SigLostPacketSerious();
    EXPECT_EQ(responder->count(), 2);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !taskOf(id)->IsGrabbing(); }));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return responder->count() == 3; }));
    EXPECT_EQ(responder->last().className, QStringLiteral("QOptionsWidget"));

    // A box closed without a click counts as "Ignore": silent until the next run.
    responder->setReply(-1);
    central()->OnStartGrabbing(id);
    emit cell->SigLostPacketSerious();
    QCoreApplication::processEvents();
    emit cell->SigLostPacketSerious();
    QCoreApplication::processEvents();
    EXPECT_EQ(responder->count(), 4);
    central()->OnStopGrabbing(id);
    central()->OnStartGrabbing(id);
    emit cell->SigLostPacketSerious();
    EXPECT_EQ(responder->count(), 5);
    QCoreApplication::processEvents();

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

// Two cameras acquire; the one not selected reports the loss. "Adjust" stops that camera and
// opens the bandwidth of that camera, and the selected one goes on.
TEST_F(CameraLossTest, AdjustActsOnTheCameraThatReportedTheLoss)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    const StructDeviceInfo usb = firstDevice(TransportUSB3);
    ASSERT_GE(gige.deviceId, 0);
    ASSERT_GE(usb.deviceId, 0);
    ASSERT_TRUE(selectCamera(gige.deviceId));
    ASSERT_TRUE(openThroughWindow(gige.deviceId, true));
    ASSERT_TRUE(selectCamera(usb.deviceId));
    ASSERT_TRUE(openThroughWindow(usb.deviceId, true));
    ASSERT_EQ(COMMONINTERFACE::getCurrentCameraID(), usb.deviceId);
    WOX_CC_INTVALUE packetSize{};
    ASSERT_TRUE(taskOf(gige.deviceId)->GetIntegerNodeValue(QStringLiteral("GevSCPSPacketSize"), &packetSize));
    auto* lossy = qobject_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(gige.deviceId));
    ASSERT_NE(lossy, nullptr);

    QString packetSizeShown;
    responder->setHandler([&](const JUXCustomBoxRecord& record, QDialog* box) {
        if (record.className == QStringLiteral("QOptionsWidget")) {
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("packetSize")))
                packetSizeShown = label->text();
            return 0;
        }
        return 1;  // "Adjust"
    });
    emit lossy->SigLostPacketSerious();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !taskOf(gige.deviceId)->IsGrabbing(); }));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !packetSizeShown.isEmpty(); }));
    EXPECT_EQ(packetSizeShown, QStringLiteral("Packet Size: %1 B").arg(packetSize.nCurValue));
    EXPECT_TRUE(taskOf(usb.deviceId)->IsGrabbing());
    responder->setHandler(nullptr);
    central()->OnStopGrabbing(usb.deviceId);
}

// The client is ended while a page of "Basic Features" shows a box in its own modal loop:
// through the main window ("Exit the client?" answered Yes) or by a termination signal.
// The page's slot resumes when its box returns, so the dialog may only go after that.
TEST_F(CameraLossTest, EndingTheClientWhileAPageShowsABoxRemovesTheDialogAfterTheBox)
{
    enum Way { MainWindowClosed, TerminationSignal };
    for (const Way way : {MainWindowClosed, TerminationSignal}) {
        SCOPED_TRACE(way == MainWindowClosed ? "main window closed" : "termination signal");
        responder.reset();  // the one before goes first: the kit keeps the current one
        responder = std::make_unique<JUXCustomTestResponder>();
        ASSERT_TRUE(buildMainWindow());
        const StructDeviceInfo gige = firstDevice(TransportGigE);
        ASSERT_GE(gige.deviceId, 0);
        ASSERT_TRUE(selectCamera(gige.deviceId));
        ASSERT_TRUE(openThroughWindow(gige.deviceId));
        ASSERT_EQ(WOXSIM_SetFeature(serialOf(gige).constData(), "LUTEnable", "1"), 0);
        central()->OnToolBarBtnClicked(ActionId::BasicFeatures);
        QPointer<QClassifiedFeaturesWidget> dialog = central()->findChild<QClassifiedFeaturesWidget*>();
        ASSERT_FALSE(dialog.isNull());
        dialog->pageList()->setCurrentRow(QClassifiedFeaturesWidget::RowLut);
        auto* lut = static_cast<QLUTWidget*>(dialog->page(QClassifiedFeaturesWidget::RowLut));
        ASSERT_TRUE(dorvtest::waitUntil([&] { return !lut->lutThread()->isRunning(); }, 60000));
        QCoreApplication::processEvents();

        // From here on the boxes run their own modal loops; a timer plays the user.
        responder.reset();
        int answered = 0;
        bool ended = false;
        QPointer<JUXCustomMessageBox> pageBox;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* box = qobject_cast<JUXCustomMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->buttons().isEmpty())
                return;
            if (!ended) {
                pageBox = box;
                // The page's box is up: the client is ended now, from inside its loop (a
                // queued call, so that this timer goes on answering the boxes that follow).
                ended = true;
                QTimer::singleShot(0, mainWindow(), [&] {
                    if (way == MainWindowClosed)
                        mainWindow()->close();
                    else
                        ::raise(SIGTERM);
                });
                return;
            }
            // The page's box is left to the end; only once the main window has gone may the
            // user still close it. "Exit the client?": Yes, its first button.
            if (box == pageBox) {
                if (way == MainWindowClosed && !mainWindow()->isVisible())
                    box->buttons().first()->click();
                return;
            }
            ++answered;
            box->buttons().first()->click();
        });
        user.start(20);
        QTimer::singleShot(0, lut, [&] {
            lut->findChild<JUXCustomPushButton*>(QStringLiteral("Load from Camera"))->click();
        });
        // A guard against a hang, not a pace.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(120000 * dorvtest::waitScale());
        bool boxUpAtTheEnd = false;
        if (way == TerminationSignal)
            EXPECT_EQ(clientstartup::RunUntilEnd([&] {
                          // The cameras close once no box waits any more.
                          boxUpAtTheEnd = QApplication::activeModalWidget() != nullptr;
                          central()->close();
                      }),
                      0);
        else
            EXPECT_EQ(QApplication::exec(), 0);
        user.stop();
        guard.stop();
        EXPECT_TRUE(ended);
        EXPECT_FALSE(boxUpAtTheEnd);
        EXPECT_EQ(answered, way == MainWindowClosed ? 1 : 0) << "only the question to exit was answered";
        // The dialog went once the page was done with it, and the camera is closed.
        ASSERT_TRUE(dorvtest::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return dialog.isNull();
        }));
        EXPECT_EQ(taskOf(gige.deviceId) && taskOf(gige.deviceId)->IsConnected(), false);
        destroyWindows();
    }
}
