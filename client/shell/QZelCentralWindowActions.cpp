// The action dispatcher of the central window: every command id from 6 to 56 of the menus,
// the control tool bar and the device caption bar; the view settings it owns (display mode,
// filtering, vertical synchronisation, rendering engine, window division), the options
// launcher and the "Basic Features" dialog.
#include "QZelCentralWindow.h"

#include "ActionId.h"
#include "COMMONINTERFACE.h"
#include "CtlKitDesktopOpen.h"
#include "DeviceRecordValues.h"
#include "Evlog.h"
#include "IZELListen.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "QClassifiedFeaturesWidget.h"
#include "QDevListWidget.h"
#include "QFeaturesWidget.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "QOptionsWidget.h"
#include "QAboutDlg.h"
#include "ZELActionCommandWidget.h"
#include "ZELFileAccessDialog.h"
#include "QRenderWidget.h"
#include "QZelToolBar.h"
#include "ZELCrossLine.h"
#include "ZELCrossHelperWidget.h"
#include "ZELEventLogWidget.h"
#include "ZELInterface.h"
#include "ZELMultiRenderWidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <QVariant>

#include <new>

namespace {

constexpr const char* kModule = "ZEL";
// ApplyDivision hands this value, by address, to the listeners of LISTEN_SELECTION_CHANGED to
// announce a camera selection.
constexpr int kNodeKindCamera = 5;
// The display threads pick a new mode up within this time; the grid is repainted after it.
constexpr unsigned long kDisplayModeSettleMs = 200;
constexpr int kIconInformation = 1;
constexpr int kIconError = 3;
// Same value as QDialog::Accepted. ShowOptions applies the settings to the running cameras on this
// result of exec() and on no other.
constexpr int kDialogAccepted = 1;

// Gives null for a missing registry, a negative id, an unknown camera and an entry without a task,
// so the id -1 for "no camera" can be passed in as it is. A task that is found need not be
// connected; ApplyDisplayMode tests that itself.
QCameraTask* findTask(int cameraId)
{
    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    QCameraBasicTask* entry = registry && cameraId >= 0 ? registry->GetCamera(cameraId) : nullptr;
    return entry ? entry->GetCameraTask() : nullptr;
}

// The id goes on unchecked, -1 included: ApplyDivision uses that to fetch a cell when the grid
// shows no camera. The cast turns a widget of another type into null.
QRenderWidget* renderCellOf(int cameraId)
{
    return dynamic_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(cameraId));
}

// Does not ask hasFeatureTreeWidget() first. Code that wants just the panels already there has to
// ask by itself, as ShowOptions does in its walk.
QFeaturesWidget* panelOf(int cameraId)
{
    return dynamic_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(cameraId));
}

// Every connected camera task of the registry, or only the one with the index.
template <typename Fn>
void forConnectedCameras(int cameraId, Fn fn)
{
    // Entries without a task or with an unconnected one are passed over and the walk goes on to
    // the next. Without a registry the call does nothing.
    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    if (!registry)
        return;
    for (int position = 0; position < registry->GetCount(); ++position) {
        QCameraBasicTask* entry = registry->GetCameraAt(position);
        // The id is compared with GetIndex(), not with the position in the list. With cameraId 3
        // the entry whose index is 3 gets through wherever it stands; with -1 the index is not
        // compared at all.
        if (!entry || (cameraId != -1 && entry->GetIndex() != cameraId))
            continue;
        QCameraTask* task = entry->GetCameraTask();
        if (task && task->IsConnected())
            fn(task);
    }
}

}  // namespace

// Menu actions carry their command id in data() and so share the dispatcher with the tool bar.
// toInt() yields 0 for data that is no number, so a new action needs its id set there to have an
// effect.
void QZelCentralWindow::OnMenuActionTriggered(QAction* pAction)
{
    if (!pAction)
        return;
    OnToolBarBtnClicked(pAction->data().toInt());
}

