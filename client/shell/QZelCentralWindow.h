// The client area of the main window and the hub of the client: the docks (device tree,
// features, log, status, embedded information), the render grid, the control tool bar,
// the cross lines, and every camera-level operation the user can start from the device
// tree, the menus, the tool bars and the render grid.
//
// The operations are spread over several sources by topic:
//   QZelCentralWindow.cpp         construction, docks, wiring, listener bus, message relays
//   QZelCentralWindowCamera.cpp   open, close, acquisition, device loss, packet-loss prompt
//   QZelCentralWindowActions.cpp  the action dispatcher, view settings, window division, options
//   QZelCentralWindowSave.cpp     pictures, recordings and the GenICam XML
//   QZelCentralWindowProject.cpp  project files
//   QZelCentralWindowTools.cpp    language switch and tool launching
//   QZelCentralWindowCross.cpp    cross lines
#pragma once

#include "IZELListen.h"
#include "IZELRenderGridOwner.h"

#include <QList>
#include <QMap>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QDockWidget;
class QTimer;
class QTranslator;
class QWindow;
class JUXCustomDockWidget;
class JUXCustomDockTitleBar;
class JUXCustomLoadingDialog;
class QZelToolBar;
class QDevListWidget;
class QDevListToolBar;
class QMessageLogMngWidget;
class ZELMultiRenderWidget;
class ZELCollectionWidget;
class QEmbededdedImgInfoWidget;
class ZELCrossLine;
class ZELCrossHelperWidget;
class QRenderWidget;
class QClassifiedFeaturesWidget;
class ZELActionCommandWidget;

class QZelCentralWindow : public QMainWindow, public IZELListen, public IZELRenderGridOwner
{
    Q_OBJECT

public:
    explicit QZelCentralWindow(QWidget* parent = nullptr);
    ~QZelCentralWindow() override;

    // ---- Construction and docks ----------------------------------------------------------
    bool Init();
    bool IsFirstEnumFinished() const;
    void CloseFeatureEditor();
    // The user answered no to leaving the client: this window goes on as before the question.
    void ExitCancelled();
    int CurrentCameraId() const { return m_currentCameraId; }
    // Folder the translation files are loaded from: the program folder unless set (tests).
    static void SetTranslationFolder(const QString& folder);
    // The user manual's page in the interface language (English where that language has none),
    // under "<program folder>/manual" unless another folder is set (tests).
    static QString UserManualPath();
    static void SetManualFolder(const QString& folder);
    // Whether this system has a font with Chinese characters: fontconfig's answer unless a
    // check is set (tests; an empty one puts fontconfig's back).
    static bool ChineseFontInstalled();
    static void SetChineseFontCheck(std::function<bool()> check);

    // Listener bus.
    void OnNotify(int event, void* data) override;

    // Render grid owner.
    QWidget* GetToolBar() override;
    void DetachToolBar(QWidget* toolBar) override;
    void SetToolBarFullScreenStyle(bool fullScreen) override;
    void UpdateToolBarsState(int kind, int cameraId) override;
    void UpdateCrossLineButtons() override;
    void OnFullScreenChanged(bool fullScreen) override;
    bool IsCrossHelperVisible() override;
    bool IsCrossHelperActive() override;
    void ShowCrossHelper(bool shown) override;

    // Message relays: each kind of box is shown once at a time.
    void EmitShowMsg(const QString& title, const QString& detail, QPixmap* pixmap);
    void EmitAdjustShowMsg(const QString& title, const QString& detail);
    void EmitShowSaveMsg(const QString& message, const QString& path);

    // ---- Camera operations ---------------------------------------------------------------
    void ToggleConnect();
    void ToggleGrabbing();
    void StartAllGrabbing();
    void StopAllGrabbing();
    // Device-lost callback handed to the camera task; runs on an SDK thread.
    static void OnCameraException(void* user, int cameraId);
    void CheckDriverWorking(int cameraId);
    void CheckLinkSpeed(int cameraId);
    void CheckJumboFrame(int cameraId);

