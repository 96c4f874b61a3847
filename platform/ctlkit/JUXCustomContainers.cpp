/*
 * Gives a group box, a tree, a scroll area and a plain background widget the look of the kit. The
 * first three load style sheets in their constructors, while the background widget paints its own
 * colour and picture, and its setters store a value and ask for a repaint. Its position flags
 * become layout margins, through which the fill shows beside the central widget. They may be set
 * before any layout exists, because setCentralWidget applies them when it creates one.
 */
#include "JUXCustomContainers.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>

JUXCustomGroupBox::JUXCustomGroupBox(QWidget* parent) : QGroupBox(parent), JUXCustomObject(this)
{
    setAttribute(Qt::WA_Hover);
    cSetBaseStyleSheet(JUXCustom::styleSheet(QStringLiteral("GroupBox")));
}

JUXCustomGroupBox::JUXCustomGroupBox(const QString& title, QWidget* parent) : JUXCustomGroupBox(parent)
{
    setTitle(title);
}

QString JUXCustomGroupBox::cImageSelector() const
{
    return QStringLiteral("QGroupBox::indicator");
}

JUXCustomTreeWidget::JUXCustomTreeWidget(QWidget* parent) : QTreeWidget(parent), JUXCustomObject(this)
{
    setFrameShape(QFrame::NoFrame);
    cSetBaseStyleSheet(JUXCustom::styleSheet(QStringLiteral("CustomTreeWidget")) +
                       JUXCustom::styleSheet(QStringLiteral("CustomScrollBar")));
}

void JUXCustomTreeWidget::setIdentifyString(const QString& identify)
{
    m_identify = identify;
    // Re-polish so that style sheets selecting on the identify string apply at once.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

JUXCustomScrollArea::JUXCustomScrollArea(QWidget* parent) : QScrollArea(parent), JUXCustomObject(this)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    cSetBaseStyleSheet(JUXCustom::styleSheet(QStringLiteral("ScrollArea")) +
                       JUXCustom::styleSheet(QStringLiteral("CustomScrollBar")));
}

JUXCustomBackgroundWidget::JUXCustomBackgroundWidget(QWidget* parent) : QWidget(parent), JUXCustomObject(this)
{
    // Style sheets (and cSetBackgroundColor) may paint the background too.
    setAttribute(Qt::WA_StyledBackground);
    // No layout of its own until it gets a central widget: callers may lay it out themselves.
}

JUXCustomBackgroundWidget::JUXCustomBackgroundWidget(const QColor& color, int positionFlags, QWidget* parent)
    : JUXCustomBackgroundWidget(parent)
{
    SetBackgroundColor(color);
    SetPositionFlags(positionFlags);
}

void JUXCustomBackgroundWidget::SetPositionFlags(int flags)
{
    // Bits beyond the four sides are dropped. Flags 5 (left and right) give the margins 1, 0, 1,
    // 0.
    m_flags = flags & EdgeAll;
    if (layout())
        layout()->setContentsMargins((m_flags & EdgeLeft) ? 1 : 0, (m_flags & EdgeTop) ? 1 : 0,
                                 (m_flags & EdgeRight) ? 1 : 0, (m_flags & EdgeBottom) ? 1 : 0);
}

void JUXCustomBackgroundWidget::setCentralWidget(QWidget* widget)
{
    if (widget == m_central)
        return;
    // A layout the caller installed is reused with the margins it has; the stored flags are
    // applied here only to a layout made here.
    if (!layout()) {
        auto* column = new QVBoxLayout(this);
        column->setSpacing(0);
        SetPositionFlags(m_flags);
    }
    // The old widget loses its parent and with it its owner, so whoever takes it back must delete
    // it. If it was destroyed meanwhile, the guarded pointer is null and this step is skipped.
    if (QWidget* old = m_central.data()) {
        layout()->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
    }
    m_central = widget;
    if (widget) {
        widget->setParent(this);
        layout()->addWidget(widget);
        // Changing the parent hides a widget, so it has to be shown again.
        widget->show();
    }
}

void JUXCustomBackgroundWidget::SetBackgroundColor(const QColor& color)
{
    m_color = color;
    update();
}

void JUXCustomBackgroundWidget::SetBackgroundPixmap(const QPixmap& pixmap, bool scaled)
{
    m_pixmap = pixmap;
    m_scaled = scaled;
    update();
}

void JUXCustomBackgroundWidget::SetRadius(int radius)
{
    m_radius = qMax(0, radius);
    update();
}

void JUXCustomBackgroundWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, m_radius > 0);
    QPainterPath area;
    area.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    if (m_color.isValid())
        p.fillPath(area, m_color);
    if (m_pixmap.isNull())
        return;
    // The clip keeps the picture inside the rounded corners too.
    p.setClipPath(area);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_scaled) {
        p.drawPixmap(rect(), m_pixmap);
    } else {
        // The size is in logical pixels: a 200 x 100 picture with ratio 2 is drawn 100 x 50, in a
        // 300 x 150 widget at (100, 50). A picture larger than the widget gets a negative offset
        // and loses its edges evenly.
        const QSize size = m_pixmap.size() / m_pixmap.devicePixelRatio();
        p.drawPixmap(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), m_pixmap);
    }
}
