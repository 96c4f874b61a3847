/*
 * Turns mouse input over the overview into moves and zooms of the image view in the parent render
 * cell. The visible part is held as fractions of the unrotated frame; RegionOf maps it to what the
 * user sees under the current rotation, and DragVisible maps mouse moves back. A press or a wheel
 * turn first takes the cell's current rectangle, and a drag then changes that copy and pushes it
 * to the cell. AddSubPort has to run first, because the other methods find the camera by the id it
 * stores.
 */
#include "QSubPrevWidget.h"

#include "CameraLookup.h"
#include "QCameraTask.h"
#include "QRenderWidget.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPalette>
#include <QWheelEvent>

#include <algorithm>
#include <new>

namespace {

liveview::Rotation subViewRotationOf(const QCameraTask& task)
{
    // There is no test for 90 degrees: it is what remains when the other three fail.
    if (task.IsRotateNone())
        return liveview::ROTATE_NONE;
    if (task.IsRotate270())
        return liveview::ROTATE_270;
    if (task.IsRotate180())
        return liveview::ROTATE_180;
    return liveview::ROTATE_90;
}

bool strictlyInside(float fx, float fy, const QSubPrevWidget::Region& r)
{
    // Points on the edge count as outside. An empty region therefore contains no point, which
    // wheelEvent relies on when it divides by the region's size.
    return fx > r.x0 && fx < r.x1 && fy > r.y0 && fy < r.y1;
}

}  // namespace

QSubPrevWidget::QSubPrevWidget(QWidget* parent) : QWidget(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 0));
    setPalette(pal);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("border:0px solid #FF3030;"));
    setMouseTracking(true);
    m_inner = new (std::nothrow) QWidget(this);
    m_layout = new (std::nothrow) QGridLayout;
    if (!m_inner || !m_layout) {
        // The layout has no owner yet and must be freed by hand, while the inner window is already
        // a child and goes with the base widget.
        delete m_layout;
        throw std::bad_alloc();
    }
    // The display port draws into a window handle, so the inner widget gets its own without making
    // its ancestors native. Mouse events pass through it to this widget, which handles them.
    m_inner->setAttribute(Qt::WA_NativeWindow);
    m_inner->setAttribute(Qt::WA_DontCreateNativeAncestors);
    m_inner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->addWidget(m_inner, 0, 0);
    setLayout(m_layout);
}

QSubPrevWidget::Region QSubPrevWidget::RegionOf(const VisibleRect& a, liveview::Rotation rotation)
{
    switch (rotation) {
    case liveview::ROTATE_NONE:
        return {a.left, a.right, a.top, a.bottom};
    case liveview::ROTATE_270:
        // Example: left 0.1, right 0.4, top 0.2, bottom 0.6 becomes x 0.4 to 0.8 and y 0.1 to 0.4.
        return {1 - a.bottom, 1 - a.top, a.left, a.right};
    case liveview::ROTATE_180:
        return {1 - a.right, 1 - a.left, 1 - a.bottom, 1 - a.top};
    case liveview::ROTATE_90:
        break;
    }
    return {a.top, a.bottom, 1 - a.right, 1 - a.left};
}

void QSubPrevWidget::DragVisible(VisibleRect& a, float mx, float my, liveview::Rotation rotation)
{
    // Undoes the mapping of RegionOf. Under ROTATE_270 the overview's x is 1 minus the frame's
    // vertical position, so a move right by 0.1 lowers top and bottom by 0.1.
    float du = mx;
    float dv = my;
    switch (rotation) {
    case liveview::ROTATE_NONE:
        break;
    case liveview::ROTATE_180:
        du = -mx;
        dv = -my;
        break;
    case liveview::ROTATE_270:
        du = my;
        dv = -mx;
        break;
    case liveview::ROTATE_90:
        du = -my;
        dv = mx;
        break;
    }
    // The size is taken before the move because the clamps keep it. Left 0.7 and right 0.9 moved
    // by 0.3 become 1.0 and 1.2, then 0.8 and 1.0. The inner min and max keep the clamp bounds in
    // order for a size above 1.
    const float w = a.right - a.left;
    const float h = a.bottom - a.top;
    a.left += du;
    a.right += du;
    a.top += dv;
    a.bottom += dv;
    a.left = std::clamp(a.left, 0.0f, std::max(0.0f, 1 - w));
    a.right = std::clamp(a.right, std::min(w, 1.0f), 1.0f);
    a.top = std::clamp(a.top, 0.0f, std::max(0.0f, 1 - h));
    a.bottom = std::clamp(a.bottom, std::min(h, 1.0f), 1.0f);
}

