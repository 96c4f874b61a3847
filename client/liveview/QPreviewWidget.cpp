/*
 * Shows one camera's picture in a cell and works out which part of the frame is seen and where it
 * lands. Two rectangles of fractions carry that state: m_visible is the crop of the frame and
 * m_placement the area of the view it fills. Frame sizes come in from the grab thread through a
 * callback and are queued to the view's thread, where they refit or re-zoom the picture. Zooming
 * first sets m_zoomStep and m_anchorPoint, then recomputes both rectangles, and only then sends
 * the crop to the render task and resizes the child video window. ResetForCamera registers the
 * callback, while StopShow and the destructor take it back. Painting chooses between a background,
 * a no-video picture, a saved frame and the live render.
 */
#include "QPreviewWidget.h"

#include "CameraLookup.h"
#include "COMMONINTERFACE.h"
#include "Evlog.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QFunction.h"
#include "ZELInterface.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QTransform>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace {

constexpr const char* kModule = "ZEL";
constexpr int kPixelTimerMs = 200;
// In pixels; a drag has to reach this on at least one axis before PanBy moves the picture.
constexpr int kPanThreshold = 20;
constexpr double kBackgroundAspect = 1.3578364;  // 979:721
constexpr int kBackgroundWidth = 979;
constexpr int kBackgroundHeight = 721;
// The target given to the renderer: the placement is already applied by sizing the video window,
// so the crop fills that window completely.
const float kFullRect[4] = {0.0f, 1.0f, 0.0f, 1.0f};

float clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// Rounds a pixel extent up, forgiving the float noise of a fraction times a size.
int ceilPixels(double value)
{
    // For example 0.6f * 500 comes out near 300.00001, which a plain ceil would turn into 301;
    // taking off 1e-4 first gives 300.
    return int(std::ceil(value - 1e-4));
}

// Exchanges the vertical pair with the horizontal one. It is its own inverse, so a second call
// restores the rectangle; ZoomAt relies on that.
void swapPairs(VisibleRect& rect)
{
    std::swap(rect.top, rect.left);
    std::swap(rect.bottom, rect.right);
}

// ROTATE_90 is the fallback: a task that reports none of the three tested rotations is treated as
// turned by 90 degrees.
liveview::Rotation rotationOf(const QCameraTask& task)
{
    if (task.IsRotateNone())
        return liveview::ROTATE_NONE;
    if (task.IsRotate180())
        return liveview::ROTATE_180;
    if (task.IsRotate270())
        return liveview::ROTATE_270;
    return liveview::ROTATE_90;
}

}  // namespace

QPreviewWidget::QPreviewWidget(int cameraId, QWidget* parent)
    : QWidget(parent), m_cameraId(cameraId)
{
    // The order matters: connections and layout use the objects InitWidgets creates, and the short
    // circuit keeps them from running on null pointers.
    if (!InitWidgets() || !InitConnections() || !InitLayout())
        throw std::bad_alloc();
    m_pixelTimer->start(kPixelTimerMs);
    setMouseTracking(true);
    // Key events reach only the focused widget, so a click on the view is what lets it see Ctrl.
    setFocusPolicy(Qt::ClickFocus);
    m_background.load(QStringLiteral(":/ZEL/Background/backgroundImage.png"));
    LoadNoVideoPixmap();
}

QPreviewWidget::~QPreviewWidget()
{
    // The grab thread must not call into a view that is gone.
    if (QCameraTask* task = liveview::FindTask(m_cameraId))
        task->SetImageSizeCallBack(nullptr, nullptr);
}

// The nothrow allocations turn a lack of memory into a false result, which the constructor reports
// as std::bad_alloc. The layout has no parent until InitLayout hands it to the view.
bool QPreviewWidget::InitWidgets()
{
    m_pixelTimer = new (std::nothrow) QTimer(this);
    m_videoWindow = new (std::nothrow) QWidget(this);
    m_layout = new (std::nothrow) QHBoxLayout;
    if (!m_pixelTimer || !m_videoWindow || !m_layout)
        return false;
    m_videoWindow->setObjectName(QStringLiteral("ZELVideoWindow"));
    // Mouse events over the video window belong to the view.
    m_videoWindow->setAttribute(Qt::WA_TransparentForMouseEvents);
    return true;
}

bool QPreviewWidget::InitConnections()
{
    // The direct connection makes the new layout ready before resizeEvent goes on. The chain stops
    // at the first connection that fails and returns false.
    return connect(this, &QPreviewWidget::SigResizeEvent, this, &QPreviewWidget::OnTimerUpdateShowVideo,
                   Qt::DirectConnection)
           && connect(m_pixelTimer, &QTimer::timeout, this, &QPreviewWidget::OnTimerUpdatePixelInfo)
           && connect(this, &QPreviewWidget::SigSetDisplayRect, this, &QPreviewWidget::OnSetDisplayRect);
}

