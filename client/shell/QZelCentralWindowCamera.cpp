// Camera operations of the central window: open with the multicast role and the checks
// after a GigE open, close with the tear-down of the camera's widgets, acquisition for
// one camera or for all, device loss and the packet-loss prompt.
#include "QZelCentralWindow.h"

#include "COMMONINTERFACE.h"
#include "DeviceRecordValues.h"
#include "Evlog.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "QClassifiedFeaturesWidget.h"
#include "QDevListWidget.h"
#include "QEmbededdedImgInfoWidget.h"
#include "QFeaturesWidget.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "QRenderWidget.h"
#include "QZelToolBar.h"
#include "ZELCrossLine.h"
#include "ZELCrossHelperWidget.h"
#include "ZELEventLogWidget.h"
#include "WindowRemoval.h"
#include "ZELMultiRenderWidget.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QVariant>

namespace {

constexpr const char* kCameraModule = "ZEL";
constexpr int kCameraNodeKindCamera = 5;
// Compared with the entry's GetTLayerType(). It decides whether an opened camera gets a
// transmission type and goes through the driver, link speed and jumbo frame checks.
constexpr uint32_t kTransportGigE = 1;
// All bits set means that the host address is not known; CheckJumboFrame then has no adapter to
// ask about and stays silent.
constexpr uint32_t kNoHostAddress = 0xFFFFFFFFu;
// Icon styles of the message boxes.
constexpr int kCameraIconInformation = 1;
constexpr int kCameraIconError = 3;
// The packet-loss prompt opens the options on the Network page.
constexpr int kOptionsNetworkPage = 2;

// A negative id is stopped before the registry is asked. An entry can exist without a camera task,
// so callers test the two separately.
QCameraBasicTask* findEntry(int cameraId)
{
    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    return registry && cameraId >= 0 ? registry->GetCamera(cameraId) : nullptr;
}

// Null for an unknown camera as well as for an entry without a task. A task that is found may
// still be unconnected.
QCameraTask* findCameraTask(int cameraId)
{
    QCameraBasicTask* entry = findEntry(cameraId);
    return entry ? entry->GetCameraTask() : nullptr;
}

// Also used with -1 for the shared cell that belongs to no camera. Callers compare GetCameraID()
// with their id before they treat the result as that camera's own cell.
QRenderWidget* cameraRenderCellOf(int cameraId)
{
    return dynamic_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(cameraId));
}

// The camera's feature panel when it has one; never creates one.
QFeaturesWidget* existingPanelOf(int cameraId)
{
    if (!COMMONINTERFACE::hasFeatureTreeWidget(cameraId))
        return nullptr;
    return dynamic_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(cameraId));
}

// What a failure box and log line show: the error text, then the SDK status.
QString failureDetail(int appCode)
{
    return QFunction::GetErrorText(appCode) + QStringLiteral("\r\n") + QFunction::GetErrorCodeText(appCode);
}

unsigned int sdkStatusOf(int appCode)
{
    return QFunction::AppToSdkError(appCode);
}

// The line is dropped when there is no QFunction instance. The EVLOG_AT calls beside it do not
// pass through here and are written independently.
void logLine(int level, const QString& source, const QString& text)
{
    if (QFunction* function = QFunction::GetInstance())
        function->ShowMessage(level, source, text);
}

}  // namespace

// ---- Open ------------------------------------------------------------------------------------

bool QZelCentralWindow::OnOpenCamera(long lCamID)
{
    return OnOpenCamera(lCamID, true);
}

