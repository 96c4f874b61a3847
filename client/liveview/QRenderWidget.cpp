/*
 * Builds a camera's render cell and passes work between its parts: the view's signals become
 * status texts and a display rectangle for the camera task, and button presses open the overview
 * or the chooser. A statistics record travels in two steps, stored when the thread delivers it and
 * shown when the timer fires. The camera's task and entry are looked up by id at each use instead
 * of being kept, so a lookup that yields null ends the method or skips the step. StartShow and
 * StopShow bracket the running state, while Show and Hide events attach and detach the video
 * window.
 */
#include "QRenderWidget.h"

#include "CameraLookup.h"
#include "COMMONINTERFACE.h"
#include "PixProbe.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QPrevStatusBar.h"
#include "QPrevTitleBar.h"
#include "QPreviewWidget.h"
#include "QStatusItemSelectWidget.h"
#include "QSubPrevWidget.h"

#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

namespace {
// The overview's longer side.
constexpr int kOverviewSide = 200;
}  // namespace

// Joins the listener list only after Init has succeeded, so a constructor that throws leaves no
// dangling listener behind. The destructor does not run in that case, which is why Release is
// called by hand before the throw.
QRenderWidget::QRenderWidget(int cameraId) : QWidget(nullptr), m_cameraId(cameraId)
{
    if (!Init()) {
        Release();
        throw std::bad_alloc();
    }
    setMouseTracking(true);
    COMMONINTERFACE::addListener(COMMONINTERFACE::getListenerList(), this);
    ApplyLayoutState();
}

QRenderWidget::~QRenderWidget()
{
    // A layout notification that came between these two calls would find null part pointers, which
    // ApplyLayoutState and the methods it calls test for.
    Release();
    COMMONINTERFACE::removeListener(COMMONINTERFACE::getListenerList(), this);
}

// The order matters: the layouts take the widgets and the connections need both ends, so the
// widgets come first. Each step returns false on failure and the constructor turns that into the
// exception.
bool QRenderWidget::Init()
{
    if (!InitWidgets() || !InitLayout() || !InitConnections())
        return false;
    m_statusBar->SetActive(false);
    UpdateLineRateItem();
    m_statusBar->ResetTexts();
    return true;
}