bool QPreviewWidget::InitLayout()
{
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The equal stretches on both sides keep the video window in the middle once
    // RelayoutVideoWindow has given it a fixed size.
    m_layout->addStretch();
    m_layout->addWidget(m_videoWindow);
    m_layout->addStretch();
    setLayout(m_layout);
    return true;
}

void QPreviewWidget::LoadNoVideoPixmap()
{
    // Runs at construction and again on each language change. A picture that fails to load stays
    // null, and the painting code tests for that.
    const bool chinese = ZELInterface::language() == QLatin1String("Zh_cn");
    m_noVideo = QPixmap(chinese ? QStringLiteral(":/ZEL/multi-frame/no-video.png")
                                : QStringLiteral(":/ZEL/multi-frame/no-video-en.png"));
    m_noCamera = QPixmap(chinese ? QStringLiteral(":/ZEL/multi-frame/no-camera.png")
                                 : QStringLiteral(":/ZEL/multi-frame/no-camera-en.png"));
}

QString QPreviewWidget::FrozenFrameFolder()
{
    // One folder per running client: several clients may show the same camera ids.
    return ZELInterface::userDataPath() + QStringLiteral("/TempImage/%1").arg(QCoreApplication::applicationPid());
}

QString QPreviewWidget::FrozenFramePath(int cameraId)
{
    // Both painting methods pass the entry's GetIndex() here, not m_cameraId, so whatever saves
    // the frame has to name it by the same index.
    return FrozenFrameFolder() + QStringLiteral("/MultiFrameTemp_%1.bmp").arg(cameraId);
}

// ---- Camera -----------------------------------------------------------------------------

void QPreviewWidget::ResetForCamera()
{
    // A starting value only: the first fit replaces it with the step that belongs to the fitted
    // size.
    m_zoomStep = ZoomTable::kActualSizeStep;
    if (QCameraTask* task = liveview::FindTask(m_cameraId))
        task->SetImageSizeCallBack(&QPreviewWidget::OnFrameSizeCallBack, this);
}

void QPreviewWidget::StartShow()
{
    m_started = true;
    // Until RefreshDisplay has succeeded once, paintEvent leaves the video window's update setting
    // alone when a refresh fails.
    m_firstPaint = true;
}

void QPreviewWidget::StopShow()
{
    if (m_cameraId != -1) {
        QCameraTask* task = liveview::FindTask(m_cameraId);
        if (!task)
            return;
        // The callback goes first, so that no further size reports are asked for while rendering
        // stops.
        task->SetImageSizeCallBack(nullptr, nullptr);
        task->StopRender();
    }
    m_displayedWidth = m_displayedHeight = 0;
    // Zero frame sizes switch zooming off: the zoom methods return early until a new size is
    // reported.
    m_frameWidth = m_frameHeight = 0;
    m_visible = {0.0f, 0.0f, 0.0f, 0.0f};
    m_placement = {0.0f, 0.0f, 0.0f, 0.0f};
    m_started = false;
}

void QPreviewWidget::OnFrameSizeCallBack(int width, int height, void* user)
{
    // The cast is unchecked, so the user pointer must be exactly the QPreviewWidget pointer that
    // ResetForCamera registered.
    auto* view = static_cast<QPreviewWidget*>(user);
    if (!view)
        return;
    // Only the two numbers cross threads; the view handles them on its own thread. A view
    // deleted before the call runs drops it (the view unregisters before it goes away).
    QMetaObject::invokeMethod(
        view, [view, width, height]() { view->OnImageSizeChanged(width, height); }, Qt::QueuedConnection);
}

void QPreviewWidget::OnImageSizeChanged(int width, int height)
{
    emit SigFrameSizeChanged(width, height);
    // A hidden view or a changed size is fitted afresh, losing the current zoom. A zero size is
    // stored too, but nothing is fitted to it.
    if (!isVisible() || width != m_frameWidth || height != m_frameHeight) {
        m_frameWidth = width;
        m_frameHeight = height;
        if (width != 0 && height != 0)
            FitWindow(true);
        return;
    }
    // Same size on a visible view: re-apply the current zoom around the centre.
    if (m_zoomStep > 0)
        --m_zoomStep;
    // Together with the decrement above, this lands on the same step, for example 5 to 4 and back
    // to 5, but runs the whole zoom calculation and display update again.
    if (width != 0 && height != 0)
        ZoomInStep();
}

void QPreviewWidget::SwapImageSize()
{
    // Only the stored numbers change; the rectangles keep their values until the next fit or zoom.
    // A later report in the swapped orientation then counts as the same size.
    std::swap(m_frameWidth, m_frameHeight);
}

// ---- Zoom -------------------------------------------------------------------------------