// True means that the camera is connected on return, including the case that it already was. With
// bShowTip false the address dialog and the boxes for a failed connection or multicast setting
// stay away; the log lines are written regardless, and so are the link speed and jumbo frame
// prompts shown.
bool QZelCentralWindow::OnOpenCamera(long lCamID, bool bShowTip)
{
    if (!m_devList || !m_embeddedInfo || lCamID < 0)
        return false;
    const int id = int(lCamID);

    // A camera the tree does not know is tried with a blank record.
    StructDeviceInfo record;
    // The state is looked at only if the tree knows the camera. An unreachable one is refused
    // before a registry entry is made. Even after ModifyIp the result is false: the caller has to
    // open the camera again.
    if (m_devList->GetDeviceInfo(id, record) && record.deviceState == quint32(DeviceState::CameraNoReachable)) {
        if (bShowTip)
            m_devList->ModifyIp(id);
        return false;
    }

    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    if (!registry)
        return false;
    // An entry that already exists is used with the record and name it has; just a new one is
    // filled from the device tree.
    QCameraBasicTask* entry = registry->GetCamera(id);
    if (!entry) {
        entry = registry->AddCamera(id);
        if (!entry)
            return false;
        entry->SetDeviceInfo(id, record);
        entry->SetCameraName(m_devList->GetCameraName(id));
    }

    // Opening a connected camera again is no error. In the single-cell layout it brings that
    // camera's panel and picture to the front; with several cells there is nothing to exchange.
    if (QCameraTask* open = entry->GetCameraTask(); open && open->IsConnected()) {
        if (COMMONINTERFACE::getRenderLayout() != 0 || !m_renderGrid)
            return true;
        changeFeatureWidget(id);
        UpdateClassifiedFeatures(id);
        m_renderGrid->addRenderWidget(0, 0, cameraRenderCellOf(id));
        m_renderGrid->SetCurrentCell(0, 0);
        return true;
    }

    // The role has to be known before the connection is made, because _ConnectCamera takes it as
    // its argument.
    MulticastInfo multicast;
    m_devList->GetMulticastInfo(id, multicast);
    const int status = entry->_ConnectCamera(int(multicast.role));
    const QString name = entry->GetCameraName();
    QCameraTask* task = entry->GetCameraTask();

    // A status of 0 without a task counts as a failure too, since the steps below use the task
    // without testing it again.
    if (status != 0 || !task) {
        const QString detail = failureDetail(status);
        if (bShowTip)
            QFunction::ShowMessageBox(this, tr("Failed to connect camera."), detail, QString(), kCameraIconError);
        logLine(QFunction::LevelCritical, name, tr("Failed to connect camera %1.(%2)").arg(name, detail));
        EVLOG_AT(5, kCameraModule, "QZelCentralWindow::OnOpenCamera", "ConnectCamera failed.0x%x [CameraID:%d]",
                 sdkStatusOf(status), id);
        // Comes after the log lines and ends the use of entry and task. It also removes an entry
        // that was there before this call, so the next attempt starts with a fresh one.
        registry->RemoveCamera(id);
        return false;
    }

    logLine(QFunction::LevelMessage, name, tr("%1 is connected").arg(name));
    EVLOG_AT(3, kCameraModule, "QZelCentralWindow::OnOpenCamera", "ConnectCamera succeed. [CameraID:%d]", id);

    const bool gige = entry->GetTLayerType() == kTransportGigE;
    if (gige) {
        // A failure here does not undo the opening. The multicast flag is cleared and written back
        // to the device list, so that the list agrees with how the camera is really connected.
        WOX_TRANSMISSION_TYPE transmission{};
        QDevListWidget::MakeTransmissionInfo(transmission, multicast);
        const int transmissionStatus = task->SetTransmissionType(transmission);
        if (transmissionStatus != 0) {
            EVLOG_AT(5, kCameraModule, "QZelCentralWindow::OnOpenCamera", "SetTransmissionType failed.0x%x [CameraID:%d]",
                     sdkStatusOf(transmissionStatus), id);
            if (bShowTip)
                QFunction::ShowMessageBox(
                    this, tr("Failed to set multicast. The camera will be connected in non-multicast mode."),
                    failureDetail(transmissionStatus), QString(), kCameraIconError);
            // The camera stays connected, as unicast.
            multicast.enabled = false;
            m_devList->SetMulticastInfo(id, multicast);
        }
    }

    // A plain lookup on purpose: existingPanelOf would return null for a camera that has no panel
    // yet, and its features would not be initialised.
    if (auto* panel = dynamic_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(id)))
        panel->InitCameraFeatures(int(multicast.role));
    m_embeddedInfo->SetCamera(id);
    UpdateToolBarsState(kCameraNodeKindCamera, id);
    emit SigUpdateMenuBarActions(kCameraNodeKindCamera, id);
    m_devList->OnCameraOpened(id);
    changeFeatureWidget(id);
    UpdateClassifiedFeatures(id);
    QRenderWidget* cell = cameraRenderCellOf(id);
    if (cell)
        cell->ResetForCamera();
    // The current cell follows the new connection just when this camera is the selected one. A
    // camera opened in the background must not take over the zoom and rotate commands.
    if (id == m_currentCameraId && cell)
        m_currentRenderWidget = cell;
    // This block has its counterparts in OnCloseCamera and OnCameraDisconnect:
    // ConnectCameraSignals with false, removeCollectionCamera and
    // ZELEventLogWidget::DestroyInstance. Something added per camera here needs its removal in
    // both.
    ConnectCameraSignals(id, true);
    COMMONINTERFACE::addCollectionCamera(id);
    if (m_toolBar)
        m_toolBar->EnableBatchButtons(true);
    ZELEventLogWidget::GetInstance(id, this);

    // Registered once the widgets and connections are in place, so that a loss reported right away
    // finds a complete set to take down. This window is the user pointer and must stay alive while
    // the callback is set.
    task->SetDeviceLostCallBack(&QZelCentralWindow::OnCameraException, this);

    if (gige) {
        CheckDriverWorking(id);
        CheckLinkSpeed(id);
        CheckJumboFrame(id);
    }

    // A new connection may raise the packet-loss prompt again.
    m_packetLossIgnored.remove(id);

    // With a single cell the new camera replaces whatever was on show.
    if (COMMONINTERFACE::getRenderLayout() == 0 && m_renderGrid && cell) {
        m_renderGrid->addRenderWidget(0, 0, cell);
        m_renderGrid->SetCurrentCell(0, 0);
    } else if (m_renderGrid && cell) {
        // With four or nine cells the camera shows up where there is room.
        m_renderGrid->PlaceInFreeCell(cell);
    }
    return true;
}

