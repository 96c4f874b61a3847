#include "JUXCustomPushButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {
const char* const kStyleSheets[] = {"PushButtonPlain", "PushButtonPrimary", "PushButtonSecondary",
                                    "PushButtonTitleMenu"};
}  // namespace

JUXCustomPushButton::JUXCustomPushButton(QWidget* parent, int style) : QPushButton(parent), JUXCustomObject(this)
{
    init(style);
}

JUXCustomPushButton::JUXCustomPushButton(const QString& text, QWidget* parent, int style)
    : QPushButton(text, parent), JUXCustomObject(this)
{
    init(style);
}

void JUXCustomPushButton::init(int style)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
    setButtonStyle(style);
}

void JUXCustomPushButton::setButtonStyle(int style)
{
    if (style < StylePlain || style > StyleTitleMenu)
        style = StylePlain;
    m_style = style;
    cSetBaseStyleSheet(JUXCustom::styleSheet(QString::fromLatin1(kStyleSheets[style])));
}

int JUXCustomPushButton::controlClickIntervalMs()
{
    return 500;
}

int JUXCustomPushButton::currentItemStatus() const
{
    if (!isEnabled())
        return JUXCustom::ItemDisabled;
    if (isDown() || isChecked())
        return JUXCustom::ItemPressed;
    if (m_hovered)
        return JUXCustom::ItemHover;
    return JUXCustom::ItemNormal;
}

QString JUXCustomPushButton::currentBackgroundImage() const
{
    const int status = currentItemStatus();
    QString image = cBackgroundImage(status);
    if (image.isEmpty() && status == JUXCustom::ItemPressed)
        image = cBackgroundImage(JUXCustom::ItemHover);
    if (image.isEmpty())
        image = cBackgroundImage(JUXCustom::ItemNormal);
    return image;
}

void JUXCustomPushButton::paintEvent(QPaintEvent* event)
{
    if (!cHasBackgroundImage()) {
        QPushButton::paintEvent(event);
        // A plain button's style sheet draws no border (the tools' Refresh), so it shows no
        // focus either: it gets the ring too. The other styles' sheets draw their own.
        if (m_style == StylePlain) {
            QPainter painter(this);
            paintKeyboardFocus(painter);
        }
        return;
    }
    // Picture buttons draw their state picture themselves; the text, when there is one,
    // follows the picture, which then acts as the icon.
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QString image = currentBackgroundImage();
    QPixmap pixmap(image);
    // A button with no picture of its own for the disabled state (the package chooser's folder
    // has one for every state) would look as ready to click as when enabled: greyed out then.
    if (!isEnabled() && !pixmap.isNull() && image == cBackgroundImage(JUXCustom::ItemNormal)) {
        QStyleOption option;
        option.initFrom(this);
        pixmap = style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
    }
    if (text().isEmpty()) {
        if (!pixmap.isNull()) {
            // Fill the button, keeping the picture's proportions.
            QSize size = pixmap.size() / pixmap.devicePixelRatio();
            size.scale(this->size(), Qt::KeepAspectRatio);
            painter.drawPixmap(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size),
                               pixmap);
        }
        paintKeyboardFocus(painter);
        return;
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    const QSize icon = iconSize();
    QRect iconRect(QPoint(4, (height() - icon.height()) / 2), icon);
    if (!pixmap.isNull())
        painter.drawPixmap(iconRect, pixmap);
    QRect textRect = rect().adjusted(iconRect.right() + 6, 0, 0, 0);
    const QColor stateColor = cFontColor(currentItemStatus());
    painter.setPen(stateColor.isValid()
                       ? stateColor
                       : option.palette.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, text());
    paintKeyboardFocus(painter);
}

void JUXCustomPushButton::paintKeyboardFocus(QPainter& painter) const
{
    // A picture button draws no style sheet and a plain one's sheet draws no border, so either
    // would hide where the keyboard's focus is: they get the ring the kit's other buttons draw,
    // once the focus came from the keyboard.
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(JUXCustom::accentColor(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    painter.restore();
}

QSize JUXCustomPushButton::sizeHint() const
{
    if (!cHasBackgroundImage() || text().isEmpty())
        return QPushButton::sizeHint();
    // Picture, gap, text, as paintEvent lays them out.
    const QSize icon = iconSize();
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return QSize(4 + icon.width() + 6 + textWidth + 6, qMax(icon.height() + 8, fontMetrics().height() + 10));
}

void JUXCustomPushButton::enterEvent(QEvent* event)
{
    m_hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void JUXCustomPushButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void JUXCustomPushButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool willClick = event->button() == Qt::LeftButton && isDown() && hitButton(event->pos());
    if (willClick && m_controlClick && m_lastClick.isValid() && m_lastClick.elapsed() < controlClickIntervalMs()) {
        setDown(false);
        event->accept();
        update();
        return;
    }
    if (willClick)
        m_lastClick.start();
    QPushButton::mouseReleaseEvent(event);
}

void JUXCustomPushButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QPushButton::changeEvent(event);
}
