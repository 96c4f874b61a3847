/*
 * Lets the user draw a rectangle on a plate that stands for the camera sensor. The rectangle is
 * stored in camera pixels; toCamera and toWidget convert between these and widget pixels, and a
 * maximum of zero turns drawing off. Changes by the program go through setRect, which clamps and
 * emits nothing. A drag is kept apart in anchor and cursor until the release stores it and emits
 * SigCurrentRectChange, while paintEvent shows the pending drag in place of the stored rectangle.
 */
#include "JUXCustomDrawRect.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
const int kMargin = 4;
}

JUXCustomDrawRect::JUXCustomDrawRect(int maxWidth, int maxHeight, QWidget* parent)
    : QWidget(parent), JUXCustomObject(this)
{
    setCursor(Qt::CrossCursor);
    // With the margins taken off, this leaves at least 52 x 32 pixels of plate, so the divisions
    // by its size in toCamera never meet a zero.
    setMinimumSize(60, 40);
    setMaxValue(maxWidth, maxHeight);
}

void JUXCustomDrawRect::setMaxValue(int maxWidth, int maxHeight)
{
    m_maxWidth = qMax(0, maxWidth);
    m_maxHeight = qMax(0, maxHeight);
    // The stored rectangle is clamped to the new limits for good; raising them again later does
    // not bring back what was cut.
    setRect(m_rect);
}

void JUXCustomDrawRect::setCurrentRect(int x, int y, int width, int height)
{
    setRect(QRect(x, y, width, height));
}

void JUXCustomDrawRect::setCurrentXOffset(int x)
{
    // Moving the offset can cut the width: with a maximum of 1000 and a width of 700 at 200, an
    // offset of 500 leaves a width of 500, and going back to 200 does not restore it. Set offsets
    // before sizes.
    setRect(QRect(x, m_rect.y(), m_rect.width(), m_rect.height()));
}

void JUXCustomDrawRect::setCurrentYOffset(int y)
{
    setRect(QRect(m_rect.x(), y, m_rect.width(), m_rect.height()));
}

void JUXCustomDrawRect::setCurrentWidth(int width)
{
    setRect(QRect(m_rect.x(), m_rect.y(), width, m_rect.height()));
}

void JUXCustomDrawRect::setCurrentHeight(int height)
{
    setRect(QRect(m_rect.x(), m_rect.y(), m_rect.width(), height));
}

void JUXCustomDrawRect::setRect(QRect rect)
{
    // Offsets stay on the sensor; the size is cut at its edge. A zero size is kept (it is
    // how the pages reset the editor).
    const int x = qBound(0, rect.x(), m_maxWidth);
    const int y = qBound(0, rect.y(), m_maxHeight);
    // The room left depends on the clamped offset: with a maximum of 640, an offset of 600 and a
    // width of 100 give 40. An offset equal to the maximum leaves 0.
    const int w = qBound(0, rect.width(), m_maxWidth - x);
    const int h = qBound(0, rect.height(), m_maxHeight - y);
    m_rect = QRect(x, y, w, h);
    update();
}