// ---- Checks after a GigE open ------------------------------------------------------------------

void QZelCentralWindow::CheckDriverWorking(int cameraId)
{
    // Reports to the logs and shows no box, unlike the two checks that follow. A missing driver
    // does not stop the camera from being used.
    QCameraBasicTask* entry = findEntry(cameraId);
    QCameraTask* task = entry ? entry->GetCameraTask() : nullptr;
    if (!task)
        return;
    const QString name = entry->GetCameraName();
    if (task->IsDriverWorking()) {
        logLine(QFunction::LevelMessage, name, tr("The GEV driver is enabled."));
        EVLOG_AT(3, kCameraModule, "QZelCentralWindow::CheckDriverWorking", "GigE driver is enabled.");
    } else {
        logLine(QFunction::LevelWarning, name, tr("The GEV driver is not installed or enabled."));
        EVLOG_AT(5, kCameraModule, "QZelCentralWindow::CheckDriverWorking", "GigE driver is not enabled.");
    }
}

void QZelCentralWindow::CheckLinkSpeed(int cameraId)
{
    // A missing task leaves no message, because nothing is then known about the link.
    QCameraTask* task = findCameraTask(cameraId);
    if (!task || task->IsGigabitLink())
        return;
    QFunction::ShowMessageBox(this, tr("The network speed is less than 1.0 Gbps.\nPlease check the network connection."),
                              QString(), tr("Prompt"), kCameraIconInformation);
}

void QZelCentralWindow::CheckJumboFrame(int cameraId)
{
    QCameraBasicTask* entry = findEntry(cameraId);
    if (!entry)
        return;
    // The question concerns the network adapter of this computer, so it is the host's address that
    // is looked up, not the camera's.
    const uint32_t hostAddress = entry->GetHostIp();
    if (hostAddress == kNoHostAddress || COMMONINTERFACE::isJumboPacketEnabled(hostAddress))
        return;
    QFunction::ShowMessageBox(this, tr("Enable the Jumbo Frame of the network\n adapter first via the NIC\nConfigurator."),
                              QString(), tr("Prompt"), kCameraIconInformation);
}

// ---- Close -------------------------------------------------------------------------------------