void QPreviewWidget::LetterboxInto(int frameWidth, int frameHeight)
{
    const int w = width();
    const int h = height();
    // Without a usable size there is no ratio to compute, so the placement is the whole view and
    // the divisions below are never reached with zero.
    if (w <= 0 || h <= 0 || frameWidth <= 0 || frameHeight <= 0) {
        m_placement = {0.0f, 1.0f, 0.0f, 1.0f};
        return;
    }
    // h1 is the height the frame needs at full view width, w1 the width it needs at full view
    // height. The 64-bit product keeps large sizes from overflowing.
    const int h1 = int(qint64(frameHeight) * w / frameWidth);
    const int w1 = int(qint64(frameWidth) * h / frameHeight);
    int windowWidth = 0;
    int windowHeight = 0;
    int x = 0;
    int y = 0;
    // Too tall at full width means bars left and right, otherwise bars above and below. A
    // 1920x1080 frame in an 800x600 view gives h1 = 450, so y = 75 and the placement runs from
    // 0.125 to 0.875 vertically.
    if (h < h1) {
        windowHeight = h;
        windowWidth = w1;
        x = std::abs(w - w1) / 2;
    } else {
        windowWidth = w;
        windowHeight = h1;
        y = std::abs(h - h1) / 2;
    }
    m_placement.left = clamp01(float(x) / w);
    m_placement.right = clamp01(m_placement.left + float(windowWidth) / w);
    m_placement.top = clamp01(float(y) / h);
    m_placement.bottom = clamp01(m_placement.top + float(windowHeight) / h);
}

// Shows the whole frame, centred. ZoomAt and ZoomActualSize pass false for notify because the
// display rectangle is sent after they have finished their own work; the other callers need the
// signal to get it sent.
void QPreviewWidget::FitWindow(bool notify)
{
    if (m_frameWidth == 0 || m_frameHeight == 0)
        return;
    m_visible = {0.0f, 1.0f, 0.0f, 1.0f};
    m_rotationSwapped = false;
    LetterboxInto(m_frameWidth, m_frameHeight);
    if (notify)
        emit SigSetDisplayRect();
    m_displayedWidth = ceilPixels(double(m_placement.right - m_placement.left) * width());
    m_displayedHeight = ceilPixels(double(m_placement.bottom - m_placement.top) * height());
    // The step follows the fitted scale, for example 800 / 1920 = 0.417, so the next zoom starts
    // from what is on screen.
    m_zoomStep = m_zoomTable.stepForScale(float(m_displayedWidth) / float(m_frameWidth), m_zoomStep);
    UpdateZoomInfo();
    // From now on a resize fits the whole frame again instead of keeping a crop.
    m_fitMode = true;
    RepaintIfFrozen();
}

// Guards zooming out: as long as one side of the scaled frame is larger than the view, there is
// something left to shrink. At scale 0.5 a 1920x1080 frame is 960 wide and overflows an 800 pixel
// view.
bool QPreviewWidget::FrameOverflowsView() const
{
    const float z = m_zoomTable.at(m_zoomStep);
    return width() < int(m_frameWidth * z) || height() < int(m_frameHeight * z);
}

