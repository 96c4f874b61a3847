/*
 * Applies the kit's style sheets to the text entry controls and implements the search button. The
 * button is a child of the line edit it serves and filters that edit's events, so it can move
 * itself whenever the edit is resized or shown. Return in the edit is turned into a click, so an
 * owner handles both through the button's clicked signal.
 */
#include "JUXCustomEdits.h"

#include <QEvent>
#include <QPainter>
#include <QSvgRenderer>

JUXCustomLineEdit::JUXCustomLineEdit(QWidget* parent) : QLineEdit(parent), JUXCustomObject(this)
{
    cSetBaseStyleSheet(JUXCustom::styleSheet(QStringLiteral("LineEdit")));
}

JUXCustomLineEdit::JUXCustomLineEdit(const QString& text, QWidget* parent) : JUXCustomLineEdit(parent)
{
    setText(text);
}

JUXCustomSearchWidget::JUXCustomSearchWidget(QWidget* parent, QLineEdit* lineEdit)
    : QPushButton(lineEdit ? static_cast<QWidget*>(lineEdit) : parent), m_edit(lineEdit)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFlat(true);
    setAutoDefault(false);
    setFixedSize(24, 24);
    setToolTip(tr("Search"));
    if (m_edit) {
        m_edit->installEventFilter(this);
        QMargins margins = m_edit->textMargins();
        // The button is 24 pixels wide and stands 2 from the edge; reserving 26 keeps typed text
        // from running under it.
        margins.setRight(26);
        m_edit->setTextMargins(margins);
        connect(m_edit, &QLineEdit::returnPressed, this, [this] {
            if (isEnabled())
                click();
        });
        place();
    }
}

void JUXCustomSearchWidget::place()
{
    if (!m_edit)
        return;
    // In an edit 200 wide and 30 high the 24-pixel button lands at x = 174, y = 3.
    move(m_edit->width() - width() - 2, (m_edit->height() - height()) / 2);
    raise();
}

bool JUXCustomSearchWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    // The event is only observed, so the edit still gets its own resize and show handling.
    return QPushButton::eventFilter(watched, event);
}

void JUXCustomSearchWidget::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    place();
}

void JUXCustomSearchWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hovered && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xEE, 0xF5, 0xFD));
        p.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 4, 4);
    }
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    QSvgRenderer svg(QStringLiteral(":/CtlKit/icons/search.svg"));
    svg.render(&p, QRectF(4, 4, width() - 8, height() - 8));
}

void JUXCustomSearchWidget::enterEvent(QEvent* event)
{
    m_hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void JUXCustomSearchWidget::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void JUXCustomSearchWidget::changeEvent(QEvent* event)
{
    // The tool tip is stored as translated text, so it has to be set again for the new language.
    if (event->type() == QEvent::LanguageChange)
        setToolTip(tr("Search"));
    QPushButton::changeEvent(event);
}

JUXCustomTextEdit::JUXCustomTextEdit(QWidget* parent) : QTextEdit(parent), JUXCustomObject(this)
{
    cSetBaseStyleSheet(JUXCustom::styleSheet(QStringLiteral("TextEdit")) +
                       JUXCustom::styleSheet(QStringLiteral("CustomScrollBar")));
}