void QZelCentralWindow::OnCloseCamera(long lCameraID)
{
    // Tear-down goes from the source outwards: callback and feature threads, acquisition,
    // connection, widgets and finally the registry entry. A camera that is not connected is left
    // as it is, its widgets included.
    if (!m_devList)
        return;
    const int id = int(lCameraID);
    QCameraBasicTask* entry = findEntry(id);
    QCameraTask* task = entry ? entry->GetCameraTask() : nullptr;
    if (!task || !task->IsConnected())
        return;

    // Cleared first, so that the deliberate disconnect below is not reported as a device loss and
    // taken down a second time by OnCameraDisconnect.
    task->SetDeviceLostCallBack(nullptr, nullptr);
    // The panel's threads end while the camera is still connected, before the connection is taken
    // away underneath them.
    if (QFeaturesWidget* panel = existingPanelOf(id))
        panel->StopFeatureThreads(true);
    // A QPointer becomes null by itself when the cell is deleted. Stopping and the removal from
    // the grid lie between its uses, which is why it is tested again further down.
    QPointer<QRenderWidget> cell = cameraRenderCellOf(id);
    if (cell && cell->GetCameraID() == id)
        cell->EnableCaptureInfo(false);

    // Ends a recording or a picture capture first.
    OnStopGrabbing(lCameraID, true, false);

    const QString name = entry->GetCameraName();
    // Reached with acquisition stopped, or at least tried: the stop reports its own failure and
    // the disconnect goes ahead either way.
    const int status = entry->_DisConnectCamera();
    if (status != 0) {
        logLine(QFunction::LevelCritical, name,
                tr("Failed to disconnect camera %1: %2").arg(name, QFunction::GetErrorText(status)));
        EVLOG_AT(5, kCameraModule, "QZelCentralWindow::OnCloseCamera", "DisConnectCamera failed.0x%x [CameraID:%d]",
                 sdkStatusOf(status), id);
    } else {
        logLine(QFunction::LevelMessage, name, tr("%1 is disconnected.").arg(name));
        EVLOG_AT(3, kCameraModule, "QZelCentralWindow::OnCloseCamera", "DisConnectCamera succeed. [CameraID:%d]", id);
    }

    // The widgets go whether or not the camera let go cleanly.
    if (m_renderGrid)
        m_renderGrid->removeRenderWidget(id);
    if (cell && cell->GetCameraID() == id)
        cell->StopShow();
    ConnectCameraSignals(id, false);
    COMMONINTERFACE::removeCollectionCamera(id);
    if (m_toolBar)
        m_toolBar->EnableBatchButtons(false);
    UpdateToolBarsState(kCameraNodeKindCamera, id);
    emit SigUpdateMenuBarActions(kCameraNodeKindCamera, id);
    m_devList->OnCameraClosed(id);
    // The dock changes to the shared panel before the camera's own is removed, or it would be left
    // holding a widget that is going away. For a camera that is not selected the dock shows
    // another panel and stays as it is.
    if (id == m_currentCameraId)
        changeFeatureWidget(-1);
    COMMONINTERFACE::removeFeatureTreeWidget(id);

    // Moved to the shared cell before the camera's cell is removed, so that commands for the
    // current cell keep a target.
    if (m_currentRenderWidget && m_currentRenderWidget->GetCameraID() == id)
        m_currentRenderWidget = cameraRenderCellOf(-1);
    COMMONINTERFACE::removeRenderWidget(id);
    UpdateClassifiedFeatures(id);
    if (m_embeddedInfo)
        m_embeddedInfo->SetCamera(id);
    // entry and task are not to be used beyond this point. It stands behind the tool bar and menu
    // updates, which are given the id while the entry is still registered.
    if (QCameraTaskList* registry = QCameraTaskList::GetInstance())
        registry->RemoveCamera(id);
    ZELEventLogWidget::DestroyInstance(id);

    // Comes last because it judges by what the first cell holds after the removals.
    ShowEmptySingleCell(id);
}

// Fills the single cell with the shared one unless another camera occupies it. When camera 2
// closes while camera 5 is on show, 5 is neither -1 nor 2 and the picture stays. If the cell shows
// 2 or -1, the shared cell takes its place.
void QZelCentralWindow::ShowEmptySingleCell(int cameraId)
{
    if (!m_renderGrid || COMMONINTERFACE::getRenderLayout() != 0)
        return;
    if (QRenderWidget* shown = m_renderGrid->GetRenderWidgetAt(0, 0)) {
        const int shownId = shown->GetCameraID();
        if (shownId != -1 && shownId != cameraId)
            return;  // another camera is on show
    }
    // The shared cell also becomes the current one, and the cross lines go because there is no
    // picture left beneath them.
    QRenderWidget* shared = cameraRenderCellOf(-1);
    m_renderGrid->addRenderWidget(0, 0, shared);
    m_currentRenderWidget = shared;
    HideCrossLines();
}