// Recomputes both rectangles so that the frame point under the anchor stays put. The caller must
// already have set the new m_zoomStep, and m_anchorPoint must be the same point in pixels as the
// two fractions. The displayed sizes must still be those of the old zoom, since the anchor is
// located with them before they are replaced.
void QPreviewWidget::ZoomAt(double anchorX, double anchorY)
{
    QCameraTask* task = liveview::FindTask(m_cameraId);
    if (!task || m_frameWidth == 0 || m_frameHeight == 0)
        return;
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return;
    const int entryStep = m_zoomStep;
    // After a 90 degree turn m_visible is stored with its pairs exchanged; the arithmetic below
    // needs left and right along the view's width again.
    if (m_rotationSwapped)
        swapPairs(m_visible);

    // The frame point under the anchor, from the zoom before this step.
    const int px = std::clamp(int(w * (anchorX - m_placement.left)), 0, w);
    const int py = std::clamp(int(h * (anchorY - m_placement.top)), 0, h);
    // With an 800 pixel wide view showing all of a 1600 pixel frame, an anchor at pixel 200 gives
    // 200 / 800 + 0 = 0.25. A displayed size of zero falls back to the edge of the crop rather
    // than dividing by it.
    const float fx = m_displayedWidth > 0 ? float(px) / m_displayedWidth + m_visible.left : m_visible.left;
    const float fy = m_displayedHeight > 0 ? float(py) / m_displayedHeight + m_visible.top : m_visible.top;

    const float z = m_zoomTable.at(m_zoomStep);
    m_displayedWidth = int(std::ceil(double(m_frameWidth) * z));
    m_displayedHeight = int(std::ceil(double(m_frameHeight) * z));
    if (m_displayedHeight <= h && m_displayedWidth <= w) {
        FitWindow(false);
        // FitWindow has just chosen a step for the fitted size; the caller's step is put back, so
        // the next zoom counts on from there.
        m_zoomStep = entryStep;
        return;
    }

    // Lays a crop as wide as the view around f. Going on with f = 0.25 at pixel 200 and a
    // displayed width of 1600, low = 0.25 - 200/1600 = 0.125 and high = 0.25 + 600/1600 = 0.625.
    auto spanAround = [](float f, int anchor, int displayed, int viewExtent, float& low, float& high) {
        if (displayed > viewExtent) {
            low = f - float(anchor) / displayed;
            high = f + float(viewExtent - anchor) / displayed;
            // A crop that runs over an edge is shifted, not cut, so the scale stays right: -0.15
            // to 0.65 becomes 0 to 0.8, still 800 of 1000 pixels.
            if (low < 0.0f) {
                high += -low;
                low = 0.0f;
            }
            if (high > 1.0f) {
                low -= high - 1.0f;
                high = 1.0f;
            }
            low = clamp01(low);
            high = clamp01(high);
        } else {
            low = 0.0f;
            high = 1.0f;
        }
    };
    m_visible = {0.0f, 0.0f, 0.0f, 0.0f};
    m_placement = {0.0f, 0.0f, 0.0f, 0.0f};
    spanAround(fx, m_anchorPoint.x(), m_displayedWidth, w, m_visible.left, m_visible.right);
    spanAround(fy, m_anchorPoint.y(), m_displayedHeight, h, m_visible.top, m_visible.bottom);

    m_rotationSwapped = false;
    // From here m_visible holds the exchanged form, which is also what the renderer gets. The flag
    // tells the next ZoomAt to undo it before calculating.
    if (task->IsRotate90()) {
        swapPairs(m_visible);
        m_rotationSwapped = true;
    }

    // An overflowing side fills the view; a smaller one is centred. 600 displayed pixels in an 800
    // pixel view give 0.125 to 0.875.
    auto placeSpan = [](int displayed, int viewExtent, float& low, float& high) {
        if (displayed > viewExtent) {
            low = 0.0f;
            high = 1.0f;
        } else {
            low = clamp01((1.0f - float(displayed) / viewExtent) * 0.5f);
            high = clamp01(1.0f - low);
        }
    };
    placeSpan(m_displayedWidth, w, m_placement.left, m_placement.right);
    placeSpan(m_displayedHeight, h, m_placement.top, m_placement.bottom);
    // A resize now keeps the chosen crop instead of going back to the whole frame.
    m_fitMode = false;
}

// Needs a non-zero frame size, which both callers check. The step is raised before ZoomAt, which
// reads it, and the display is updated after it, when the rectangles are new. At the last step the
// zoom stays where it is.
void QPreviewWidget::ZoomInStep()
{
    m_anchorPoint = QPoint(width() / 2, height() / 2);
    m_zoomStep = std::min(m_zoomStep + 1, int(ZoomTable::kLastStep));
    ZoomAt(0.5, 0.5);
    OnSetDisplayRect();
    UpdateZoomInfo();
    RepaintIfFrozen();
}

void QPreviewWidget::ZoomIn()
{
    if (m_frameWidth == 0 || m_frameHeight == 0)
        return;
    ZoomInStep();
}

void QPreviewWidget::ZoomOut()
{
    if (m_frameWidth == 0 || m_frameHeight == 0)
        return;
    m_anchorPoint = QPoint(width() / 2, height() / 2);
    // Once the whole scaled frame fits, the step is left alone, so repeated calls cannot shrink
    // the picture any further. The unchanged rectangles are still sent again below.
    if (FrameOverflowsView()) {
        m_zoomStep = std::max(m_zoomStep - 1, 0);
        ZoomAt(0.5, 0.5);
    }
    OnSetDisplayRect();
    UpdateZoomInfo();
    RepaintIfFrozen();
}

// Shows the middle of the frame at one frame pixel per view pixel. A frame that fits the view on
// both axes is fitted to it instead, and FitWindow then also replaces the step.
void QPreviewWidget::ZoomActualSize()
{
    if (m_frameWidth == 0 || m_frameHeight == 0)
        return;
    const int w = width();
    const int h = height();
    m_zoomStep = ZoomTable::kActualSizeStep;
    m_displayedWidth = m_frameWidth;
    m_displayedHeight = m_frameHeight;
    if (m_displayedHeight <= h && m_displayedWidth <= w) {
        FitWindow(false);
    } else {
        m_visible = {0.0f, 0.0f, 0.0f, 0.0f};
        m_placement = {0.0f, 0.0f, 0.0f, 0.0f};
        auto cropSpan = [](int displayed, int viewExtent, float& visibleLow, float& visibleHigh, float& placeLow,
                           float& placeHigh) {
            if (displayed > viewExtent) {
                placeLow = 0.0f;
                placeHigh = 1.0f;
                // The crop is centred: 800 view pixels of a 1920 pixel frame give 0.292 to 0.708.
                visibleLow = clamp01((1.0f - float(viewExtent) / displayed) * 0.5f);
                visibleHigh = clamp01(visibleLow + float(viewExtent) / displayed);
            } else {
                placeLow = viewExtent > 0 ? clamp01((1.0f - float(displayed) / viewExtent) * 0.5f) : 0.0f;
                placeHigh = clamp01(1.0f - placeLow);
                visibleLow = 0.0f;
                visibleHigh = 1.0f;
            }
        };
        cropSpan(m_displayedWidth, w, m_visible.left, m_visible.right, m_placement.left, m_placement.right);
        cropSpan(m_displayedHeight, h, m_visible.top, m_visible.bottom, m_placement.top, m_placement.bottom);
        m_fitMode = false;
    }
    QCameraTask* task = liveview::FindTask(m_cameraId);
    if (task && task->IsRotate90()) {
        // No undo is needed first, because both branches above have rebuilt m_visible in plain
        // order. For a fitted frame the exchange changes no value.
        swapPairs(m_visible);
        m_rotationSwapped = true;
    }
    OnSetDisplayRect();
    UpdateZoomInfo();
    RepaintIfFrozen();
}

