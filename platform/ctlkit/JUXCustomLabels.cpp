#include "JUXCustomLabels.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {
// The space a line edit keeps on either side of its text inside its contents.
constexpr int kLineEditTextMargin = 2;

// What a line edit needs beside the advance of its text to show it unscrolled: its cursor, one
// pixel wide, and the glyphs that reach past their advance on either side. With less room it
// scrolls the text by the difference and cuts that much of its start away.
int lineEditTextRoom(const QFontMetrics& metrics)
{
    return 1 + std::max(0, -metrics.minLeftBearing()) + std::max(0, -metrics.minRightBearing());
}

// The part of a line edit its text is drawn in, for the edit's style option at the size given.
QRect lineEditTextArea(const QLineEdit* edit, QStyleOptionFrame option, const QRect& rect)
{
    option.rect = rect;
    QRect area = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins());
    area.adjust(kLineEditTextMargin, 0, -kLineEditTextMargin, 0);
    return area;
}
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
    // As wide as its text, so that a row of status items packs tightly, and no narrower than
    // the whole text needs to show from its start.
    const QFontMetrics metrics(font());
    const int height = QLineEdit::sizeHint().height();
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect probe(0, 0, 1000, height);
    const int chrome = probe.width() - lineEditTextArea(this, option, probe).width();
    return QSize(metrics.horizontalAdvance(text()) + lineEditTextRoom(metrics) + chrome, height);
}

void JUXCustomStatusLabel::paintEvent(QPaintEvent* event)
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect area = lineEditTextArea(this, option, rect());
    const QFontMetrics metrics(font());
    // The line edit's own painting only while it has the room to keep the text unscrolled.
    if (metrics.horizontalAdvance(text()) + lineEditTextRoom(metrics) <= area.width()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(area, int(Qt::AlignLeft | Qt::AlignVCenter),
                     metrics.elidedText(text(), Qt::ElideRight, std::max(area.width(), 0)));
}