// ---- Acquisition -------------------------------------------------------------------------------

void QZelCentralWindow::OnStartGrabbing(long lCameraID)
{
    OnStartGrabbing(lCameraID, true);
}

// RunOnAllCameras passes false for bIsUpdateTool and refreshes the tool bar and menus once at its
// end, instead of for every camera. A failure shows its box in both cases.
void QZelCentralWindow::OnStartGrabbing(long lCameraID, bool bIsUpdateTool)
{
    const int id = int(lCameraID);
    QCameraBasicTask* entry = findEntry(id);
    QCameraTask* task = entry ? entry->GetCameraTask() : nullptr;
    if (!task)
        return;

    // The window's remembered choices are applied before StartGrabbing(), so that the first
    // pictures already follow them. Filter and synchronisation need a call each, as one mode value
    // carries just one of them.
    ApplyDisplayMode(m_displayMode, id);
    ApplyRenderMode(m_filterMode, id);
    ApplyRenderMode(m_verticalSync, id);

    QLocalCfg* settings = QLocalCfg::GetInstance();
    // Without settings the engine counts as 0. The dispatcher stores 1 for GDI, and with that
    // value the rotate buttons are disabled.
    const int engine = settings ? settings->GetRenderEngine() : 0;
    emit SigHBEngineChanged(uint(engine), m_currentCameraId);
    if (bIsUpdateTool && m_toolBar)
        m_toolBar->EnableRotateButtons(engine != 1);

    const QString name = entry->GetCameraName();
    // On failure the method returns before the cell, panel and button states are touched, so they
    // keep showing a stopped camera. The display settings applied above remain.
    const int status = task->StartGrabbing();
    if (status != 0) {
        const QString detail = failureDetail(status);
        QFunction::ShowMessageBox(this, tr("Failed to start acquisition."), detail, QString(), kCameraIconError);
        logLine(QFunction::LevelCritical, name, tr("%1 failed to start acquisition. (%2)").arg(name, detail));
        EVLOG_AT(5, kCameraModule, "QZelCentralWindow::OnStartGrabbing", "StartGrabbing failed. 0x%x [CameraID:%d]",
                 sdkStatusOf(status), id);
        return;
    }

    // A new run: the packet-loss prompt may come again.
    m_packetLossIgnored.remove(id);
    logLine(QFunction::LevelMessage, name, tr("%1 started acquisition.").arg(name));
    EVLOG_AT(3, kCameraModule, "QZelCentralWindow::OnStartGrabbing", "StartGrabbing Succeed. [CameraID:%d]", id);
    // The cell must really belong to this camera. It receives the display mode separately from the
    // task, and before it begins to show pictures.
    if (QRenderWidget* cell = cameraRenderCellOf(id); cell && cell->GetCameraID() == id) {
        cell->OnDispalyModeChanged(m_displayMode);
        cell->StartShow();
    }
    if (QFeaturesWidget* panel = existingPanelOf(id))
        panel->OnCameraStartGrabbing();
    UpdateClassifiedFeatures(id);
    if (bIsUpdateTool) {
        UpdateToolBarsState(kCameraNodeKindCamera, id);
        emit SigUpdateMenuBarActions(kCameraNodeKindCamera, id);
        UpdateCrossLineButtons();
    }
    // Not tied to bIsUpdateTool: the grid marks the state of each camera, so a batch run has to
    // report every one that started.
    if (m_renderGrid)
        m_renderGrid->UpdateCameraState(id);
}

// The shorter forms fill in true for what is left out. OnCloseCamera takes the full form with
// false for the features, because the panel it would refresh is removed a moment later.
void QZelCentralWindow::OnStopGrabbing(long lCameraID)
{
    OnStopGrabbing(lCameraID, true, true);
}