void QPreviewWidget::ZoomStepAt(int delta, double anchorX, double anchorY)
{
    const int w = width();
    const int h = height();
    if (m_frameWidth == 0 || m_frameHeight == 0 || w <= 0 || h <= 0)
        return;
    // The anchor is cut to a whole pixel and then turned back into fractions, so that both forms
    // passed on to ZoomAt agree. In an 801 pixel view 0.5 becomes pixel 400 and then 0.4994.
    m_anchorPoint = QPoint(int(w * anchorX), int(h * anchorY));
    const double nx = double(m_anchorPoint.x()) / w;
    const double ny = double(m_anchorPoint.y()) / h;
    // Only the sign of delta counts: each call moves one step at most, and zero is handled like a
    // negative value.
    if (delta > 0) {
        m_zoomStep = std::min(m_zoomStep + 1, int(ZoomTable::kLastStep));
        ZoomAt(nx, ny);
    } else if (FrameOverflowsView()) {
        m_zoomStep = std::max(m_zoomStep - 1, 0);
        ZoomAt(nx, ny);
    }
    OnSetDisplayRect();
    UpdateZoomInfo();
}

void QPreviewWidget::UpdateZoomInfo()
{
    if (m_displayedWidth == 0 || m_displayedHeight == 0 || m_frameWidth == 0)
        return;
    // Taken from the displayed width, not from the zoom table, so a fitted picture shows its real
    // scale: 800 of 1920 gives 42%.
    const int percent = qRound(double(m_displayedWidth) / m_frameWidth * 100.0);
    emit SigZoomInfo(tr("Zoom: %1%").arg(percent));
}

void QPreviewWidget::RepaintIfFrozen()
{
    QCameraTask* task = liveview::FindTask(m_cameraId);
    // These conditions match the frozen branch of paintEvent: with no live render, a changed crop
    // becomes visible only when the saved frame is drawn again.
    if (task && !task->IsRenderShow() && COMMONINTERFACE::getRenderLayout() != 0)
        update();
}

// ---- Rectangles -------------------------------------------------------------------------

void QPreviewWidget::SetVisibleRect(const VisibleRect& rect)
{
    // The rectangle is stored as given, without range checks. Nothing is sent to the renderer
    // here; that is left to whoever receives the signal.
    m_visible = rect;
    emit SigUpdateVideoDisplay();
}

void QPreviewWidget::GetDisplayRect(VisibleRect& visible, PlacementRect& placement) const
{
    visible = m_visible;
    placement = m_placement;
}

void QPreviewWidget::OnSetDisplayRect()
{
    QCameraBasicTask* entry = liveview::FindEntry(m_cameraId);
    QCameraTask* task = entry ? entry->GetCameraTask() : nullptr;
    QFunction* messages = QFunction::GetInstance();
    if (!task || !messages)
        return;
    // A task that is not rendering gets no rectangle, but the window is still laid out below,
    // because the frozen picture is drawn into its geometry.
    if (task->IsRenderShow()) {
        // The array order is top, bottom, left, right, unlike the usual left-first order of Qt
        // rectangles.
        const float visible[4] = {m_visible.top, m_visible.bottom, m_visible.left, m_visible.right};
        const int status = task->SetDisplayRect(0, visible, kFullRect);
        // A failure is logged and shown to the user, but does not stop the layout that follows.
        if (status != 0) {
            EVLOG_AT(5, kModule, "QPreviewWidget::OnSetDisplayRect", "SetDisplayRect failed.0x%x", unsigned(status));
            if (status == -4)
                messages->ShowMessage(2, entry->GetCameraName(),
                                      tr("Please initialize the rendering library before setting the display region."));
            else
                messages->ShowMessage(1, entry->GetCameraName(),
                                      tr("Setting display region failed.(HB_LastError: %1)").arg(status));
        }
    }
    RelayoutVideoWindow();
    (void)task;
}