    // ---- Action dispatcher and view settings ---------------------------------------------
    void SetDisplayMode(int mode, int cameraId);
    void ApplyDisplayMode(int mode, int cameraId);
    void ApplyRenderMode(int mode, int cameraId);
    void OnActionChangeMultiFrame(int id);
    void ApplyDivision();
    // The options dialog on `page`; its network page applies to `cameraId` (the current
    // camera when -2).
    void ShowOptions(int page, bool showBandwidth, int cameraId = -2);
    void OpenBasicFeatures();

    // ---- Saving ---------------------------------------------------------------------------
    void OnActionSaveImg();
    void OnActionRecord(long cameraId, bool bShowImg, bool bFromRecording, bool bFromEvent);
    void OnActionSaveGenICamXml();

    // ---- Project files --------------------------------------------------------------------
    bool SaveProjectFile(const QString& path);
    int OpenProjectFile(const QString& path, QStringList* unmatched);
    int CountLostCameras(const QList<int>& cameraIds) const;

    // ---- Language switch and tools --------------------------------------------------------
    void LaunchIpConfigurator();
    void LaunchFirmwareUpdater();
    void LaunchSystemInfo();
    void LaunchImportExportTool();
    void LaunchNicConfigurator();
    void SwitchToEnglish();
    void SwitchToChinese();

    // ---- Cross lines ------------------------------------------------------------------------
    void ToggleCrossLines();
    void ToggleCrossHelper();
    void MoveCrossHelperEditor(const QPoint& wanted);
    void PlaceCrossHelperEditor();
    void OnMainWindowMoved();

signals:
    void SigUpdateMenuBarActions(int nType, int nCameraID);
    void SigCameraDisconnect(long lCameraID);
    void SigShowMsg(QString strTitle, QString strDetail, QPixmap* pPixmap);
    void SigAdjustShowMsg(QString strTitle, QString strDetail);
    void SigShowSaveMsg(QString strMsg, QString strSavePath);
    void SigUpdateMenuActions(int nActionID);
    void SigEnabledZoom(bool bInEnabled, bool bOutEnabled);
    void SigDisplayModeChanged(int nMode);
    void SigHBEngineChanged(uint nMode, long lCameraID);
    void SigStopRecording(long lCameraID, bool bShowImg, bool bFromReading);
    void SigLoadingDlgShow(bool bShow, QString strText);

public slots:
    void OnMultiRenderContinousShot(long lCameraID);
    void OnMenuActionTriggered(QAction* pAction);
    void OnToolBarBtnClicked(int nIndex);
    bool OnOpenCamera(long lCamID, bool bShowTip);
    bool OnOpenCamera(long lCamID);
    void OnCloseCamera(long lCameraID);
    void OnStartGrabbing(long lCameraID, bool bIsUpdateTool);
    void OnStartGrabbing(long lCameraID);
    void OnStopGrabbing(long lCameraID, bool bIsUpdateTool, bool bNeedUpdateFeature);
    void OnStopGrabbing(long lCameraID, bool bIsUpdateTool);
    void OnStopGrabbing(long lCameraID);
    void OnClickedDeviceTreeItem(int nType, int nCameraID);
    void OnCameraDisconnect(long lCameraID);
    void OnAcquisitionModeChanged();
    void OnSigShowMsg(QString strTitle, QString strDetail, QPixmap* pPixmap);
    void OnSigShowAdjustMsg(QString strTitle, QString strDetail);
    void OnSigAdjustMsgBtn(QString strName);
    void OnSigShowSaveMsg(QString strMsg, QString strSavePath);
    void OnSingleStopRander();
    void OnClassifedFeatuerClosed();
    void OnLossPacketSerious();
    void OnSigStopRecording(long lCameraID, bool bShowImg, bool bFromRecording);
    void OnSetCrossLineStyle();
    void OnUpdatePreTitle(long lCameraID);
    void OnLoadingDlgShow(bool bShow, QString strText);
    void OnTabCurrentChange(int nIndex);
    void OnEndUpdateFeature(long lCameraID);
    void OnEndFeatureExport(bool bExportSuccess);
    void OnEndFeatureImport(bool bExportSuccess);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // ---- Construction and docks (QZelCentralWindow.cpp) -----------------------------------
    bool LoadTranslators();
    bool InitUI();
    bool InitConnect();
    void ConnectCameraSignals(int cameraId, bool connect);
    void SetObjectNames();
    void LoadTabBarStyle();
    void ApplyViewSettings();
    void RestoreWindowSettings();
    void SaveWindowSettings();
    void ApplyPendingState();
    void FitDocksToWindow();
    void RetranslateDocks();
    void changeFeatureWidget(int cameraId);
    void UpdateClassifiedFeatures(int cameraId);
    void CloseAllCameras(const QList<int>& keep);
    void Release();

