/*
 * Shows one log line as a card and lets the user copy it. SetMsgLogInfo keeps source and message
 * whole in members, and ShowFitted writes as much of them into the labels as fits; the event
 * filter repeats that when one of these labels is resized. Copying and the getters read the
 * members, so shortening does not affect them. Copy is done here, while Copy All and Clear Log
 * leave as signals, since they concern the whole log.
 */
#include "QMessageLogWidget.h"

#include "JUXCustomMenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>

#include <algorithm>
#include <new>

namespace {

const char* const kLogCaptionStyle = "QLabel{color:#666666;\t\t\t\t\tfont-size:14px;\t\t\t\t\tfont-family: Segoe UI;}";
const char* const kLogValueStyle = "QLabel{color:#666666;\t\t\t\t\t\t font-size:13px;\t\t\t\t\t\t font-family: Segoe UI;}";

// With the list's 5-pixel spacing this makes the panel's kEntryPitch of 135; change them together.
constexpr int kEntryHeight = 130;
constexpr int kCaptionWidth = 75;  // the narrowest the caption column gets

// Pads with a zero to at least two digits: 7 gives "07", 12 stays "12".
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

QMessageLogWidget::QMessageLogWidget(QWidget* parent) : QWidget(parent)
{
    // Layouts use the widgets and connections the actions, so the order is fixed;
    // RefreshWidgetInfo then needs the caption layout as well.
    if (!CreateWidgets() || !CreateLayouts() || !CreateConnections())
        throw std::bad_alloc();
    RefreshWidgetInfo();
}

QMessageLogWidget::~QMessageLogWidget() = default;

bool QMessageLogWidget::CreateWidgets()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(230, 234, 237));
    setPalette(palette);
    setAutoFillBackground(true);

    m_captionHolder = new QWidget(this);
    m_valueHolder = new QWidget(this);
    m_levelCaption = new QLabel(m_captionHolder);
    m_sourceCaption = new QLabel(m_captionHolder);
    m_timeCaption = new QLabel(m_captionHolder);
    m_messageCaption = new QLabel(m_captionHolder);
    m_levelValue = new QLabel(m_valueHolder);
    m_sourceValue = new QLabel(m_valueHolder);
    m_timeValue = new QLabel(m_valueHolder);
    m_messageValue = new QLabel(m_valueHolder);
    for (QLabel* caption : {m_levelCaption, m_sourceCaption, m_timeCaption, m_messageCaption})
        caption->setStyleSheet(QString::fromLatin1(kLogCaptionStyle));
    for (QLabel* value : {m_levelValue, m_sourceValue, m_timeValue, m_messageValue})
        value->setStyleSheet(QString::fromLatin1(kLogValueStyle));
    // Source and message may be longer than the dock is wide: they end in "..." then, whole in
    // their tooltips, instead of being cut off unseen or widening the card.
    for (QLabel* value : {m_sourceValue, m_messageValue}) {
        // Ignored keeps the length of the text out of the layout's width: the label gets the room
        // that is left, and ShowFitted cuts the text to it.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        value->installEventFilter(this);
    }

    m_actionCopy = new QAction(this);
    m_actionCopyAll = new QAction(this);
    m_actionClear = new QAction(this);
    m_menu = new JUXCustomMenu(this);
    m_menu->addAction(m_actionCopy);
    m_menu->addAction(m_actionCopyAll);
    m_menu->addAction(m_actionClear);
    // Makes a right click arrive as customContextMenuRequested, which opens m_menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    return true;
}

bool QMessageLogWidget::CreateLayouts()
{
    m_captionLayout = new QGridLayout(m_captionHolder);
    m_captionLayout->setSpacing(10);
    m_captionLayout->addWidget(m_levelCaption, 0, 0);
    m_captionLayout->addWidget(m_sourceCaption, 1, 0);
    m_captionLayout->addWidget(m_timeCaption, 2, 0);
    m_captionLayout->addWidget(m_messageCaption, 3, 0);
    m_captionHolder->setFixedWidth(kCaptionWidth);

    m_valueLayout = new QGridLayout(m_valueHolder);
    m_valueLayout->setSpacing(10);
    m_valueLayout->addWidget(m_levelValue, 0, 0, 1, 8);
    m_valueLayout->addWidget(m_sourceValue, 1, 0, 1, 8);
    m_valueLayout->addWidget(m_timeValue, 2, 0, 1, 8);
    m_valueLayout->addWidget(m_messageValue, 3, 0, 1, 8);
    m_valueHolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_captionHolder);
    m_layout->addWidget(m_valueHolder);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kEntryHeight);
    return true;
}