bool QRenderWidget::InitWidgets()
{
    // Plain new throws on failure; the catch turns this into the false that Init expects. Parts
    // built before the failure keep their pointers, so Release can delete them, and the rest are
    // still null from the header.
    try {
        m_statusTimer = new QTimer(this);
        m_captureThread = new ZELCaptureInfoThread(this);
        // The view is created before the overview and the chooser, and Qt stacks later siblings on
        // top, so those two float above the image.
        m_preview = new QPreviewWidget(m_cameraId, this);
        m_statusBar = new QPrevStatusBar(this);
        m_titleBar = new QPrevTitleBar(this);
        m_subView = new QSubPrevWidget(this);
        m_itemSelector = new QStatusItemSelectWidget(this);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_subView->setFixedSize(kOverviewSide, kOverviewSide);
    m_itemSelector->setFixedSize(172, 500);
    m_statusBar->setFixedHeight(25);
    m_titleBar->SetCameraID(m_cameraId);
    m_titleBar->installEventFilter(this);
    return true;
}

bool QRenderWidget::InitLayout()
{
    m_gridLayout = new (std::nothrow) QGridLayout;
    m_boxLayout = new (std::nothrow) QVBoxLayout;
    if (!m_gridLayout || !m_boxLayout) {
        // Either pointer may be the null one; deleting null does nothing. Neither layout has a
        // parent yet, so nobody else would free the one that was built.
        delete m_gridLayout;
        delete m_boxLayout;
        m_gridLayout = nullptr;
        m_boxLayout = nullptr;
        return false;
    }
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(0);
    // The view, the overview and the chooser share grid cell 0,0. The view fills it, and the
    // alignments pin the other two to the bottom right and bottom left corners at their own size.
    m_gridLayout->addWidget(m_preview, 0, 0);
    m_gridLayout->addWidget(m_subView, 0, 0, Qt::AlignBottom | Qt::AlignRight);
    m_gridLayout->addWidget(m_itemSelector, 0, 0, Qt::AlignBottom | Qt::AlignLeft);
    m_subView->hide();
    m_itemSelector->hide();
    m_boxLayout->setSpacing(0);
    m_boxLayout->setContentsMargins(0, 0, 0, 0);
    m_boxLayout->addWidget(m_titleBar);
    m_boxLayout->addLayout(m_gridLayout);
    m_boxLayout->addWidget(m_statusBar);
    // From here the cell owns the outer layout, which already owns the grid, and Qt makes the
    // widgets in them children of the cell.
    setLayout(m_boxLayout);
    return true;
}

bool QRenderWidget::InitConnections()
{
    // A failed connect converts to false and stops the chain, so one missing connection makes the
    // whole cell fail to build.
    return connect(m_preview, &QPreviewWidget::SigMousePos, this, &QRenderWidget::OnPreviewWidgetMouseMove)
           && connect(m_preview, &QPreviewWidget::SigZoomInfo, this, &QRenderWidget::OnPreviewWidgetZoomInfo)
           && connect(m_preview, &QPreviewWidget::SigFrameSizeChanged, this, &QRenderWidget::OnFrameSizeChanged)
           && connect(m_preview, &QPreviewWidget::SigUpdateVideoDisplay, this, &QRenderWidget::OnUpdateDisplayRect)
           && connect(m_statusTimer, &QTimer::timeout, this, &QRenderWidget::OnTimerUpdateFrameInfo)
           && connect(m_statusBar, &QPrevStatusBar::SigItemSelectBtnPressed, this, &QRenderWidget::OnItemSelectBtnPressed)
           && connect(m_statusBar, &QPrevStatusBar::SigSubViewBtnPressed, this, &QRenderWidget::OnSubViewBtnPressed)
           && connect(m_itemSelector, &QStatusItemSelectWidget::SigItemToggled, m_statusBar,
                      &QPrevStatusBar::OnItemSelectWidgetToggled)
           && connect(m_itemSelector, &QStatusItemSelectWidget::SigStatusChanged, this, &QRenderWidget::OnStatusChanged)
           && connect(m_captureThread, &ZELCaptureInfoThread::SigUpdateCaputure, this,
                      &QRenderWidget::OnUpdateCaptureInfo);
}

// Serves both the destructor and a failed Init, so it accepts a cell that is only partly built.
// Each pointer is set to null after its delete, because slots and listener calls test these
// pointers before using a part.
void QRenderWidget::Release()
{
    // The thread first: it reads the camera for this cell until it has ended.
    if (m_captureThread) {
        m_captureThread->SetCamera(-1);
        m_captureThread->SetFlags(0);
    }
    delete m_captureThread;
    m_captureThread = nullptr;
    // With the timer gone, no tick can reach the parts deleted below.
    delete m_statusTimer;
    m_statusTimer = nullptr;
    if (m_titleBar)
        m_titleBar->removeEventFilter(this);
    delete m_titleBar;
    m_titleBar = nullptr;
    delete m_preview;
    m_preview = nullptr;
    delete m_statusBar;
    m_statusBar = nullptr;
    delete m_subView;
    m_subView = nullptr;
    delete m_itemSelector;
    m_itemSelector = nullptr;
    // The layouts belong to the cell and go with it.
}

// ---- Layout state and listener -------------------------------------------------------------

void QRenderWidget::ApplyLayoutState()
{
    // Layout 0 is the one that shows the status bar. In the others the overview is closed too,
    // since the button that toggles it sends its signal through the status bar.
    const int layout = COMMONINTERFACE::getRenderLayout();
    if (m_statusBar)
        m_statusBar->setVisible(layout == 0);
    if (layout != 0)
        HideSubView();
    // The chooser closes on a change in either direction, and its flag is cleared with it so that
    // the next button press opens it again.
    if (m_itemSelector) {
        m_itemSelector->hide();
        m_itemSelectorShown = false;
    }
    UpdatePreview();
    if (m_titleBar)
        m_titleBar->UpdateStyle();
}

void QRenderWidget::OnNotify(int event, void*)
{
    if (event == LISTEN_RENDER_LAYOUT_CHANGED)
        ApplyLayoutState();
}

// ---- Camera ---------------------------------------------------------------------------------

void QRenderWidget::ResetForCamera()
{
    if (m_preview)
        m_preview->ResetForCamera();
    UpdateTitle();
}

void QRenderWidget::UpdateTitle()
{
    // Without an entry the old title stays; StopShow is what empties it.
    QCameraBasicTask* entry = liveview::FindEntry(m_cameraId);
    if (entry && m_titleBar)
        m_titleBar->SetTitle(entry->GetCameraName());
}

// Starts statistics, view and timer in that order. The placeholder cell, with a negative id, gets
// no further than the thread.
void QRenderWidget::StartShow()
{
    if (!m_captureThread || !m_itemSelector)
        return;
    // Camera and flags are set before the start, so the thread's first pass already finds them.
    // Calling start on a thread that is still running does nothing, which makes a repeated
    // StartShow harmless here.
    m_captureThread->SetCamera(m_cameraId);
    m_captureThread->SetFlags(m_itemSelector->GetStatusFlag());
    m_captureThread->start(QThread::InheritPriority);
    if (m_cameraId < 0)
        return;
    UpdateTitle();
    if (!m_preview)
        return;
    m_preview->StartShow();
    m_statusTimer->start(kStatusTimerMs);
    // Widget painting is switched on only in the off mode; in the other modes the display engine
    // draws into the window.
    EnableWidgetPaint(m_displayMode == DISPLAY_MODE_OFF);
    SetStatusActive(true);
    // An overview that is already open is attached to the camera's display again.
    if (m_subViewShown && m_subView)
        m_subView->AddSubPort(m_cameraId);
}

// Leaves the thread object alive, with camera -1 and no flags, so that StartShow can give it the
// camera again. Only Release deletes it.
void QRenderWidget::StopShow()
{
    if (!m_captureThread)
        return;
    m_captureThread->SetCamera(-1);
    m_captureThread->SetFlags(0);
    if (m_preview)
        m_preview->StopShow();
    m_statusTimer->stop();
    if (m_statusBar) {
        // The same sequence as at the end of Init, so a stopped cell has the status bar of a new
        // one.
        m_statusBar->SetActive(false);
        UpdateLineRateItem();
        m_statusBar->ResetTexts();
    }
    if (m_titleBar)
        m_titleBar->SetTitle(QString());
    // Both calls do nothing if their part is already closed.
    HideSubView();
    HideItemSelector();
}

// Turns statistics on or off without touching the view or the timer. Switching on needs a camera
// task; switching off works without one.
void QRenderWidget::EnableCaptureInfo(bool on)
{
    if (!m_captureThread)
        return;
    if (!on) {
        m_captureThread->SetCamera(-1);
        m_captureThread->SetFlags(0);
        return;
    }
    QCameraTask* task = liveview::FindTask(m_cameraId);
    if (!task)
        return;
    m_captureThread->SetCamera(m_cameraId);
    if (m_itemSelector) {
        m_captureThread->SetFlags(m_itemSelector->GetStatusFlag());
        // The thread is started only for a camera that is grabbing. Otherwise it just keeps the
        // settings until StartShow or a later call starts it.
        if (task->IsGrabbing() && !m_captureThread->isRunning())
            m_captureThread->start(QThread::InheritPriority);
    }
}

// Without a task the new mode is not stored, and the cell keeps the mode it had.
void QRenderWidget::OnDispalyModeChanged(int nMode)
{
    QCameraTask* task = liveview::FindTask(m_cameraId);
    if (!task)
        return;
    m_displayMode = nMode;
    if (nMode == DISPLAY_MODE_OFF) {
        HideSubView();
        EnableWidgetPaint(true);
    } else {
        // Until the first frame exists the widgets paint themselves, so the placeholder can
        // appear; with a frame, painting is off and the engine has the window.
        EnableWidgetPaint(!task->HasFrame());
    }
}

// Applies one setting to the view and the overview together, so the two do not differ in who
// paints them.
void QRenderWidget::EnableWidgetPaint(bool enabled)
{
    if (!m_preview)
        return;
    m_preview->SetVideoRepaintEnabled(enabled);
    if (m_subView)
        m_subView->SetVideoUpdatesEnabled(enabled);
}

void QRenderWidget::SetRecordingState(bool recording, bool active)
{
    if (!m_titleBar)
        return;
    m_titleBar->SetCameraID(m_cameraId);
    m_titleBar->SetRecordingState(recording, active);
}

// ---- Zoom and rotation ----------------------------------------------------------------------

void QRenderWidget::ZoomIn()
{
    if (m_preview)
        m_preview->ZoomIn();
}

void QRenderWidget::ZoomOut()
{
    if (m_preview)
        m_preview->ZoomOut();
}

void QRenderWidget::ZoomActualSize()
{
    if (m_preview)
        m_preview->ZoomActualSize();
}

void QRenderWidget::FitWindow()
{
    if (m_preview)
        m_preview->FitWindow(true);
}

// Closes the overview and fits the view before the turn, so no zoomed part chosen for the old
// orientation is carried over. After the turn the sides are swapped and the fit is done again for
// the new shape.
void QRenderWidget::RotateLeft()
{
    QCameraTask* task = liveview::FindTask(m_cameraId);
    if (!task || !m_preview)
        return;
    HideSubView();
    m_preview->FitWindow(true);
    task->RotateLeft();
    m_preview->SwapImageSize();
    m_preview->FitWindow(true);
    m_preview->RepaintIfFrozen();
    // Has to follow the task's turn, because it asks the task whether the picture now stands at a
    // quarter turn.
    FitOverviewToFrame();
}

// Mirrors RotateLeft step by step; a change to the order in one belongs in the other as well.
void QRenderWidget::RotateRight()
{
    QCameraTask* task = liveview::FindTask(m_cameraId);
    if (!task || !m_preview)
        return;
    HideSubView();
    m_preview->FitWindow(true);
    task->RotateRight();
    m_preview->SwapImageSize();
    m_preview->FitWindow(true);
    m_preview->RepaintIfFrozen();
    FitOverviewToFrame();
}

// Without a view the caller's rectangle is left as it was, so callers should initialise it. The
// placement is fetched only because the view returns both.
void QRenderWidget::GetDisplayRect(VisibleRect& visible)
{
    if (!m_preview)
        return;
    PlacementRect placement{};
    m_preview->GetDisplayRect(visible, placement);
}

void QRenderWidget::SetVisibleRect(const VisibleRect& visible)
{
    if (m_preview)
        m_preview->SetVisibleRect(visible);
}

void QRenderWidget::ZoomAtPoint(int delta, double anchorX, double anchorY)
{
    if (m_preview)
        m_preview->ZoomStepAt(delta, anchorX, anchorY);
}

bool QRenderWidget::IsItemChecked(int index) const
{
    return m_itemSelector && m_itemSelector->IsItemChecked(index);
}

// ---- Overview and chooser -------------------------------------------------------------------

void QRenderWidget::CloseSubView()
{
    // The icon call is a toggle and not a set, so this method must run only while the overview is
    // shown. HideSubView makes that check; call it instead.
    m_subViewShown = false;
    if (m_subView) {
        m_subView->hide();
        m_subView->DelSubPort();
    }
    if (m_statusBar)
        m_statusBar->ToggleSubViewIcon();
}

void QRenderWidget::HideSubView()
{
    if (m_subViewShown)
        CloseSubView();
}

void QRenderWidget::HideItemSelector()
{
    if (!m_itemSelectorShown)
        return;
    m_itemSelectorShown = false;
    if (m_itemSelector)
        m_itemSelector->hide();
}

// In the off mode the flag stays unchanged and only the icon is toggled. On the normal path the
// icon is left alone here and the flag decides.
void QRenderWidget::OnSubViewBtnPressed()
{
    if (m_displayMode == DISPLAY_MODE_OFF) {
        if (m_statusBar)
            m_statusBar->ToggleSubViewIcon();
        return;
    }
    m_subViewShown = !m_subViewShown;
    if (!m_subView)
        return;
    // Showing and attaching go in pairs, as do hiding and detaching, so a closed overview holds no
    // display port.
    if (m_subViewShown) {
        m_subView->show();
        m_subView->AddSubPort(m_cameraId);
    } else {
        m_subView->hide();
        m_subView->DelSubPort();
    }
}

void QRenderWidget::OnItemSelectBtnPressed()
{
    m_itemSelectorShown = !m_itemSelectorShown;
    if (m_itemSelector)
        m_itemSelector->setVisible(m_itemSelectorShown);
}

// Hands the chooser's new mask straight to the thread, so a change takes effect without a restart.
void QRenderWidget::OnStatusChanged(int nFlage)
{
    if (m_captureThread)
        m_captureThread->SetFlags(nFlage);
}

// ---- Display window --------------------------------------------------------------------------

void QRenderWidget::BindDisplayWindow()
{
    QCameraTask* task = liveview::FindTask(m_cameraId);
    if (task && m_preview)
        task->SetDisplayWindow(m_preview->GetVideoWinId());
}

void QRenderWidget::SetFullScreen(bool fullScreen)
{
    // The flag outlasts this call: the next Show event reads it to keep the status bar visible in
    // layouts that would hide it.
    m_fullScreen = fullScreen;
    if (m_titleBar)
        m_titleBar->SetFullScreen(fullScreen);
}

void QRenderWidget::UpdatePreview()
{
    if (m_preview)
        m_preview->update();
}

// Answers the view's request to bring the camera's display in line with its zoom and pan.
void QRenderWidget::OnUpdateDisplayRect()
{
    if (!m_preview)
        return;
    VisibleRect visible{};
    PlacementRect placement{};
    m_preview->GetDisplayRect(visible, placement);
    QCameraTask* task = liveview::FindTask(m_cameraId);
    if (!task)
        return;
    // The task takes the edges as top, bottom, left, right, in fractions of the frame. With the
    // lower right quarter visible this gives 0.5, 1, 0.5, 1.
    const float source[4] = {visible.top, visible.bottom, visible.left, visible.right};
    // The target is the whole window, because the view already sizes and places the video window
    // itself; the placement is therefore not passed on.
    const float whole[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    task->SetDisplayRect(0, source, whole);
}

// ---- Status ---------------------------------------------------------------------------------

void QRenderWidget::UpdateLineRateItem()
{
    // Without an entry the scan type is unknown, and both parts keep their last setting.
    QCameraBasicTask* entry = liveview::FindEntry(m_cameraId);
    if (!entry)
        return;
    const bool lineScan = entry->GetDeviceScanType() == 1;
    // On the chooser this call also loads the saved check marks again.
    if (m_itemSelector)
        m_itemSelector->SetLineRateAvailable(lineScan);
    if (m_statusBar)
        m_statusBar->SetLineRateAvailable(lineScan);
}

void QRenderWidget::SetStatusActive(bool on)
{
    if (!m_statusBar)
        return;
    m_statusBar->SetActive(on);
    UpdateLineRateItem();
    if (on) {
        // Fills the texts at once instead of leaving them blank until the first tick, 250 ms
        // later.
        OnTimerUpdateFrameInfo();
        // Written after the refresh, which ends by asking the view for its zoom; the placeholder
        // then stands until the next zoom report.
        m_statusBar->SetZoomText(tr("Zoom: --%"));
    } else {
        m_statusBar->ResetTexts();
    }
}

// Only stores the record. Qt's default connection runs this slot in the cell's own thread, so the
// timer slot can read the record without a lock.
void QRenderWidget::OnUpdateCaptureInfo(QVariant info)
{
    // A variant of another type resets the record to its defaults instead of keeping old figures.
    m_captureInfo = info.canConvert<ZELCaptureInfoThread::CCaptureInfo>()
                        ? info.value<ZELCaptureInfoThread::CCaptureInfo>()
                        : ZELCaptureInfoThread::CCaptureInfo();
}

// Writes the stored record to the status bar and to this camera's row of the table. Table columns:
// 0 name, 1 acquisition rate, 2 image number, 3 bandwidth, 5 errors, 6 packets lost, 7 display
// rate; column 4, the resolution, is filled by OnFrameSizeChanged.
void QRenderWidget::OnTimerUpdateFrameInfo()
{
    QCameraBasicTask* entry = liveview::FindEntry(m_cameraId);
    if (!entry || !m_statusBar)
        return;
    const ZELCaptureInfoThread::CCaptureInfo& info = m_captureInfo;
    COMMONINTERFACE::setCollectionCell(m_cameraId, 0, entry->GetCameraName());
    // Repeats on each tick for as long as the stored record carries the flag, so receivers must
    // cope with several signals a second.
    if (info.bLostPacketSerious)
        emit SigLostPacketSerious();
    m_statusBar->SetImageNumber(long(info.strImageNumber.toLongLong()));
    COMMONINTERFACE::setCollectionCell(m_cameraId, 2, info.strImageNumber);
    m_statusBar->SetErrorsText(tr("Errors: %1").arg(info.strErrors));
    COMMONINTERFACE::setCollectionCell(m_cameraId, 5, info.strErrors);
    m_statusBar->SetPacketsLostText(tr("Packets Lost: %1").arg(info.strPacketsLost));
    COMMONINTERFACE::setCollectionCell(m_cameraId, 6, info.strPacketsLost);
    // An empty rate leaves the previous text in place.
    if (!info.strLineRate.isEmpty())
        m_statusBar->SetLineRateText(tr("Line Rate: ") + info.strLineRate + QStringLiteral("Hz"));
    m_statusBar->SetAcquisitionRateText(tr("Acquisition Rate: ") + info.strAcquisitionRate + tr("fps"));
    COMMONINTERFACE::setCollectionCell(m_cameraId, 1, info.strAcquisitionRate + tr("fps"));
    m_statusBar->SetBandwidthText(tr("BW: ") + info.strBandwidth + tr("Mbps"));
    COMMONINTERFACE::setCollectionCell(m_cameraId, 3, info.strBandwidth + tr("Mbps"));
    // The shown rate depends on the display mode and on whether the cell is hidden, so the bar and
    // the table both use this adjusted text and not the raw figure.
    const QString displayRate = liveview::CapDisplayRateText(info.strDisplayRate, m_displayMode, isHidden());
    m_statusBar->SetDisplayRateText(tr("Display Rate: ") + displayRate + tr("fps"));
    COMMONINTERFACE::setCollectionCell(m_cameraId, 7, displayRate + tr("fps"));
    m_statusBar->SetTemperatureText(tr("Temperature: ") + info.strTemperature);
    if (m_preview)
        m_preview->UpdateZoomInfo();
}

void QRenderWidget::OnFrameSizeChanged(int nWidth, int nHeight)
{
    // Stored as reported, without the display's rotation; FitOverviewToFrame swaps the sides
    // itself when needed.
    m_frameWidth = nWidth;
    m_frameHeight = nHeight;
    FitOverviewToFrame();
    const QString text = QStringLiteral("%1 * %2").arg(nWidth).arg(nHeight);
    if (m_statusBar) {
        m_statusBar->SetResolutionText(text);
        COMMONINTERFACE::setCollectionCell(m_cameraId, 4, text);
    }
}

// The overview shows the whole frame undistorted, as the display turns it: its longer side
// keeps the usual length, and a quarter turn makes a wide frame tall.
void QRenderWidget::FitOverviewToFrame()
{
    // Also keeps the divisions below from a zero divisor before the first frame size is known.
    if (!m_subView || m_frameWidth <= 0 || m_frameHeight <= 0)
        return;
    const QCameraTask* task = liveview::FindTask(m_cameraId);
    const bool turned = task && task->IsRotate90();
    const qint64 w = turned ? m_frameHeight : m_frameWidth;
    const qint64 h = turned ? m_frameWidth : m_frameHeight;
    // A 1920 x 1080 frame gives 200 x 112, since 200 * 1080 / 1920 is cut to 112; after a quarter
    // turn it is 112 x 200. The 64-bit sides keep the product from overflowing, and the lower
    // limit of 1 keeps a very flat frame, such as 4096 x 1, from getting height 0.
    m_subView->setFixedSize(w >= h ? QSize(kOverviewSide, std::max(1, int(kOverviewSide * h / w)))
                                   : QSize(std::max(1, int(kOverviewSide * w / h)), kOverviewSide));
}

void QRenderWidget::OnPreviewWidgetZoomInfo(QString info)
{
    if (m_statusBar)
        m_statusBar->SetZoomText(info);
}

// Turns a view point into the frame position and the colour texts of the status bar.
void QRenderWidget::OnPreviewWidgetMouseMove(QPoint point)
{
    if (!m_statusBar)
        return;
    int x = 0;
    int y = 0;
    if (!m_preview || !m_preview->MapToImage(point, x, y) || x < 0 || y < 0) {
        // Outside the picture there is no pixel of the camera's to show.
        m_statusBar->SetLocationText(tr("Location: --, --"));
        m_statusBar->ClearPixelTexts();
        return;
    }
    m_statusBar->SetLocationText(tr("Location: %1, %2").arg(x).arg(y));
    // Stays 0, shown as black, if the call writes nothing. The call is not given the point worked
    // out above.
    unsigned int colour = 0;
    PP_GetScreenPixel(&colour);
    // Red sits in the lowest byte: 0x00336699 gives r 153, g 102, b 51.
    const int r = int(colour & 0xFF);
    const int g = int((colour >> 8) & 0xFF);
    const int b = int((colour >> 16) & 0xFF);
    m_statusBar->SetRGB(r, g, b);
    const liveview::Yuv yuv = liveview::RgbToYuv(r, g, b);
    m_statusBar->SetYUV(yuv.y, yuv.u, yuv.v);
}

// Replays a mouse move at the view's top left corner, which writes the location text anew in the
// current language.
void QRenderWidget::RefreshWidgetInfo()
{
    OnPreviewWidgetMouseMove(QPoint(0, 0));
}

// ---- Events ---------------------------------------------------------------------------------

bool QRenderWidget::event(QEvent* event)
{
    // The base class handles the event first; its result is returned whatever the code below does.
    const bool result = QWidget::event(event);
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide)
        return result;
    // The bars are set before the task lookup, so a cell without a camera task still shows and
    // hides them correctly.
    if (type == QEvent::Show) {
        if (m_titleBar)
            m_titleBar->setVisible(m_cameraId != -1);
        // Full screen overrides the layout here, but the placeholder cell gets no status bar in
        // either case.
        const bool statusShown = m_cameraId != -1 && (m_fullScreen || COMMONINTERFACE::getRenderLayout() == 0);
        if (m_statusBar) {
            m_statusBar->setVisible(statusShown);
            if (!statusShown)
                HideSubView();
        }
    }
    QCameraTask* task = liveview::FindTask(m_cameraId);
    if (!task)
        return result;
    if (type == QEvent::Show) {
        if (m_cameraId != -1 && m_preview)
            task->SetDisplayWindow(m_preview->GetVideoWinId());
    } else {
        // A hidden cell takes its window away from the engine, and the next Show event hands it
        // back.
        task->SetDisplayWindow(0);
        // Puts 0 in the display rate column right away, without waiting for a tick; a camera that
        // is not grabbing keeps its cell as it is.
        if (task->IsGrabbing())
            COMMONINTERFACE::setCollectionCell(m_cameraId, 7, QStringLiteral("0"));
    }
    return result;
}

// The base implementation returns false, so events of the title bar go on to it unfiltered.
bool QRenderWidget::eventFilter(QObject* watched, QEvent* event)
{
    return QWidget::eventFilter(watched, event);
}

void QRenderWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Only the location and pixel texts need this; the timer's texts are translated again at its
    // next tick.
    if (event->type() == QEvent::LanguageChange)
        RefreshWidgetInfo();
}

// The view paints into a pixmap of its own size first, and that is copied to the device's top left
// corner, so a smaller device cuts the picture off.
void QRenderWidget::PaintFrozenImage(QPaintDevice* device)
{
    if (!device || !m_preview)
        return;
    QPixmap pixmap(m_preview->size());
    m_preview->PaintFrozenImage(&pixmap);
    QPainter painter(device);
    painter.drawPixmap(0, 0, pixmap);
}
