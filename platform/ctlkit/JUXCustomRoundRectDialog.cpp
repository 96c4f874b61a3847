#include "JUXCustomRoundRectDialog.h"

#include "CtlKitModal.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

JUXCustomRoundRectDialog::JUXCustomRoundRectDialog(int radius, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_radius(qMax(0, radius)),
      m_borderColor(0x4A, 0x50, 0x59),
      m_background(0x23, 0x27, 0x2E)
{
    // An opaque window whose shape is cut to the rounded rectangle (resizeEvent): it looks the
    // same with and without a compositor. A translucent window shows nothing of its own where
    // no compositor runs, only what the screen held beneath it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    setBorderWidth(1);
}

JUXCustomRoundRectDialog::~JUXCustomRoundRectDialog()
{
    // The central widget is the caller's: it must survive the dialog.
    removeCentralWidget();
}

void JUXCustomRoundRectDialog::setBorderWidth(int width)
{
    m_borderWidth = qMax(0, width);
    // Keep the content clear of the rounded corners.
    const int inset = m_borderWidth + m_radius / 4;
    layout()->setContentsMargins(inset, inset, inset, inset);
    update();
}

void JUXCustomRoundRectDialog::setBorderColor(const QColor& color)
{
    m_borderColor = color;
    update();
}

void JUXCustomRoundRectDialog::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

void JUXCustomRoundRectDialog::setCentralWidget(QWidget* widget)
{
    if (widget == m_central)
        return;
    removeCentralWidget();
    if (!widget)
        return;
    m_central = widget;
    widget->setParent(this);
    layout()->addWidget(widget);
    widget->show();
}

QWidget* JUXCustomRoundRectDialog::removeCentralWidget()
{
    QWidget* widget = m_central.data();
    m_central.clear();
    if (widget) {
        layout()->removeWidget(widget);
        widget->hide();
        widget->setParent(nullptr);
    }
    return widget;
}

int JUXCustomRoundRectDialog::exec()
{
    return CtlKitModal::run(this, CtlKitModal::recordFor(this, JUXCustomBoxRecord::Dialog, windowTitle()), m_finished,
                            [this] { return QDialog::exec(); });
}

void JUXCustomRoundRectDialog::done(int result)
{
    m_finished = true;
    QDialog::done(result);
}

void JUXCustomRoundRectDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void JUXCustomRoundRectDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor background = QColor(m_background.red(), m_background.green(), m_background.blue());
    p.fillRect(rect(), background);  // the mask gives the shape
    const qreal half = m_borderWidth / 2.0;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), m_radius, m_radius);
    if (m_borderWidth > 0) {
        p.setPen(QPen(m_borderColor, m_borderWidth));
        p.drawPath(shape);
    }
}
