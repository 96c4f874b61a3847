/*
 * Keeps the log as two parallel sequences: the records, and the entry widgets in the list layout,
 * where the last record is the top entry. InsertMsgLog fills an entry from the pool and then
 * appends its record. Once 50 lines are shown, the pool reuses its first used widget for the
 * insertion that also drops the first record, so both must stay in the same order. Sorting
 * therefore discards the shown entries and places all records again.
 */
#include "QMessageLogMngWidget.h"

#include "JUXCustomComboBoxes.h"
#include "JUXCustomContainers.h"
#include "QFunction.h"
#include "QMessageLogWidget.h"
#include "QMsgLogWidgetMng.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

namespace {

// The narrowest the sort selector gets.
constexpr int kSortComboWidth = 80;

const char* const kSortLabelStyle = "QLabel{color:#666666;                         font-size:14px;                         font-family: Segoe UI;}";

void fillWith(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

QMessageLogMngWidget::QMessageLogMngWidget(QWidget* parent)
    : QWidget(parent), m_now([] { return QDateTime::currentDateTime(); })
{
    // A failure leaves the child widgets to the QWidget destructor and the pool to its owner.
    if (!CreateWidgets() || !CreateLayouts() || !CreateConnections())
        throw std::bad_alloc();
    RetranslateUi();
    // Set last: SigShowMessage is connected before the texts are set, and InsertMsgLog drops lines
    // while this is false.
    m_built = true;
}

// Defined here, where QMsgLogWidgetMng is a complete type, as unique_ptr needs to delete the pool.
// The pool goes first, then the QWidget base deletes the shown entries.
QMessageLogMngWidget::~QMessageLogMngWidget() = default;

bool QMessageLogMngWidget::CreateWidgets()
{
    m_pool = std::make_unique<QMsgLogWidgetMng>();

    m_listWidget = new QWidget(this);
    fillWith(m_listWidget, Qt::white);

    m_scrollArea = new JUXCustomScrollArea(this);
    m_scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    fillWith(m_scrollArea, Qt::white);
    fillWith(m_scrollArea->viewport(), Qt::white);
    m_scrollArea->setWidget(m_listWidget);

    m_sortBar = new QWidget(this);
    m_sortBar->setFixedHeight(25);
    fillWith(m_sortBar, QColor(236, 244, 244));

    m_sortLabel = new QLabel(m_sortBar);
    m_sortLabel->setStyleSheet(QString::fromLatin1(kSortLabelStyle));

    m_sortCombo = new JUXCustomPropertyComboBox(m_sortBar);
    m_sortCombo->setFixedWidth(kSortComboWidth);
    QFont font = m_sortLabel->font();
    font.setFamily(QStringLiteral("Segoe UI"));
    font.setPixelSize(13);
    m_sortCombo->setFont(font);
    // Items start without text; RetranslateUi fills it in by position. The sort key travels as
    // item data, so OnCombSortChanged does not depend on the language.
    for (int key = SortTime; key <= SortInformation; ++key)
        m_sortCombo->addItem(QString(), key);
    m_sortCombo->setCurrentIndex(0);
    return true;
}

bool QMessageLogMngWidget::CreateLayouts()
{
    m_listLayout = new QVBoxLayout(m_listWidget);
    m_listLayout->setSpacing(5);
    m_listLayout->setContentsMargins(0, 0, 0, 0);

    m_sortLayout = new QHBoxLayout(m_sortBar);
    m_sortLayout->addWidget(m_sortLabel);
    m_sortLayout->addWidget(m_sortCombo);
    m_sortLayout->addStretch();
    m_sortLayout->setContentsMargins(0, 0, 0, 0);

    m_layout = new QVBoxLayout(this);
    m_layout->addSpacing(15);
    m_layout->addWidget(m_scrollArea);
    m_layout->addWidget(m_sortBar);
    m_layout->setContentsMargins(0, 0, 0, 0);
    fillWith(this, Qt::white);
    UpdateListSize();
    return true;
}

bool QMessageLogMngWidget::CreateConnections()
{
    QFunction* function = QFunction::GetInstance();
    if (!function)
        return false;
    // activated fires when the user picks an item, even the current one, and not on
    // setCurrentIndex. As new lines go on top whatever the order, picking the same key again
    // re-sorts the list.
    return connect(function, &QFunction::SigShowMessage, this, &QMessageLogMngWidget::InsertMsgLog) &&
           connect(m_sortCombo, qOverload<int>(&QComboBox::activated), this,
                   &QMessageLogMngWidget::OnCombSortChanged);
}

void QMessageLogMngWidget::RetranslateUi()
{
    m_sortLabel->setText(tr("Sort by"));
    const QString items[] = {tr("Time"), tr("Level"), tr("Source"), tr("Information")};
    for (int i = 0; i < m_sortCombo->count() && i < 4; ++i)
        m_sortCombo->setItemText(i, items[i]);
    // Wide enough for its longest entry in the language shown.
    m_sortCombo->setFixedWidth(std::max(kSortComboWidth, m_sortCombo->sizeHint().width()));
}

void QMessageLogMngWidget::SetClock(std::function<QDateTime()> now)
{
    // Calling an empty std::function throws, so an empty argument brings back the local clock.
    m_now = now ? std::move(now) : [] { return QDateTime::currentDateTime(); };
}

QList<QMessageLogWidget*> QMessageLogMngWidget::Entries() const
{
    QList<QMessageLogWidget*> entries;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        if (auto* entry = qobject_cast<QMessageLogWidget*>(m_listLayout->itemAt(i)->widget()))
            entries.append(entry);
    }
    return entries;
}

// The receiver given to disconnect limits it to links with this panel; the entry's own links, such
// as its context menu, stay.
bool QMessageLogMngWidget::ConnectEntry(QMessageLogWidget* entry)
{
    // A reused entry is connected already: drop the old links so each signal arrives once.
    disconnect(entry, nullptr, this, nullptr);
    return connect(entry, &QMessageLogWidget::SigCopyAll, this, &QMessageLogMngWidget::OnCopyAllLog) &&
           connect(entry, &QMessageLogWidget::SigClearLog, this, &QMessageLogMngWidget::OnClearMsgLog);
}

bool QMessageLogMngWidget::PlaceEntry(const StructMsgLogInfo& record)
{
    bool reused = false;
    QMessageLogWidget* entry = m_pool->GetMsgLogWidget(&reused);
    if (reused)
        m_listLayout->removeWidget(entry);
    if (!ConnectEntry(entry))
        return false;
    entry->SetMsgLogInfo(record.level, record.source, record.message, record.time);
    // The pool makes entries without a parent; inserting one makes it a child of the list widget,
    // which then owns it.
    m_listLayout->insertWidget(0, entry);
    entry->show();
    return true;
}

void QMessageLogMngWidget::InsertMsgLog(int nMsgLogLevel, QString strSource, QString strMsg)
{
    if (!m_built || strMsg.isEmpty() || strSource.isEmpty())
        return;
    StructMsgLogInfo record;
    record.time = m_now();
    record.level = nMsgLogLevel;
    record.source = strSource;
    record.message = strMsg;
    record.arrival = ++m_arrivals;
    if (!PlaceEntry(record))
        return;
    m_records.append(record);
    // The 51st record pushes out the first, whose widget PlaceEntry has just reused for the new
    // line.
    while (m_records.size() > kMaxRecords)
        m_records.removeFirst();
    UpdateListSize();
}

void QMessageLogMngWidget::UpdateListSize()
{
    // Height follows from the record count, as each entry has a fixed height: 3 records give 3 *
    // 135 = 405 pixels, none gives 0.
    m_listWidget->setFixedHeight(m_records.size() * kEntryPitch);
    m_listWidget->setFixedWidth(m_scrollArea->width());
}

void QMessageLogMngWidget::DropShownEntries()
{
    // The pool returns a copy of its used list. The loop must come before ResetUsedWidget, which
    // forgets these pointers without deleting the widgets.
    for (QMessageLogWidget* entry : m_pool->GetUsedWidgetList()) {
        m_listLayout->removeWidget(entry);
        entry->hide();
        // Deferred: the request may come from this entry's own context menu.
        entry->deleteLater();
    }
    m_pool->ResetUsedWidget();
}

void QMessageLogMngWidget::OnClearMsgLog()
{
    DropShownEntries();
    m_listWidget->setFixedHeight(0);
    m_records.clear();
}

// Sorts ascending, and as the last record is the top entry, the largest key ends up on top. An
// index without data leaves the order as it is but still rebuilds the entries.
void QMessageLogMngWidget::OnCombSortChanged(int nIndex)
{
    QVector<StructMsgLogInfo> sorted = m_records;
    const QVariant key = m_sortCombo->itemData(nIndex, Qt::UserRole);
    const auto byText = [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    };
    switch (key.isValid() ? key.toInt() : -1) {
    case SortTime:
        // Arrival numbers differ, so a plain sort is enough: of two lines with the same time,
        // arrivals 4 and 7, number 7 lands above.
        std::sort(sorted.begin(), sorted.end(), [](const StructMsgLogInfo& a, const StructMsgLogInfo& b) {
            return a.time != b.time ? a.time < b.time : a.arrival < b.arrival;
        });
        break;
    case SortLevel:
        // Levels often tie, and the stable sort keeps the present order of equal ones. Levels 2,
        // 0, 1 become 0, 1, 2, which puts warnings on top and messages at the bottom.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const StructMsgLogInfo& a, const StructMsgLogInfo& b) { return a.level < b.level; });
        break;
    case SortSource:
        std::stable_sort(sorted.begin(), sorted.end(), [&](const StructMsgLogInfo& a, const StructMsgLogInfo& b) {
            return byText(a.source, b.source);
        });
        break;
    case SortInformation:
        std::stable_sort(sorted.begin(), sorted.end(), [&](const StructMsgLogInfo& a, const StructMsgLogInfo& b) {
            return byText(a.message, b.message);
        });
        break;
    default:
        break;
    }

    DropShownEntries();
    // Placing from first to last puts each entry above the one before and leaves the pool's used
    // list in record order, which later reuse relies on.
    for (const StructMsgLogInfo& record : sorted)
        PlaceEntry(record);
    m_records = sorted;
    UpdateListSize();
}

QString QMessageLogMngWidget::LevelText(int level) const
{
    switch (level) {
    case 0: return tr("Message");
    case 1: return tr("Critical");
    case 2: return tr("Warning");
    default: return QString();
    }
}

void QMessageLogMngWidget::OnCopyAllLog()
{
    const QString gap = QStringLiteral("    ");
    QString text;
    // Backwards, so that the text reads as the screen does, top entry first. An empty log puts an
    // empty text on the clipboard.
    for (int i = m_records.size() - 1; i >= 0; --i) {
        const StructMsgLogInfo& record = m_records.at(i);
        text += tr("Level: ") + LevelText(record.level) + gap + tr("Source: ") + record.source + gap + tr("Time: ") +
                QMessageLogWidget::FormatTime(record.time) + gap + tr("Message: ") + record.message +
                QStringLiteral("\r\n");
    }
    QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void QMessageLogMngWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_sortLabel)
        RetranslateUi();
}

void QMessageLogMngWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The outer layout has no side margins, so this width is also the scroll area's.
    if (m_listWidget)
        m_listWidget->setFixedWidth(width());
}

#include "moc_QMessageLogMngWidget.cpp"