    int m_currentCameraId = -1;
    bool m_infoBoxShown = false;
    bool m_adjustBoxShown = false;
    bool m_saveHintShown = false;
    // Cameras whose packet-loss prompt was ignored for their current acquisition run, and
    // the camera of the prompt on show.
    QSet<int> m_packetLossIgnored;
    int m_adjustCameraId = -1;

    QZelToolBar* m_toolBar = nullptr;
    QDevListWidget* m_devList = nullptr;
    QDevListToolBar* m_devListToolBar = nullptr;
    QMessageLogMngWidget* m_messageLog = nullptr;
    ZELMultiRenderWidget* m_renderGrid = nullptr;
    ZELCollectionWidget* m_collection = nullptr;
    QEmbededdedImgInfoWidget* m_embeddedInfo = nullptr;
    // The docks, in the order of the dock table in the source (also the order their sizes are
    // stored in), and the kit's title bar of each (none on the device dock: it has its tool bar).
    enum DockIndex : int { DockDevice, DockFeatures, DockLog, DockEmbedded, DockStatus, DockCount };
    JUXCustomDockWidget* m_docks[DockCount] = {};
    JUXCustomDockTitleBar* m_dockTitles[DockCount] = {};
    ZELCrossLine* m_horCrossLine = nullptr;
    ZELCrossLine* m_verCrossLine = nullptr;
    ZELCrossHelperWidget* m_crossHelper = nullptr;
    JUXCustomLoadingDialog* m_loadingDialog = nullptr;
    QPointer<QRenderWidget> m_currentRenderWidget;
    QPointer<QClassifiedFeaturesWidget> m_classifiedFeatures;
    QPointer<ZELActionCommandWidget> m_actionCommand;
    QTranslator* m_translators[3] = {nullptr, nullptr, nullptr};
    QTimer* m_stopTimer = nullptr;  // no parent: deleted by Release
    bool m_initDone = false;        // Init succeeded
    bool m_releasing = false;       // Release has begun: dock changes are no longer stored
    bool m_layoutStored = false;    // the layout was stored as the window closed
    // The stored dock layout, laid out once more when this window is back at the size it had
    // when the layout was stored: restored while the window is still hidden, the docks are
    // fitted into whatever size the window has then and lose the sizes the user gave them.
    QByteArray m_pendingState;
    QSize m_pendingSize;
    bool m_pendingMaximized = false;  // the client window was maximised when the layout was stored
    // Each dock's size when the layout was stored, in dock order. A layout stored maximised and
    // laid into a smaller normal window leaves the picture and the docks' contents no room: the
    // docks keep their share of the window instead.
    QList<QSize> m_storedDockSizes;
    QSize m_fittedSize;  // the window size the docks were last fitted to
    bool AddDocks(QWidget* sharedPanel);
    // Floating docks are tool windows of the main window, which the window manager keeps above
    // it. One that comes up before the main window is on the screen is taken by the window
    // manager for a window of its own, which the main window covers: it comes up once more
    // when the main window is there.
    void KeepAboveMainWindow(QDockWidget* dock);
    void ShowEarlyDocksAgain();
    QList<QPointer<QDockWidget>> m_earlyDocks;
    QPointer<QWindow> m_topWindow;  // the main window's native window, watched for its showing
    bool m_reshowingDocks = false;  // the early docks come up again: not the user's choice

