#include "JUXCustomAdaptiveStringWidget.h"

#include "JUXCustomObject.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

QColor hintColor(int style)
{
    switch (style) {
    case JUXCustomAdaptiveStringWidget::HintNotice: return QColor(0xF5, 0xA6, 0x23);
    case JUXCustomAdaptiveStringWidget::HintFailure: return QColor(0xE5, 0x48, 0x4D);
    case JUXCustomAdaptiveStringWidget::HintWarning: return QColor(0xF0, 0x7C, 0x2A);
    case JUXCustomAdaptiveStringWidget::HintCompletion: return QColor(0x2E, 0xB8, 0x72);
    default: return JUXCustom::accentColor();
    }
}

}  // namespace

JUXCustomAdaptiveStringWidget::JUXCustomAdaptiveStringWidget(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(36, 36);
    row->addWidget(m_icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->setContentsMargins(0, 6, 0, 0);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setObjectName(QStringLiteral("CtlKitHintText"));
    m_detail = new QLabel(this);
    m_detail->setWordWrap(true);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_detail->setObjectName(QStringLiteral("CtlKitHintDetail"));
    QFont textFont = m_text->font();
    textFont.setPixelSize(14);
    m_text->setFont(textFont);
    QFont detailFont = m_detail->font();
    detailFont.setPixelSize(13);
    m_detail->setFont(detailFont);
    QPalette textPal = m_text->palette();
    textPal.setColor(QPalette::WindowText, JUXCustom::fontColor(JUXCustom::FontStrong));
    m_text->setPalette(textPal);
    QPalette detailPal = m_detail->palette();
    detailPal.setColor(QPalette::WindowText, JUXCustom::fontColor(JUXCustom::FontSecondary));
    m_detail->setPalette(detailPal);
    column->addWidget(m_text);
    column->addWidget(m_detail);
    column->addStretch(1);
    row->addLayout(column, 1);
    setHint(HintInformation, QString(), QString());
}

void JUXCustomAdaptiveStringWidget::setHint(int iconStyle, const QString& text, const QString& detail)
{
    m_iconStyle = iconStyle;
    m_icon->setPixmap(hintIcon(iconStyle, 36, devicePixelRatioF()));
    m_text->setText(text);
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
}

QString JUXCustomAdaptiveStringWidget::text() const
{
    return m_text->text();
}

QString JUXCustomAdaptiveStringWidget::detail() const
{
    return m_detail->text();
}

QPixmap JUXCustomAdaptiveStringWidget::hintIcon(int iconStyle, int size, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = hintColor(iconStyle);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    if (iconStyle == HintNotice) {
        QPainterPath triangle;
        triangle.moveTo(s / 2, s * 0.06);
        triangle.lineTo(s * 0.97, s * 0.92);
        triangle.lineTo(s * 0.03, s * 0.92);
        triangle.closeSubpath();
        p.drawPath(triangle);
    } else {
        p.drawEllipse(QRectF(1, 1, s - 2, s - 2));
    }
    QPen pen(Qt::white, s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (iconStyle) {
    case HintFailure:
        p.drawLine(QPointF(s * 0.35, s * 0.35), QPointF(s * 0.65, s * 0.65));
        p.drawLine(QPointF(s * 0.65, s * 0.35), QPointF(s * 0.35, s * 0.65));
        break;
    case HintCompletion: {
        QPainterPath tick;
        tick.moveTo(s * 0.29, s * 0.52);
        tick.lineTo(s * 0.44, s * 0.66);
        tick.lineTo(s * 0.71, s * 0.37);
        p.drawPath(tick);
        break;
    }
    case HintQuestion: {
        QPainterPath hook;
        hook.moveTo(s * 0.37, s * 0.38);
        hook.cubicTo(s * 0.37, s * 0.22, s * 0.64, s * 0.22, s * 0.64, s * 0.38);
        hook.cubicTo(s * 0.64, s * 0.48, s * 0.5, s * 0.48, s * 0.5, s * 0.58);
        p.drawPath(hook);
        p.drawPoint(QPointF(s * 0.5, s * 0.73));
        break;
    }
    case HintNotice:
        p.drawLine(QPointF(s * 0.5, s * 0.36), QPointF(s * 0.5, s * 0.6));
        p.drawPoint(QPointF(s * 0.5, s * 0.76));
        break;
    case HintWarning:
        p.drawLine(QPointF(s * 0.5, s * 0.27), QPointF(s * 0.5, s * 0.56));
        p.drawPoint(QPointF(s * 0.5, s * 0.73));
        break;
    default:  // information
        p.drawPoint(QPointF(s * 0.5, s * 0.28));
        p.drawLine(QPointF(s * 0.5, s * 0.44), QPointF(s * 0.5, s * 0.72));
        break;
    }
    return pixmap;
}