bool QMessageLogWidget::CreateConnections()
{
    // OnActionCopy has two forms, so qOverload picks the one that matches triggered(bool). The
    // other two actions are wired straight to signals, which drop the argument.
    return connect(this, &QWidget::customContextMenuRequested, this, &QMessageLogWidget::OnShowContextMenu) &&
           connect(m_actionCopy, &QAction::triggered, this, qOverload<bool>(&QMessageLogWidget::OnActionCopy)) &&
           connect(m_actionCopyAll, &QAction::triggered, this, &QMessageLogWidget::SigCopyAll) &&
           connect(m_actionClear, &QAction::triggered, this, &QMessageLogWidget::SigClearLog);
}

void QMessageLogWidget::SetMsgLogInfo(int level, const QString& source, const QString& message)
{
    SetMsgLogInfo(level, source, message, QDateTime::currentDateTime());
}

void QMessageLogWidget::SetMsgLogInfo(int level, const QString& source, const QString& message,
                                      const QDateTime& time)
{
    QString levelText;
    // Any other level leaves the value empty.
    switch (level) {
    case 0: levelText = tr("Message"); break;
    case 1: levelText = tr("Critical"); break;
    case 2: levelText = tr("Warning"); break;
    default: break;
    }
    m_levelValue->setText(levelText);
    m_source = source;
    m_message = message;
    m_timeValue->setText(FormatTime(time));
    m_sourceValue->setToolTip(source);
    ShowFitted();
    // The message label has no tooltip of its own, so this one also shows there; the source
    // label's own tooltip takes precedence.
    setToolTip(message);
}

void QMessageLogWidget::ShowFitted()
{
    // Polishing first applies the style sheet's font, on which the measured width depends. A label
    // without any width yet gets the whole text; a later resize calls this again.
    const auto fit = [](QLabel* label, const QString& text) {
        label->ensurePolished();
        const int room = label->contentsRect().width();
        label->setText(room > 0 ? label->fontMetrics().elidedText(text, Qt::ElideRight, room) : text);
    };
    fit(m_sourceValue, m_source);
    fit(m_messageValue, m_message);
}

bool QMessageLogWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && (watched == m_sourceValue || watched == m_messageValue))
        ShowFitted();
    // The base result lets the label handle the resize as well.
    return QWidget::eventFilter(watched, event);
}

// Level and time are not shortened, so their labels hold the full value; source and message must
// come from the members.
QString QMessageLogWidget::LevelText() const { return m_levelValue->text(); }
QString QMessageLogWidget::SourceText() const { return m_source; }
QString QMessageLogWidget::TimeText() const { return m_timeValue->text(); }
QString QMessageLogWidget::MessageText() const { return m_message; }

// Month, day, hour, minute and second are padded to two digits and milliseconds to three: 7 ms
// give ".007".
QString QMessageLogWidget::FormatTime(const QDateTime& time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(twoDigits(date.month())).arg(twoDigits(date.day())) +
           QLatin1Char(' ') +
           QStringLiteral("%1:%2:%3.%4")
               .arg(twoDigits(clock.hour()))
               .arg(twoDigits(clock.minute()))
               .arg(twoDigits(clock.second()))
               .arg(clock.msec(), 3, 10, QLatin1Char('0'));
}

void QMessageLogWidget::OnShowContextMenu(QPoint)
{
    // exec waits until the menu closes, so a chosen action runs while this call is still active; a
    // receiver of SigClearLog must therefore not delete the entry at once.
    m_menu->exec(QCursor::pos());
}

void QMessageLogWidget::OnActionCopy(bool)
{
    OnActionCopy();
}

void QMessageLogWidget::OnActionCopy()
{
    const QString gap = QStringLiteral("    ");
    const QString text = tr("Level: ") + m_levelValue->text() + gap + tr("Source: ") + m_source + gap +
                         tr("Time: ") + m_timeValue->text() + gap + tr("Message: ") + m_message + gap +
                         QStringLiteral("\r\n");
    QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void QMessageLogWidget::RefreshWidgetInfo()
{
    m_levelCaption->setText(tr("Level:"));
    m_sourceCaption->setText(tr("Source:"));
    m_timeCaption->setText(tr("Time:"));
    m_messageCaption->setText(tr("Message:"));
    // The caption column takes what its longest caption needs in the language shown.
    for (QLabel* caption : {m_levelCaption, m_sourceCaption, m_timeCaption, m_messageCaption})
        caption->ensurePolished();
    // Drops the cached size hint, which may still hold the widths of the former language.
    m_captionLayout->invalidate();
    // A hint of 60 keeps the column at 75, one of 92 widens it to 92.
    m_captionHolder->setFixedWidth(std::max(kCaptionWidth, m_captionLayout->sizeHint().width()));
    m_actionCopy->setText(tr("Copy"));
    m_actionCopyAll->setText(tr("Copy All"));
    m_actionClear->setText(tr("Clear Log"));
}

void QMessageLogWidget::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // setPalette in CreateWidgets also sends a change event, before the labels exist; testing the
    // type keeps RefreshWidgetInfo from running then.
    if (e->type() == QEvent::LanguageChange)
        RefreshWidgetInfo();
}

#include "moc_QMessageLogWidget.cpp"