void QZelCentralWindow::OnStopGrabbing(long lCameraID, bool bIsUpdateTool)
{
    OnStopGrabbing(lCameraID, bIsUpdateTool, true);
}

// A recording or picture capture is ended even if the camera turns out not to be grabbing. After a
// failed stop the method returns early, and buttons, cell and panels keep their running state.
void QZelCentralWindow::OnStopGrabbing(long lCameraID, bool bIsUpdateTool, bool bNeedUpdateFeature)
{
    const int id = int(lCameraID);
    QCameraBasicTask* entry = findEntry(id);
    QCameraTask* task = entry ? entry->GetCameraTask() : nullptr;
    if (!task)
        return;

    // The record operation toggles: each state is read again right before it is ended.
    if (task->IsRecording())
        OnActionRecord(lCameraID, true, true, false);
    // Tested after the recording has been ended, not together with it. If the first call ended
    // both, this test is false; a state read beforehand would make the second call start something
    // new.
    if (task->IsSavingImages())
        OnActionRecord(lCameraID, true, true, false);

    // An idle camera ends here without a log line or refresh, so callers need not check first.
    if (!task->IsGrabbing())
        return;
    const QString name = entry->GetCameraName();
    const int status = task->StopGrabbing();
    if (status != 0) {
        logLine(QFunction::LevelCritical, name,
                tr("%1 failed to stop acquisition. (%2)").arg(name, QFunction::GetErrorText(status)));
        EVLOG_AT(5, kCameraModule, "QZelCentralWindow::OnStopGrabbing", "StopGrabbing failed. 0x%x [CameraID:%d]",
                 sdkStatusOf(status), id);
        return;
    }

    logLine(QFunction::LevelMessage, name, tr("%1 stopped acquisition.").arg(name));
    EVLOG_AT(3, kCameraModule, "QZelCentralWindow::OnStopGrabbing", "StopGrabbing succeed. [CameraID:%d]", id);
    if (bIsUpdateTool) {
        UpdateToolBarsState(kCameraNodeKindCamera, id);
        emit SigUpdateMenuBarActions(kCameraNodeKindCamera, id);
        UpdateCrossLineButtons();
    }
    // HideSubView() and a repaint, but no StopShow(): the cell stays assigned to the camera, ready
    // for the next start.
    if (QRenderWidget* cell = cameraRenderCellOf(id); cell && cell->GetCameraID() == id) {
        cell->HideSubView();
        cell->update();
    }
    if (bNeedUpdateFeature) {
        if (QFeaturesWidget* panel = existingPanelOf(id))
            panel->OnCameraStopGrabbing();
        UpdateClassifiedFeatures(id);
    }
    if (m_renderGrid)
        m_renderGrid->UpdateCameraState(id);
}

// Acts on the node selected in the device tree, not on m_currentCameraId.
void QZelCentralWindow::ToggleConnect()
{
    QVariant data;
    if (!m_devList || !m_devList->GetCurrentItemData(data))
        return;
    // The item data packs two numbers into a QSize: the width is the node kind, the height the
    // camera id. QSize(5, 3) stands for kind 5, a camera node, with id 3. Other kinds of node are
    // ignored.
    const QSize node = data.toSize();
    if (!isCameraNodeKind(node.width()))
        return;
    const int id = node.height();
    QCameraTask* task = findCameraTask(id);
    if (task && task->IsConnected())
        OnCloseCamera(id);
    else
        OnOpenCamera(id, true);
}

// Works on the selected camera and needs a current cell. OnMultiRenderContinousShot does the same
// for the camera whose id it is given, whichever is selected.
void QZelCentralWindow::ToggleGrabbing()
{
    if (!m_currentRenderWidget)
        return;
    QCameraTask* task = findCameraTask(m_currentCameraId);
    if (!task)
        return;
    if (task->IsGrabbing())
        OnStopGrabbing(m_currentCameraId, true, true);
    else
        OnStartGrabbing(m_currentCameraId, true);
}

void QZelCentralWindow::OnMultiRenderContinousShot(long lCameraID)
{
    QCameraTask* task = findCameraTask(int(lCameraID));
    if (!task)
        return;
    if (task->IsGrabbing())
        OnStopGrabbing(lCameraID, true, true);
    else
        OnStartGrabbing(lCameraID, true);
}