// Common entry for the menus and the tool bar. Until the tool bar exists no command runs, not even
// one that has nothing to do with it.
void QZelCentralWindow::OnToolBarBtnClicked(int nIndex)
{
    if (!m_toolBar)
        return;
    // Runs ahead of the switch, so an editor left open in the feature panel is closed before the
    // command changes the camera, and also for an id that ends in the default branch.
    if (QFeaturesWidget* panel = panelOf(m_currentCameraId))
        panel->CloseEditor(false, true);

    // May be null when no cell is current; the zoom and rotate commands are then dropped without a
    // message.
    QRenderWidget* cell = m_currentRenderWidget.data();
    switch (nIndex) {
    case ActionId::ZoomIn:
        if (cell)
            cell->ZoomIn();
        break;
    case ActionId::ZoomOut:
        if (cell)
            cell->ZoomOut();
        break;
    case ActionId::FitWindow:
        if (cell)
            cell->FitWindow();
        break;
    case ActionId::ActualSize:
        if (cell)
            cell->ZoomActualSize();
        break;
    case ActionId::RotateLeft:
        if (cell)
            cell->RotateLeft();
        break;
    case ActionId::RotateRight:
        if (cell)
            cell->RotateRight();
        break;
    case ActionId::CrossLines:
        ToggleCrossLines();
        break;
    case ActionId::CrossHelper:
        ToggleCrossHelper();
        break;
    // Goes to the connected cameras at once and is then remembered: OnStartGrabbing applies
    // m_displayMode again, which is how a camera opened later gets the same mode.
    case ActionId::DisplayMode30:
    case ActionId::DisplayMode60:
    case ActionId::DisplayOff:
        SetDisplayMode(nIndex, -1);
        m_displayMode = nIndex;
        break;
    // Filter and vertical synchronisation both travel through ApplyRenderMode but are remembered
    // in separate fields. One field for both would lose the filter on a change of the
    // synchronisation, since OnStartGrabbing replays the two values one after the other.
    case ActionId::FilterDisabled:
    case ActionId::FilterNearest:
    case ActionId::FilterBilinear:
    case ActionId::FilterAnisotropic:
    case ActionId::FilterPyramid:
    case ActionId::FilterGaussian:
        ApplyRenderMode(nIndex, -1);
        m_filterMode = nIndex;
        break;
    case ActionId::VerticalSyncOn:
    case ActionId::VerticalSyncOff:
        ApplyRenderMode(nIndex, -1);
        m_verticalSync = nIndex;
        break;
    // The settings store 0 for Direct3D and 1 for GDI, not the command id. OnStartGrabbing reads
    // that number back and enables the rotate buttons unless it is 1.
    case ActionId::EngineDirect3D:
    case ActionId::EngineGDI:
        if (QLocalCfg* settings = QLocalCfg::GetInstance())
            settings->SetRenderEngine(nIndex == ActionId::EngineDirect3D ? 0 : 1);
        emit SigUpdateMenuActions(nIndex);
        emit SigHBEngineChanged(uint(nIndex), m_currentCameraId);
        break;
    case ActionId::Division1:
    case ActionId::Division4:
    case ActionId::Division9:
        OnActionChangeMultiFrame(nIndex);
        break;
    case ActionId::Connect:
        ToggleConnect();
        break;
    case ActionId::Grab:
        ToggleGrabbing();
        break;
    case ActionId::StartAll:
        StartAllGrabbing();
        break;
    case ActionId::StopAll:
        StopAllGrabbing();
        break;
    case ActionId::SaveImage:
        OnActionSaveImg();
        break;
    // The operation toggles: OnStopGrabbing ends a running recording with these same arguments.
    case ActionId::Record:
        OnActionRecord(m_currentCameraId, true, true, false);
        break;
    case ActionId::BasicFeatures:
        OpenBasicFeatures();
        break;
    // The task is looked up first because panelOf also accepts -1, which stands for the shared
    // panel and has no camera to load features into.
    case ActionId::ImportFeatures:
        if (findTask(m_currentCameraId))
            if (QFeaturesWidget* panel = panelOf(m_currentCameraId))
                panel->LoadFeatures(false, QString());
        break;
    case ActionId::ExportFeatures:
        if (findTask(m_currentCameraId))
            if (QFeaturesWidget* panel = panelOf(m_currentCameraId))
                panel->SaveFeatures(false, QString());
        break;
    case ActionId::FileAccess:
        if (findTask(m_currentCameraId))
            ShowFileAccess();
        break;
    case ActionId::EventMonitor:
        if (findTask(m_currentCameraId))
            ZELEventLogWidget::ShowMonitor(m_currentCameraId);
        break;
    case ActionId::SaveGenICamXml:
        OnActionSaveGenICamXml();
        break;
    case ActionId::AddRemoteCamera:
        if (m_devList)
            m_devList->OnActionAdd();
        break;
    // The page is the distance from OptionsGeneral, so these ids must stay consecutive and in page
    // order. General gives page 0, and Network has to give 2, the page number that the packet-loss
    // prompt passes to ShowOptions directly.
    case ActionId::OptionsGeneral:
    case ActionId::OptionsRecording:
    case ActionId::OptionsNetwork:
    case ActionId::OptionsBuffer:
    case ActionId::OptionsResend:
        ShowOptions(nIndex - ActionId::OptionsGeneral, false);
        break;
    case ActionId::IpConfigurator:
        LaunchIpConfigurator();
        break;
    case ActionId::FirmwareUpdater:
        LaunchFirmwareUpdater();
        break;
    case ActionId::SystemInfo:
        LaunchSystemInfo();
        break;
    case ActionId::ImportExportTool:
        LaunchImportExportTool();
        break;
    case ActionId::ActionCommand:
        ShowActionCommand();
        break;
    case ActionId::English:
        SwitchToEnglish();
        break;
    case ActionId::Chinese:
        SwitchToChinese();
        break;
    case ActionId::UserManual:
        ShowUserManual();
        break;
    case ActionId::About:
        ShowAbout();
        break;
    default:
        break;
    }
}