void QPreviewWidget::RelayoutVideoWindow()
{
    // Comes before the early returns, so the area around the video is repainted even when the
    // window itself cannot be placed.
    update();
    // The stored size stays invalid until the first resize event arrives.
    if (!m_videoWindow || !m_viewSize.isValid())
        return;
    const int w = ceilPixels(double(m_placement.right - m_placement.left) * m_viewSize.width());
    const int h = ceilPixels(double(m_placement.bottom - m_placement.top) * m_viewSize.height());
    QCameraTask* task = liveview::FindTask(m_cameraId);
    if (!task || !task->IsRenderReady() || w <= 0 || h <= 0)
        return;
    // Fixed size too, so the view's layout keeps the window where it is put: centred.
    m_videoWindow->setFixedSize(w, h);
    // Centring matches the placement, which has equal margins on opposite sides: 0.125 to 0.875 of
    // 600 pixels gives a height of 450 at y = 75.
    m_videoWindow->setGeometry((m_viewSize.width() - w) / 2, (m_viewSize.height() - h) / 2, w, h);
    task->RefreshDisplay();
}

WId QPreviewWidget::GetVideoWinId()
{
    // Asking for winId makes Qt create a native window if there is none yet. Zero means there is
    // no video window.
    return m_videoWindow ? m_videoWindow->winId() : 0;
}

// Turns a point in the view into a frame pixel. Points on the bars around the picture return false
// and leave x and y untouched.
bool QPreviewWidget::MapToImage(const QPoint& point, int& x, int& y) const
{
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0 || m_displayedWidth <= 0 || m_displayedHeight <= 0)
        return false;
    const float fx = float(point.x()) / w;
    const float fy = float(point.y()) / h;
    if (fx < m_placement.left || fx > m_placement.right || fy < m_placement.top || fy > m_placement.bottom)
        return false;
    // The distance from the picture's edge plus the part cropped away gives the position in the
    // scaled frame. In an 800 pixel view of a 1600 pixel frame at full size, cropped from 0.25,
    // pixel 200 becomes 200 + 400 = 600.
    const int zx = int(w * (fx - m_placement.left) + m_displayedWidth * m_visible.left);
    const int zy = int(h * (fy - m_placement.top) + m_displayedHeight * m_visible.top);
    x = int(double(zx) / m_displayedWidth * m_frameWidth);
    y = int(double(zy) / m_displayedHeight * m_frameHeight);
    return true;
}

void QPreviewWidget::SetVideoRepaintEnabled(bool enabled)
{
    QCameraTask* task = liveview::FindTask(m_cameraId);
    if (!m_videoWindow || !task)
        return;
    // With an unsupported pixel format the window's updates stay on, even when the caller asks to
    // turn them off.
    m_videoWindow->setUpdatesEnabled(enabled || !task->IsSupportedPixelFormat());
}

// ---- Painting ---------------------------------------------------------------------------

QPixmap QPreviewWidget::GetFrozenImage(const QPixmap& pixmap) const
{
    QCameraTask* task = liveview::FindTask(m_cameraId);
    if (!task)
        return pixmap;
    const int pw = pixmap.width();
    const int ph = pixmap.height();
    // The crop is cut before the turn, since m_visible refers to the unrotated picture. A
    // 1920x1080 image with 0.25 to 0.75 visible on both axes gives 960x540 pixels starting at
    // 480,270.
    const QRect crop(int(std::ceil(m_visible.left * pw)), int(std::ceil(m_visible.top * ph)),
                     int(std::ceil((m_visible.right - m_visible.left) * pw)),
                     int(std::ceil((m_visible.bottom - m_visible.top) * ph)));
    QTransform rotation;
    // A positive angle turns clockwise in Qt, so the negated one turns the picture
    // counter-clockwise.
    rotation.rotate(-double(task->GetRotateAngle()));
    return pixmap.copy(crop).transformed(rotation, Qt::FastTransformation);
}

// Draws in the view's own coordinates, whatever the device is, and reads the saved file rather
// than the live render. A missing or unreadable file leaves plain grey.
void QPreviewWidget::PaintFrozenImage(QPaintDevice* device)
{
    QCameraBasicTask* entry = liveview::FindEntry(m_cameraId);
    if (!device || !entry)
        return;
    QPainter painter(device);
    painter.fillRect(rect(), QColor(QStringLiteral("#555555")));
    QPixmap frozen;
    frozen.load(FrozenFramePath(entry->GetIndex()));
    if (!frozen.isNull())
        painter.drawPixmap(m_videoWindow->geometry(), GetFrozenImage(frozen));
}