QRect JUXCustomDrawRect::sensorArea() const
{
    return rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

QRect JUXCustomDrawRect::toCamera(const QPoint& a, const QPoint& b) const
{
    // Widget pixel u covers camera columns [u * max / area, (u + 1) * max / area): a drag over
    // pixels u1..u2 selects every camera column those pixels cover.
    const QRect area = sensorArea();
    // Taking the smaller and the larger coordinate makes the drag direction irrelevant, and the
    // bounds hold a drag that left the plate at its edge.
    const int u1 = qBound(0, qMin(a.x(), b.x()) - area.left(), area.width() - 1);
    const int u2 = qBound(0, qMax(a.x(), b.x()) - area.left(), area.width() - 1);
    const int v1 = qBound(0, qMin(a.y(), b.y()) - area.top(), area.height() - 1);
    const int v2 = qBound(0, qMax(a.y(), b.y()) - area.top(), area.height() - 1);
    const double sx = double(m_maxWidth) / area.width();
    const double sy = double(m_maxHeight) / area.height();
    const int x1 = int(std::floor(u1 * sx));
    // The end is the last column included, hence the -1. With 1000 columns on 200 pixels, pixels
    // 10 to 19 give 50 to 99. With 50 columns on 200 pixels, pixel 5 alone gives column 1 as both
    // start and end.
    const int x2 = qMin(m_maxWidth, int(std::ceil((u2 + 1) * sx))) - 1;
    const int y1 = int(std::floor(v1 * sy));
    const int y2 = qMin(m_maxHeight, int(std::ceil((v2 + 1) * sy))) - 1;
    return QRect(QPoint(x1, y1), QPoint(qMax(x1, x2), qMax(y1, y2)));
}

QRectF JUXCustomDrawRect::toWidget(const QRect& camera) const
{
    const QRect area = sensorArea();
    // Without a sensor size there is no scale to divide by; the empty result makes paintEvent draw
    // no selection.
    if (m_maxWidth <= 0 || m_maxHeight <= 0)
        return QRectF();
    const double sx = double(area.width()) / m_maxWidth;
    const double sy = double(area.height()) / m_maxHeight;
    return QRectF(area.left() + camera.x() * sx, area.top() + camera.y() * sy, camera.width() * sx,
                  camera.height() * sy);
}

void JUXCustomDrawRect::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect area = sensorArea();
    // The sensor: a dark plate with a light grid, like an image area.
    p.fillRect(rect(), Qt::white);
    p.fillRect(area, QColor(0x2A, 0x2E, 0x34));
    p.setPen(QColor(255, 255, 255, 28));
    for (int i = 1; i < 4; ++i) {
        const int x = area.left() + area.width() * i / 4;
        const int y = area.top() + area.height() * i / 4;
        p.drawLine(x, area.top(), x, area.bottom());
        p.drawLine(area.left(), y, area.right(), y);
    }
    // The drag is converted to camera pixels and back, so the preview already snaps to the columns
    // and rows that the release will store.
    QRectF shown;
    if (m_drawing)
        shown = toWidget(toCamera(m_anchor, m_cursor));
    else if (m_rect.width() > 0 && m_rect.height() > 0)
        shown = toWidget(m_rect);
    if (!shown.isEmpty()) {
        QColor fill = JUXCustom::accentColor();
        fill.setAlpha(60);
        p.fillRect(shown, fill);
        p.setPen(QPen(JUXCustom::accentHoverColor(), 1.5));
        // The inset is half the pen width of 1.5, which keeps the outline within the selected
        // area.
        p.drawRect(shown.adjusted(0.75, 0.75, -0.75, -0.75));
        const QRect camera = m_drawing ? toCamera(m_anchor, m_cursor) : m_rect;
        const QString size = QStringLiteral("%1 x %2").arg(camera.width()).arg(camera.height());
        QFont font = p.font();
        font.setPixelSize(11);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(shown.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop, size);
    }
    p.setPen(QColor(0xC3, 0xCB, 0xD6));
    p.setBrush(Qt::NoBrush);
    // Half a pixel outwards puts the frame in the margin, just around the plate instead of on it.
    p.drawRect(QRectF(area).adjusted(-0.5, -0.5, 0.5, 0.5));
}

void JUXCustomDrawRect::mousePressEvent(QMouseEvent* event)
{
    // Presses that start no drag go to the base class, which leaves them to the parent widget.
    if (event->button() != Qt::LeftButton || m_maxWidth <= 0 || m_maxHeight <= 0 ||
        !sensorArea().contains(event->pos())) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_drawing = true;
    m_anchor = m_cursor = event->pos();
    update();
}

void JUXCustomDrawRect::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_drawing) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    m_cursor = event->pos();
    update();
}

void JUXCustomDrawRect::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_drawing || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_drawing = false;
    m_cursor = event->pos();
    // A click without a drag is not a drawing.
    if ((m_cursor - m_anchor).manhattanLength() < QApplication::startDragDistance()) {
        update();
        return;
    }
    const QRect drawn = toCamera(m_anchor, m_cursor);
    // No clamping is needed, since toCamera stays within the limits. The value is stored before
    // the signal, so slots find the new rectangle, and they may call the setters without setting
    // off the signal again.
    m_rect = drawn;
    update();
    emit SigCurrentRectChange();
}