namespace {
// One value for the whole process. As a local static it is built on first use, so SetManualFolder
// can be called early without depending on the order in which global objects are initialised.
QString& manualFolder()
{
    static QString folder;
    return folder;
}
}  // namespace

// Nothing is cached, so the next UserManualPath() call uses the new folder. An empty string brings
// back the "manual" folder beside the program.
void QZelCentralWindow::SetManualFolder(const QString& folder)
{
    manualFolder() = folder;
}

// Returns where the manual should be, not a promise that it is there. ShowUserManual tests the
// file and puts the same path into its message.
QString QZelCentralWindow::UserManualPath()
{
    const QString folder = manualFolder().isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/manual")
                                                    : manualFolder();
    const QString english = folder + QStringLiteral("/en/index.html");
    if (ZELInterface::language() == QLatin1String("En"))
        return english;
    const QString chinese = folder + QStringLiteral("/zh_CN/index.html");
    // The condition covers the whole "or". Chinese page present: Chinese. Chinese missing, English
    // present: English. Both missing: the Chinese path again, so that the message names the place
    // that belongs to the chosen language.
    return QFileInfo::exists(chinese) || !QFileInfo::exists(english) ? chinese : english;
}

void QZelCentralWindow::ShowUserManual()
{
    const QString path = UserManualPath();
    // Without the manual, or without a browser that shows it, the user learns where it is.
    if (!QFileInfo::exists(path)) {
        QFunction::ShowMessageBox(this, tr("The user manual is not installed. It belongs here:\n%1")
                                            .arg(QDir::toNativeSeparators(path)),
                                  QString(), QString(), kIconInformation);
        return;
    }
    // The outcome arrives in the callback. It holds its own copy of the path, because the local
    // variable may be gone by the time it is called.
    CtlKitDesktopOpen::open(QUrl::fromLocalFile(path), this, [this, path](bool opened) {
        if (!opened)
            QFunction::ShowMessageBox(this, tr("No program on this computer opens the user manual. Open this file "
                                               "in a web browser:\n%1")
                                                .arg(QDir::toNativeSeparators(path)),
                                      QString(), QString(), kIconInformation);
    });
}

// ---- View settings -----------------------------------------------------------------------------

void QZelCentralWindow::SetDisplayMode(int mode, int cameraId)
{
    // The menus and the signal's receivers hear of the mode even when no camera is connected. Here
    // -1 addresses the connected cameras of the whole registry.
    emit SigUpdateMenuActions(mode);
    emit SigDisplayModeChanged(mode);
    forConnectedCameras(cameraId, [mode](QCameraTask* task) { task->SetDisplayMode(mode); });
    // Blocks the calling thread for 200 ms, and the repaint must stay behind it, or the grid could
    // be drawn while the old mode is still in use. ApplyDisplayMode does without the wait and
    // suits the start of a single camera.
    QThread::msleep(kDisplayModeSettleMs);
    if (m_renderGrid)
        m_renderGrid->repaint();
}

// Differs from SetDisplayMode in three ways: no wait, no SigDisplayModeChanged, and one camera at
// most. An id of -1 finds no task here and so reaches no camera.
void QZelCentralWindow::ApplyDisplayMode(int mode, int cameraId)
{
    emit SigUpdateMenuActions(mode);
    if (QCameraTask* task = findTask(cameraId); task && task->IsConnected())
        task->SetDisplayMode(mode);
    if (m_renderGrid)
        m_renderGrid->repaint();
}

// Takes a filter id as well as a synchronisation id. The menu signal goes out first and does not
// depend on a connected camera.
void QZelCentralWindow::ApplyRenderMode(int mode, int cameraId)
{
    emit SigUpdateMenuActions(mode);
    forConnectedCameras(cameraId, [mode](QCameraTask* task) { task->SetRenderMode(mode); });
}

