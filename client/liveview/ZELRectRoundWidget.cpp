/*
 * Paints a frame picture over the whole widget and a rounded rectangle in the fill colour on top;
 * the setters store their value and request a repaint.
 */
#include "ZELRectRoundWidget.h"

#include <QPainter>

ZELRectRoundWidget::ZELRectRoundWidget(QWidget* parent) : QWidget(parent)
{
    // The rectangle from (10, 15) to (90, 85) with corners of radius 5.
    m_path.moveTo(90, 20);
    m_path.arcTo(QRectF(80, 15, 10, 10), 0, 90);
    m_path.lineTo(15, 15);
    m_path.arcTo(QRectF(10, 15, 10, 10), 90, 90);
    m_path.lineTo(10, 20);
    m_path.arcTo(QRectF(10, 75, 10, 10), 180, 90);
    m_path.lineTo(85, 85);
    m_path.arcTo(QRectF(80, 75, 10, 10), 270, 90);
    m_path.closeSubpath();
}

void ZELRectRoundWidget::SetFramePixmap(const QPixmap& pixmap)
{
    m_frame = pixmap;
    if (!pixmap.isNull())
        setFixedSize(pixmap.size());
    update();
}

void ZELRectRoundWidget::SetFillColor(const QColor& color)
{
    m_fill = color;
    update();
}

void ZELRectRoundWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_frame.isNull())
        painter.drawPixmap(rect(), m_frame);
    // Set after the picture is drawn, since only the path needs stretching: on a 50 x 40 widget
    // the rectangle runs from (5, 6) to (45, 34).
    painter.scale(width() / 100.0, height() / 100.0);
    painter.fillPath(m_path, QBrush(m_fill, Qt::SolidPattern));
}