// Starting from the open state leaves cameras that are already grabbing alone; StopAllGrabbing
// picks exactly those.
void QZelCentralWindow::StartAllGrabbing()
{
    RunOnAllCameras(CAMERA_STATE_OPEN);
}

void QZelCentralWindow::StopAllGrabbing()
{
    RunOnAllCameras(CAMERA_STATE_GRABBING);
}

// Does the opposite of what fromState says: open cameras are started, grabbing ones stopped. The
// state is read when a camera's turn comes, so changes made during the run are taken into account.
// The walk ends at the first entry without a task.
void QZelCentralWindow::RunOnAllCameras(int fromState)
{
    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    if (!registry)
        return;
    // Copied at the start, because the events handled during the run may change the selection.
    const int current = m_currentCameraId;
    bool currentTouched = false;
    // Positions are read afresh each round: the pending events processed in between may
    // close or lose a camera and so remove its entry.
    for (int position = 0; position < registry->GetCount(); ++position) {
        QCameraBasicTask* entry = registry->GetCameraAt(position);
        QCameraTask* task = entry ? entry->GetCameraTask() : nullptr;
        if (!task)
            break;
        // The id is taken out while the entry is known to be there. After the start or stop, only
        // this copy is used.
        const int id = entry->GetIndex();
        if (task->GetState() == fromState) {
            if (fromState == CAMERA_STATE_OPEN)
                OnStartGrabbing(id, false);
            else
                OnStopGrabbing(id, false, true);
            currentTouched = currentTouched || id == current;
        }
        // Keeps the window responsive between cameras. It may run other slots of this class, so
        // neither entry nor task may be used after it in the same round.
        QCoreApplication::processEvents();
    }
    // Also after an early end, so that the tool bar shows what did change.
    if (currentTouched) {
        // One refresh for the whole run, and just when the camera that was selected at its start
        // took part.
        UpdateToolBarsState(kCameraNodeKindCamera, current);
        emit SigUpdateMenuBarActions(kCameraNodeKindCamera, current);
    }
}

// ---- Device loss -------------------------------------------------------------------------------

void QZelCentralWindow::OnCameraException(void* user, int cameraId)
{
    // SDK thread: only the queued signal; everything else runs on the GUI thread.
    if (user)
        emit static_cast<QZelCentralWindow*>(user)->SigCameraDisconnect(long(cameraId));
}