// ---- Window division ---------------------------------------------------------------------------

void QZelCentralWindow::OnActionChangeMultiFrame(int id)
{
    // The range test lets through whatever lies between the two ids, and the subtraction below
    // turns it into the layout number. Division1, 4 and 9 must therefore be consecutive: they
    // become layouts 0, 1 and 2, and 0 is tested elsewhere as the single cell.
    if (id < ActionId::Division1 || id > ActionId::Division9)
        return;
    QLocalCfg* settings = QLocalCfg::GetInstance();
    if (!settings)
        return;
    emit SigUpdateMenuActions(id);
    const int before = COMMONINTERFACE::getRenderLayout();
    const int division = id - ActionId::Division1;
    settings->SetFrameShowFlage(division);
    COMMONINTERFACE::setRenderLayout(division);
    // Sent after setRenderLayout(), so a listener that reads the layout gets the new one, and left
    // out when the same division is chosen again. ApplyDivision runs in both cases and puts the
    // single cell back in place.
    if (division != before)
        COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_RENDER_LAYOUT_CHANGED, nullptr);
    ApplyDivision();
    EVLOG_AT(3, kModule, "QZelCentralWindow::OnActionChangeMultiFrame", "Current RenderWidgetLayout : %d",
             COMMONINTERFACE::getRenderLayout());
}

// Brings the window in line with the layout already set; it does not change the layout. Several
// cells: the cross lines and the helper are hidden, their buttons released, and the work ends.
// Single cell: the camera in the first cell is placed there again and becomes the selected one.
void QZelCentralWindow::ApplyDivision()
{
    if (COMMONINTERFACE::getRenderLayout() != 0) {
        // Cross lines exist only over a single cell.
        if (m_horCrossLine)
            m_horCrossLine->hide();
        if (m_verCrossLine)
            m_verCrossLine->hide();
        if (m_toolBar) {
            m_toolBar->SetCrossLineBtnState(false);
            m_toolBar->SetCrossHelperBtnState(false);
        }
        if (m_crossHelper)
            m_crossHelper->hide();
        return;
    }
    if (!m_renderGrid || !QCameraTaskList::GetInstance())
        return;
    // Stays -1 when the grid has no cells. The -1 cell is then placed, and the return after it
    // keeps an empty view from being announced as a camera selection.
    int camera = -1;
    if (m_renderGrid->GetRenderWidgetCount() > 0) {
        if (QRenderWidget* first = m_renderGrid->GetRenderWidgetAt(0, 0))
            camera = first->GetCameraID();
    }
    m_renderGrid->addRenderWidget(0, 0, renderCellOf(camera));
    if (camera == -1)
        return;
    // The current id is set before the listeners are told, so that they find the new camera when
    // they ask for it. They get the address of a local variable, valid just for the duration of
    // the call: a listener must copy the value, not keep the pointer.
    COMMONINTERFACE::setCurrentCameraID(camera);
    int kind = kNodeKindCamera;
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_SELECTION_CHANGED, &kind);
    m_renderGrid->SetCurrentCell(0, 0);
}

// ---- Options -----------------------------------------------------------------------------------

void QZelCentralWindow::ShowOptions(int page, bool showBandwidth, int cameraId)
{
    QOptionsWidget dialog(this, 0);
    // For cameraId, -2 means the selected camera. Another value is used as given, so the
    // packet-loss prompt can open the page for a camera that is not selected.
    if (!dialog.Init(cameraId == -2 ? m_currentCameraId : cameraId, page, showBandwidth)) {
        QFunction::ShowMessageBox(this, tr("Failed to open the Option window."), QString(), QString(), kIconError);
        return;
    }
    if (dialog.exec() != kDialogAccepted)
        return;

    // From here on the accepted settings are carried over to what is already running: first the
    // device search, then the camera tasks, then the feature panels.
    if (m_devList)
        m_devList->ReloadAutoScan();
    QLocalCfg* settings = QLocalCfg::GetInstance();
    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    if (settings && registry) {
        // The walk ends at the first entry without a camera task, as every batch walk does.
        for (int position = 0; position < registry->GetCount(); ++position) {
            QCameraBasicTask* entry = registry->GetCameraAt(position);
            QCameraTask* task = entry ? entry->GetCameraTask() : nullptr;
            if (!task)
                break;
            task->OnSetThrowAbnormalImage(settings->GetAutoLostPacketConfig());
            task->SetImageNodeNum(uint32_t(settings->GetSDKBufferSize()));
            // Asking first limits the update to panels that exist.
            if (COMMONINTERFACE::hasFeatureTreeWidget(entry->GetIndex()))
                if (QFeaturesWidget* panel = panelOf(entry->GetIndex()))
                    panel->SyncUserLevel();
        }
    }
    // The panel with id -1 belongs to no registry entry, so the walk above cannot reach it.
    if (QFeaturesWidget* shared = panelOf(-1))
        shared->SyncUserLevel();
}

