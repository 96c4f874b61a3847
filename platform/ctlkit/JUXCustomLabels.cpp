#include "JUXCustomLabels.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {
// The space a line edit keeps on either side of its text inside its contents.
constexpr int kLineEditTextMargin = 2;
}  // namespace

JUXCustomLabel::JUXCustomLabel(QWidget* parent) : QLabel(parent), JUXCustomObject(this)
{
    cSetBaseStyleSheet(JUXCustom::styleSheet(QStringLiteral("Label")));
}

JUXCustomLabel::JUXCustomLabel(const QString& text, QWidget* parent) : JUXCustomLabel(parent)
{
    setText(text);
}

JUXCustomStaticLabel::JUXCustomStaticLabel(QWidget* parent) : QLabel(parent), JUXCustomObject(this)
{
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::NoFocus);
    cSetBaseStyleSheet(JUXCustom::styleSheet(QStringLiteral("Label")));
}

JUXCustomStaticLabel::JUXCustomStaticLabel(const QString& text, QWidget* parent) : JUXCustomStaticLabel(parent)
{
    setText(text);
}

JUXCustomStatusLabel::JUXCustomStatusLabel(QWidget* parent) : QLineEdit(parent), JUXCustomObject(this)
{
    setReadOnly(true);
    setFrame(false);
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QLineEdit::textChanged, this, [this] { updateGeometry(); });
    cSetBaseStyleSheet(JUXCustom::styleSheet(QStringLiteral("StatusLabel")));
}

JUXCustomStatusLabel::JUXCustomStatusLabel(const QString& text, QWidget* parent) : JUXCustomStatusLabel(parent)
{
    setText(text);
}

QSize JUXCustomStatusLabel::sizeHint() const
{
    // As wide as its text, so that a row of status items packs tightly.
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 16, QLineEdit::sizeHint().height());
}

void JUXCustomStatusLabel::paintEvent(QPaintEvent* event)
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
    area.adjust(kLineEditTextMargin, 0, -kLineEditTextMargin, 0);
    const QFontMetrics metrics(font());
    if (metrics.horizontalAdvance(text()) <= area.width()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(area, int(Qt::AlignLeft | Qt::AlignVCenter),
                     metrics.elidedText(text(), Qt::ElideRight, std::max(area.width(), 0)));
}