    // ---- The docks the user closed --------------------------------------------------------
    // Which docks stay closed is the user's choice alone. A dock also disappears when the
    // desktop session ends (Qt closes every top-level window, floating docks among them) and
    // when this window closes or goes; the stored layout records those as closed, so the docks
    // come back from the user's choices, stored beside it ("deviceClosed", "logClosed", ...).
    // A dock closed by the user, by the dock's name; every dock has an entry once Init is done.
    QMap<QString, bool> m_dockClosed;
    bool m_closing = false;  // closeEvent ran, and no question since kept the client running
    // Whether a dock that closes now is closed by the user (its close button, the window
    // manager's for a floating dock).
    bool DockChangeIsUsers() const;
    // Records the user's choice for the dock and keeps the stored dock mask in step.
    void SetDockChoice(QDockWidget* dock, bool closed);
    // Opens the docks the user left open and closes those the user closed.
    void ApplyUserDockChoices();
    // The dock mask of the user's choices.
    int DockMaskFromChoices() const;

    // ---- Camera operations (QZelCentralWindowCamera.cpp) ------------------------------------
    // After a camera's cell left the single-cell view: the shared empty cell and no cross.
    void ShowEmptySingleCell(int cameraId);
    // Batch start (from state 1) or stop (from state 2) over the registry.
    void RunOnAllCameras(int fromState);

    // ---- Action dispatcher and view settings (QZelCentralWindowActions.cpp) ---------------
    int m_displayMode = 14;
    int m_filterMode = 17;
    int m_verticalSync = 24;
    int m_dockMask = 3;
    // The dialogs of commands 39, 52 and 56.
    void ShowFileAccess();
    void ShowActionCommand();
    void ShowAbout();
    // Help > User Manual: opens the manual, or says where it belongs.
    void ShowUserManual();

    // ---- Saving (QZelCentralWindowSave.cpp) ---------------------------------------------------
    QString m_lastSaveFolder;
    // The picture dialog's type of the last picture saved (empty: none yet, the first type).
    QString m_lastPictureFilter;
    QString m_recordPath;
    // What this window started per camera and has not finished yet; a stop the engine
    // reports is acted on only for such a run.
    enum SaveRun : int { SaveIdle = 0, SaveRecording = 1, SaveCapturing = 2 };
    QMap<long, int> m_activeSaves;
    void SetRecordButtons(long cameraId, bool recording);
    void StartRecording(long cameraId);
    void StartCapture(long cameraId);
    void StopRecording(long cameraId, bool bShowImg);
    void StopCapture(long cameraId, bool bShowImg);

    // ---- Project files (QZelCentralWindowProject.cpp) -------------------------------------
    // Cameras whose project run has not reported yet, and those whose import failed, for
    // the operation in progress (GUI thread).
    QList<int> m_exportsAwaited;
    QList<int> m_importsAwaited;
    QList<int> m_importsFailed;
    bool m_projectBusy = false;  // a project save or load is waiting for its cameras

    // ---- Language switch and tools (QZelCentralWindowTools.cpp) ---------------------------
    // Closes and starts again each restarted tool that runs in `oldLanguage`.
    void RestartToolsIn(const QString& oldLanguage);

    // ---- Cross lines (QZelCentralWindowCross.cpp) ---------------------------------------------
    // One cell on show, or a cell full screen.
    bool CrossLinesAllowed() const;
    // What the boxes telling how a save went belong to: the full-screen view while a cell is
    // shown full screen (a box of the main window has the window manager raise it, without its
    // live view, over the picture), else this window.
    QWidget* SaveBoxParent();
    // Both lines and the configurator hidden, their tool-bar buttons back to "show".
    void HideCrossLines();
};