// ---- Dialogs of other commands -----------------------------------------------------------------

void QZelCentralWindow::ShowFileAccess()
{
    // The dialog lives on the stack and is gone once exec() returns. A lack of memory, while
    // building or while running it, ends in a log line; other exceptions pass through to the
    // caller.
    try {
        ZELFileAccessDialog dialog(m_currentCameraId, this);
        dialog.exec();
    } catch (const std::bad_alloc&) {
        EVLOG_AT(5, kModule, "QZelCentralWindow::ShowFileAccess", "the file access dialog cannot be built");
    }
}

void QZelCentralWindow::ShowActionCommand()
{
    // Built on first use, owned by this window as its parent, and shown again later. The device
    // list is handed over on every showing, not just on the first.
    if (!m_actionCommand) {
        try {
            m_actionCommand = new ZELActionCommandWidget(this);
        } catch (const std::bad_alloc&) {
            EVLOG_AT(5, kModule, "QZelCentralWindow::ShowActionCommand", "the action command window cannot be built");
            return;
        }
    }
    m_actionCommand->SetNetworks(m_devList);
    m_actionCommand->show();
}

void QZelCentralWindow::ShowAbout()
{
    try {
        QAboutDlg dialog(this);
        dialog.exec();
    } catch (const std::bad_alloc&) {
        EVLOG_AT(5, kModule, "QZelCentralWindow::ShowAbout", "the About dialog cannot be built");
    }
}

// ---- "Basic Features" --------------------------------------------------------------------------

void QZelCentralWindow::OpenBasicFeatures()
{
    // A task is enough here; the connection is not tested. Recording and picture capture each
    // refuse the dialog with a message of their own before anything is hidden or built.
    QCameraTask* task = findTask(m_currentCameraId);
    if (!task)
        return;
    if (task->IsRecording()) {
        QFunction::ShowMessageBox(this, tr("Failed to open the Feature settings window. \nStop recording first."),
                                  QString(), QString(), kIconInformation);
        return;
    }
    if (task->IsSavingImages()) {
        QFunction::ShowMessageBox(this, tr("Failed to open the Feature settings window. Stop capturing first."),
                                  QString(), QString(), kIconInformation);
        return;
    }
    if (m_currentRenderWidget)
        m_currentRenderWidget->HideSubView();

    // The member is set after Init() and connect() have both succeeded, so other code does not
    // meet a half-built dialog. After a failure it stays null and the next call tries again.
    if (!m_classifiedFeatures) {
        auto* dialog = new QClassifiedFeaturesWidget(this);
        dialog->setObjectName(QStringLiteral("ZELClassfiedFeaturesWidget"));
        // Connections by SIGNAL and SLOT text are matched at run time. The slot name must be
        // spelled exactly as declared; otherwise connect() returns false and the dialog is
        // discarded.
        if (!dialog->Init() || !connect(dialog, SIGNAL(SigClosedWidget()), this, SLOT(OnClassifedFeatuerClosed()))) {
            delete dialog;
            return;
        }
        dialog->setModal(false);
        m_classifiedFeatures = dialog;
    }

    // Keeps its default role when there is no device list.
    MulticastInfo multicast;
    if (m_devList)
        m_devList->GetMulticastInfo(m_currentCameraId, multicast);
    // An open dialog is reused when the command comes again, perhaps for another camera. Camera
    // and role are therefore set each time, before the page is refreshed and shown.
    m_classifiedFeatures->SetCamera(m_currentCameraId, int(multicast.role));
    m_classifiedFeatures->RefreshPage(-1);
    m_classifiedFeatures->show();
}

// Runs inside the dialog's own signal. deleteLater() leaves the object alive until control is back
// in the event loop; a plain delete would destroy the sender in the middle of its emission.
// Clearing the member at once makes the next OpenBasicFeatures build a new dialog.
void QZelCentralWindow::OnClassifedFeatuerClosed()
{
    if (m_classifiedFeatures)
        m_classifiedFeatures->deleteLater();
    m_classifiedFeatures = nullptr;
    if (QFeaturesWidget* panel = panelOf(m_currentCameraId))
        panel->RequestFeatureUpdate(0, QString(), 14);
}
