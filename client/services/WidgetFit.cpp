/*
 * Works out how wide a line edit must be for given texts and applies the largest width as its
 * minimum. LineEditWidthFor adds up text, cursor room and margins and lets the widget's style add
 * frame and padding; FitLineEdit keeps the maximum over its list.
 */
#include "WidgetFit.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>

namespace WidgetFit {

namespace {
// What QLineEdit keeps free on each side of its text, inside the contents rectangle.
constexpr int kTextSideMargin = 2;
// Room for the cursor after the last character.
constexpr int kCursorRoom = 1;
}  // namespace

int LineEditWidthFor(const QLineEdit* edit, const QString& text)
{
    if (!edit)
        return 0;
    // Polishing applies the style's font and padding now; on a widget not shown yet, the metrics
    // below could otherwise come from a different font.
    const_cast<QLineEdit*>(edit)->ensurePolished();
    const QFontMetrics metrics(edit->font());
    const QMargins textMargins = edit->textMargins();
    const QMargins contents = edit->contentsMargins();
    const int width = metrics.horizontalAdvance(text) + 2 * kTextSideMargin + kCursorRoom + textMargins.left() +
                      textMargins.right() + contents.left() + contents.right();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, edit->sizeHint().height()), edit)
        .width();
}

void FitLineEdit(QLineEdit* edit, const QStringList& texts)
{
    if (!edit)
        return;
    // Starts at 0, so an empty list sets the minimum width to 0.
    int widest = 0;
    for (const QString& text : texts)
        widest = qMax(widest, LineEditWidthFor(edit, text));
    edit->setMinimumWidth(widest);
}

}  // namespace WidgetFit