void QPreviewWidget::PaintBackground(QPainter& painter)
{
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), QColor(QStringLiteral("#F0F0F0")));
    QRect box;
    // A view large enough on both sides shows the picture at its own size; otherwise the side that
    // is relatively shorter sets the scale.
    if (w >= kBackgroundWidth && h >= kBackgroundHeight) {
        box = QRect((w - kBackgroundWidth) / 2, (h - kBackgroundHeight) / 2, kBackgroundWidth, kBackgroundHeight);
    } else if (w < kBackgroundWidth && (h >= kBackgroundHeight || double(w) / kBackgroundWidth <= double(h) / kBackgroundHeight)) {
        // For an 800x600 view the width ratio 0.817 is below the height ratio 0.832, so the box is
        // 800 wide and 589 high, starting at y = 5.
        const int boxHeight = int(w / kBackgroundAspect);
        box = QRect(0, (h - boxHeight) / 2, w, boxHeight);
    } else {
        const int boxWidth = int(h * kBackgroundAspect);
        box = QRect((w - boxWidth) / 2, 0, boxWidth, h);
    }
    if (!m_background.isNull())
        painter.drawImage(box, m_background.scaled(box.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Over it the words the grid's empty cells show, in their picture and at their scale: at
    // most its own size and four fifths of the space, in the middle.
    if (!m_noCamera.isNull()) {
        // Dividing by the device pixel ratio gives the size in the view's units, so a high-density
        // picture is not drawn too large.
        QSize size = m_noCamera.size() / m_noCamera.devicePixelRatio();
        size.scale(size.boundedTo(box.size() * 0.8), Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(box.center() - QPoint(size.width() / 2, size.height() / 2), size), m_noCamera);
    }
}

void QPreviewWidget::paintEvent(QPaintEvent* event)
{
    QCameraBasicTask* entry = liveview::FindEntry(m_cameraId);
    QCameraTask* task = entry ? entry->GetCameraTask() : nullptr;
    {
        // The painter lives in its own block, so it has ended before the base class handler runs.
        QPainter painter(this);
        // The order of the tests decides the picture: no entry, then no frame yet, then a saved
        // frame, then the live render. An entry without a task ends in the last branch and gets
        // only the grey fill.
        if (!entry) {
            PaintBackground(painter);
        } else if (task && !task->HasFrame()) {
            painter.fillRect(rect(), QColor(QStringLiteral("#3c3c3c")));
            if (!m_noVideo.isNull())
                painter.drawPixmap((width() - m_noVideo.width()) / 2, (height() - m_noVideo.height()) / 2, m_noVideo);
        } else if (task && !task->IsRenderShow() && task->IsDisplayEnabled() && COMMONINTERFACE::getRenderLayout() != 0) {
            painter.fillRect(rect(), QColor(QStringLiteral("#555555")));
            QPixmap frozen;
            const QString path = FrozenFramePath(entry->GetIndex());
            // The .bmp name does not settle what the file holds, so the formats are tried by name
            // until one loads.
            for (const char* format : {"BMP", "JPEG", "JPG"}) {
                if (frozen.load(path, format))
                    break;
            }
            if (!frozen.isNull())
                painter.drawPixmap(m_videoWindow->geometry(), GetFrozenImage(frozen));
        } else {
            painter.fillRect(rect(), QColor(QStringLiteral("#555555")));
            if (!task)
                return;
            if (task->RefreshDisplay()) {
                m_firstPaint = false;
                // While the renderer draws into this window, Qt's own updates would paint over the
                // video; they come back on if a later refresh fails.
                m_videoWindow->setUpdatesEnabled(false);
            } else if (!m_firstPaint) {
                m_videoWindow->setUpdatesEnabled(true);
            }
        }
    }
    QWidget::paintEvent(event);
}

// ---- Resize, mouse and keys ---------------------------------------------------------------

void QPreviewWidget::resizeEvent(QResizeEvent* event)
{
    // Must be stored before the signal: its slot runs at once and lays out the video window from
    // this size.
    m_viewSize = size();
    m_resizePending = true;
    emit SigResizeEvent();
    QWidget::resizeEvent(event);
}

void QPreviewWidget::OnTimerUpdateShowVideo()
{
    if (m_cameraId == -1 || !m_resizePending)
        return;
    if (m_fitMode) {
        FitWindow(true);
        m_resizePending = false;
        return;
    }
    // A zoomed view keeps its crop and only fits it into the new shape: the middle half of
    // 1920x1080 is letterboxed as a 960x540 picture.
    const int vw = int((m_visible.right - m_visible.left) * m_frameWidth);
    const int vh = int((m_visible.bottom - m_visible.top) * m_frameHeight);
    // An empty crop leaves the pending flag set, so the work is still due at the next resize
    // signal.
    if (vw == 0 || vh == 0)
        return;
    LetterboxInto(vw, vh);
    OnSetDisplayRect();
    m_resizePending = false;
}

void QPreviewWidget::mousePressEvent(QMouseEvent* event)
{
    m_dragging = true;
    // PanBy measures from this point and moves it along as the drag goes on.
    m_pressPoint = event->pos();
    m_selectionEnd = event->pos();
    QWidget::mousePressEvent(event);
}

void QPreviewWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        // Ctrl is tested on each move, so pressing or releasing it during a drag switches between
        // selecting and panning.
        if (m_controlHeld)
            TrackSelection(event->pos());
        else
            PanBy(event->pos());
    }
    QWidget::mouseMoveEvent(event);
}

void QPreviewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void QPreviewWidget::enterEvent(QEvent* event)
{
    if (m_started)
        setCursor(Qt::OpenHandCursor);
    m_cursorInside = true;
    QWidget::enterEvent(event);
}

void QPreviewWidget::leaveEvent(QEvent* event)
{
    setCursor(Qt::ArrowCursor);
    m_cursorInside = false;
    QWidget::leaveEvent(event);
}

// Only Ctrl belongs to the view; every other key goes on to the cell and the grid (Escape,
// Left and Right in full screen).
void QPreviewWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Control) {
        // The base handler ignores the key, which makes Qt offer it to the parent widget.
        QWidget::keyPressEvent(event);
        return;
    }
    m_controlHeld = true;
    event->accept();
}

void QPreviewWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Control) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    m_controlHeld = false;
    event->accept();
}

void QPreviewWidget::wheelEvent(QWheelEvent* event)
{
    const int w = width();
    const int h = height();
    if (!liveview::FindEntry(m_cameraId) || m_frameWidth == 0 || m_frameHeight == 0 || w <= 0 || h <= 0)
        return;
    // The cursor position is the anchor, so the picture grows or shrinks around the spot under the
    // mouse. Pixel 200 of 800 gives the fraction 0.25.
    const QPoint position = event->position().toPoint();
    m_anchorPoint = position;
    const double ax = double(position.x()) / w;
    const double ay = double(position.y()) / h;
    if (event->angleDelta().y() > 0) {
        m_zoomStep = std::min(m_zoomStep + 1, int(ZoomTable::kLastStep));
        ZoomAt(ax, ay);
    } else if (FrameOverflowsView()) {
        m_zoomStep = std::max(m_zoomStep - 1, 0);
        ZoomAt(ax, ay);
    }
    OnSetDisplayRect();
    UpdateZoomInfo();
}

void QPreviewWidget::PanBy(const QPoint& position)
{
    QCameraTask* task = liveview::FindTask(m_cameraId);
    if (!task || m_displayedWidth <= 0 || m_displayedHeight <= 0)
        return;
    // Start minus current position: dragging right gives a negative value, so the crop moves left
    // and the picture follows the mouse.
    const QPoint d = m_pressPoint - position;
    if (std::abs(d.x()) < kPanThreshold && std::abs(d.y()) < kPanThreshold)
        return;
    // Moved on only when a pan is applied, so that slow movements below the threshold add up
    // instead of getting lost.
    m_pressPoint = position;
    // Dividing by the displayed size turns pixels into a share of the frame: 80 pixels at a
    // displayed width of 1600 move the crop by 0.05.
    const float du = float(d.x()) / m_displayedWidth;
    const float dv = float(d.y()) / m_displayedHeight;
    float horizontal = du;
    float vertical = dv;
    // The drag is measured on the screen but the crop lies on the unrotated frame, so quarter
    // turns exchange the axes. At ROTATE_90 an upward drag with dv = 0.1 moves the crop
    // horizontally by -0.1.
    switch (rotationOf(*task)) {
    case liveview::ROTATE_NONE:
        break;
    case liveview::ROTATE_180:
        horizontal = -du;
        vertical = -dv;
        break;
    case liveview::ROTATE_270:
        horizontal = dv;
        vertical = -du;
        break;
    case liveview::ROTATE_90:
        horizontal = -dv;
        vertical = du;
        break;
    }
    liveview::MoveSpan(m_visible.left, m_visible.right, horizontal);
    liveview::MoveSpan(m_visible.top, m_visible.bottom, vertical);
    emit SigUpdateVideoDisplay();
}

void QPreviewWidget::TrackSelection(const QPoint& position)
{
    const int w = width();
    const int h = height();
    // Keeps the selection's end on the picture and off the bars: with a placement of 0.125 to
    // 0.875 in 600 pixels, y = 20 becomes 75. The inner max keeps the upper bound from falling
    // below the lower one, which std::clamp does not allow.
    m_selectionEnd = QPoint(std::clamp(position.x(), int(w * m_placement.left), std::max(int(w * m_placement.left), int(w * m_placement.right))),
                            std::clamp(position.y(), int(h * m_placement.top), std::max(int(h * m_placement.top), int(h * m_placement.bottom))));
}

void QPreviewWidget::OnTimerUpdatePixelInfo()
{
    // Polled by the timer rather than taken from mouse moves, so the position is reported even
    // while the mouse rests inside the view.
    const QPoint position = mapFromGlobal(QCursor::pos());
    if (m_cursorInside)
        emit SigMousePos(position);
}

void QPreviewWidget::changeEvent(QEvent* event)
{
    // The placeholder pictures are chosen by language when they are loaded, so they have to be
    // loaded again here.
    if (event->type() == QEvent::LanguageChange)
        LoadNoVideoPixmap();
    QWidget::changeEvent(event);
}