void QSubPrevWidget::AddSubPort(int cameraId)
{
    m_cameraId = cameraId;
    m_windowId = m_inner->winId();
    QCameraTask* task = liveview::FindTask(cameraId);
    if (!task)
        return;
    task->AddSubPort(m_displayPort, m_windowId, true);
    task->ApplyRotateToSubPort(m_displayPort);
}

void QSubPrevWidget::DelSubPort()
{
    if (QCameraTask* task = liveview::FindTask(m_cameraId))
        task->DelSubPort(m_displayPort);
}

void QSubPrevWidget::SetVideoUpdatesEnabled(bool enabled)
{
    m_inner->setUpdatesEnabled(enabled);
}

void QSubPrevWidget::SetSubDisplayRect(int width, int height)
{
    QCameraTask* task = liveview::FindTask(m_cameraId);
    const int w = this->width();
    const int h = this->height();
    if (!task || width <= 0 || height <= 0 || w <= 0 || h <= 0)
        return;
    // Fits the frame into the widget with its aspect ratio kept. A 2000x1000 frame in a 300x300
    // widget gives h1 = 150, so it fills the width and lies between 0.25 and 0.75 of the height.
    // The products are 64 bits wide so that large frames do not overflow.
    const int h1 = int(qint64(height) * w / width);
    const int w1 = int(qint64(width) * h / height);
    float place[4];  // top, bottom, left, right
    if (h < h1) {
        const float x = float(std::abs(w - w1) / 2) / w;
        place[0] = 0.0f;
        place[1] = 1.0f;
        place[2] = x;
        place[3] = std::min(1.0f, x + float(w1) / w);
    } else {
        const float y = float(std::abs(h - h1) / 2) / h;
        place[0] = y;
        place[1] = std::min(1.0f, y + float(h1) / h);
        place[2] = 0.0f;
        place[3] = 1.0f;
    }
    const float whole[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    task->SetDisplayRect(m_displayPort, whole, place);
}

bool QSubPrevWidget::RefreshVisible()
{
    auto* cell = dynamic_cast<QRenderWidget*>(parentWidget());
    if (!cell)
        return false;
    cell->GetDisplayRect(m_visible);
    return true;
}

void QSubPrevWidget::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    RefreshVisible();
    QCameraTask* task = liveview::FindTask(m_cameraId);
    m_dragging = false;
    if (task && width() > 0 && height() > 0) {
        const float fx = float(event->pos().x()) / width();
        const float fy = float(event->pos().y()) / height();
        m_dragging = strictlyInside(fx, fy, RegionOf(m_visible, subViewRotationOf(*task)));
    }
    if (m_dragging)
        m_lastPoint = event->pos();
}

void QSubPrevWidget::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking is on, so moves also arrive with no button down; those are dropped here.
    if (!m_pressed || !m_dragging || width() <= 0 || height() <= 0)
        return;
    const float mx = float(event->pos().x() - m_lastPoint.x()) / width();
    const float my = float(event->pos().y() - m_lastPoint.y()) / height();
    // The point advances even when the rectangle is stopped at the frame's edge, so turning back
    // moves it at once.
    m_lastPoint = event->pos();
    QCameraTask* task = liveview::FindTask(m_cameraId);
    if (!task)
        return;
    DragVisible(m_visible, mx, my, subViewRotationOf(*task));
    if (auto* cell = dynamic_cast<QRenderWidget*>(parentWidget()))
        cell->SetVisibleRect(m_visible);
}

void QSubPrevWidget::mouseReleaseEvent(QMouseEvent*)
{
    m_pressed = false;
}

void QSubPrevWidget::wheelEvent(QWheelEvent* event)
{
    QCameraTask* task = liveview::FindTask(m_cameraId);
    auto* cell = dynamic_cast<QRenderWidget*>(parentWidget());
    if (!task || !cell || width() <= 0 || height() <= 0)
        return;
    RefreshVisible();
    const QPointF position = event->position();
    const float fx = float(position.x()) / width();
    const float fy = float(position.y()) / height();
    const Region r = RegionOf(m_visible, subViewRotationOf(*task));
    if (!strictlyInside(fx, fy, r))
        return;
    // The cursor's place within the region, 0 to 1 on each axis: at 0.3 in a region from 0.2 to
    // 0.6 it is 0.25.
    const double ax = (fx - r.x0) / (r.x1 - r.x0);
    const double ay = (fy - r.y0) / (r.y1 - r.y0);
    cell->ZoomAtPoint(event->angleDelta().y() > 0 ? 1 : -1, ax, ay);
}
