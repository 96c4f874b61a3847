#include "JUXCustomLabels.h"

#include <QFontMetrics>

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