// The GUI side of a device loss. Unlike OnCloseCamera it calls neither StopGrabbing() nor
// _DisConnectCamera(); it ends recordings, takes the widgets down and drops the registry entry.
void QZelCentralWindow::OnCameraDisconnect(long lCameraID)
{
    const int id = int(lCameraID);
    QCameraBasicTask* entry = findEntry(id);
    QCameraTask* task = entry ? entry->GetCameraTask() : nullptr;
    if (!task)
        return;

    // Full screen ends first, while the cell it shows still exists.
    if (m_renderGrid && m_renderGrid->IsFullScreen())
        m_renderGrid->SwitchFullScreen(m_renderGrid->GetCurrentRenderWidget());

    // Pending events may close the camera meanwhile: it is looked up again after each.
    if (task->IsRecording()) {
        OnActionRecord(lCameraID, true, true, false);
        QCoreApplication::processEvents();
        if (!(task = findCameraTask(id)))
            return;
    }
    if (task->IsSavingImages()) {
        OnActionRecord(lCameraID, true, true, false);
        QCoreApplication::processEvents();
        if (!(task = findCameraTask(id)))
            return;
    }
    // The pointer from the top of the method may be stale after the events. It needs no null test:
    // task was found through this same entry, and nothing has run in between.
    entry = findEntry(id);

    const QString name = entry->GetCameraName();
    logLine(QFunction::LevelCritical, name, tr("\"%1\" is offline.").arg(name));
    EVLOG_AT(5, kCameraModule, "QZelCentralWindow::OnCameraDisconnect", "Device is offline. [CameraID:%d]", id);

    if (QFeaturesWidget* panel = existingPanelOf(id))
        panel->StopFeatureThreads(true);
    // A cell that shows a different camera is let go here, so that the steps below do not stop or
    // remove it.
    QPointer<QRenderWidget> cell = cameraRenderCellOf(id);
    if (cell && cell->GetCameraID() != id)
        cell = nullptr;
    if (cell)
        cell->EnableCaptureInfo(false);
    ZELEventLogWidget::DestroyInstance(id);

    // The camera's widgets go as on a close: per-camera connections, status row, the
    // Features dock's panel (swapped out before the panel is deleted with the node).
    ConnectCameraSignals(id, false);
    COMMONINTERFACE::removeCollectionCamera(id);
    if (id == m_currentCameraId)
        changeFeatureWidget(-1);

    // Removed before the tree node: whatever runs on the node's removal or in the events after it
    // finds no camera under this id and cannot start a second tear-down. The name used above is a
    // copy.
    if (QCameraTaskList* registry = QCameraTaskList::GetInstance())
        registry->RemoveCamera(id);
    if (m_devList) {
        m_devList->RemoveCameraNode(id);
        QCoreApplication::processEvents();
    }

    // A camera without a node in the tree keeps its cell and panel after the node's
    // removal: they go here.
    if (m_renderGrid)
        m_renderGrid->removeRenderWidget(id);
    // Null if the cell was already deleted along with the tree node; the QPointer makes that
    // visible here.
    if (cell) {
        cell->StopShow();
        COMMONINTERFACE::removeRenderWidget(id);
    }
    COMMONINTERFACE::removeFeatureTreeWidget(id);
    // The pointer has gone null if the lost camera's cell was the current one and has been
    // deleted. The shared cell then steps in, while a current cell of another camera is kept.
    if (!m_currentRenderWidget)
        m_currentRenderWidget = cameraRenderCellOf(-1);
    if (m_toolBar)
        m_toolBar->EnableBatchButtons(false);
    ShowEmptySingleCell(id);

    // The dialog is built again on next use. One of its pages may be waiting in a box or
    // file dialog right now: it goes once that has returned.
    WindowRemoval::Remove(m_classifiedFeatures.data());
    m_classifiedFeatures = nullptr;
    emit SigUpdateMenuBarActions(kCameraNodeKindCamera, id);
}

// ---- Packet loss -------------------------------------------------------------------------------

void QZelCentralWindow::OnLossPacketSerious()
{
    // The sender tells which camera is losing packets. If the slot is reached in another way,
    // qobject_cast gives null and the selected camera is assumed.
    auto* cell = qobject_cast<QRenderWidget*>(sender());
    const int cameraId = cell ? cell->GetCameraID() : m_currentCameraId;
    // Told "Ignore" for this acquisition run: the cell reports several times a second.
    if (m_packetLossIgnored.contains(cameraId) || m_adjustBoxShown)
        return;
    // Kept until the answer arrives in OnSigAdjustMsgBtn, when another camera may be selected.
    m_adjustCameraId = cameraId;
    EmitAdjustShowMsg(QObject::tr("Prompt"), tr("Too many packet losses. Please adjust the bandwidth. "));
}

// The answer is recognised by the translated text of the button, so the box must label it with the
// same translation of "Ignore". Any other text is taken as the wish to adjust: acquisition stops
// and the options open.
void QZelCentralWindow::OnSigAdjustMsgBtn(QString strName)
{
    // Cleared for either answer, before the branches, so that a later loss can raise the prompt
    // again.
    m_adjustBoxShown = false;
    // "Ignore" dismisses the prompt for the rest of this acquisition run.
    if (strName == tr("Ignore")) {
        // Stored per camera id, so the others can still prompt. A new connection or a successful
        // start takes the id out again.
        m_packetLossIgnored.insert(m_adjustCameraId);
        return;
    }
    // The camera that reported the loss, whichever camera is selected now.
    const int cameraId = m_adjustCameraId;
    // The camera is stopped before the options open and is not started again here; that is left to
    // the user.
    OnStopGrabbing(cameraId, true, true);
    ShowOptions(kOptionsNetworkPage, true, cameraId);
}

// Stops the selected camera, then the timer, so that the timer does not ask for the stop again. If
// the camera is already idle, the stop does nothing and the timer still ends.
void QZelCentralWindow::OnSingleStopRander()
{
    OnStopGrabbing(m_currentCameraId, true, true);
    if (m_stopTimer)
        m_stopTimer->stop();
}
