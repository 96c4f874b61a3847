/*
 * Draws and drives check boxes and progress bars inside table cells, and offers header views that
 * sort and carry a box of their own. A cell's box and bar are not widgets but values stored in the
 * item under custom roles: the table writes them, and the delegate reads them back to paint and to
 * hit-test. Mouse clicks reach the table through the delegate, the Space key directly, and both
 * end in userToggled. The headers store and show their own state, then announce a sort or a box
 * change by signal; they neither reorder rows nor touch the boxes in them.
 */
#include "JUXCustomTableWidget.h"

#include "CtlKitPaint.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace {
// Side of the square box in pixels; the geometry in checkRect, the text inset and the click
// targets all derive from it.
const int kCheckSize = 16;
const int kRowHeight = 28;

// The item of a cell; made when `make` is set and the cell lies inside the table, else null.
QTableWidgetItem* cellItem(QTableWidget& table, int row, int column, bool make)
{
    // The bounds are tested only when an item would have to be made, so a request that merely
    // hides or clears something never fills the table with empty items. The table owns the item
    // once setItem has run.
    QTableWidgetItem* cell = table.item(row, column);
    if (cell || !make || row < 0 || row >= table.rowCount() || column < 0 || column >= table.columnCount())
        return cell;
    cell = new QTableWidgetItem;
    table.setItem(row, column, cell);
    return cell;
}
// Ctrl+A and Ctrl+Shift+A: the standard keys that select and deselect everything, here the
// header box's check and clear. Deselect has no standard key on every platform.
bool isCheckAllKey(const QKeyEvent* event)
{
    return event->matches(QKeySequence::SelectAll);
}

bool isClearAllKey(const QKeyEvent* event)
{
    // The explicit test wants exactly Ctrl+Shift with A, so a further modifier such as Alt does
    // not match.
    return event->matches(QKeySequence::Deselect) ||
           (event->key() == Qt::Key_A && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier));
}
}  // namespace

// ---- delegate ----

JUXCustomTableDelegate::JUXCustomTableDelegate(JUXCustomTableWidget* table) : QStyledItemDelegate(table), m_table(table)
{
}

// Painting and hit-testing both use this for cells and header sections, so a box is clicked where
// it is drawn. In a cell 100 wide and 28 high at 0,0 the box starts at y = (28 - 16) / 2 = 6, and
// at x = 6 beside text or x = (100 - 16) / 2 = 42 when alone.
QRect JUXCustomTableDelegate::checkRect(const QRect& cell, bool hasText)
{
    const int y = cell.top() + (cell.height() - kCheckSize) / 2;
    const int x = hasText ? cell.left() + 6 : cell.left() + (cell.width() - kCheckSize) / 2;
    return QRect(x, y, kCheckSize, kCheckSize);
}

// Layers go down in a fixed order: background, text, bar, box. A later layer covers an earlier
// one, so the box stays visible on top of a bar.
void JUXCustomTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const bool hasCheck = index.data(JUXCustomTableWidget::CheckVisibleRole).toBool();
    const bool hasProgress = index.data(JUXCustomTableWidget::ProgressVisibleRole).toBool();
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // A text of its own colour (a failure in red) keeps it on a selected row.
    const QVariant foreground = index.data(Qt::ForegroundRole);
    if (foreground.canConvert<QBrush>())
        opt.palette.setBrush(QPalette::HighlightedText, qvariant_cast<QBrush>(foreground));
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Taken before the text is cleared for a bar: a cell with text keeps its box at the left even
    // while the bar hides that text, which agrees with editorEvent, where the display text alone
    // decides.
    const bool hasText = !opt.text.isEmpty();
    // Background over the whole cell, then the text beside the box or without it under a bar.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (hasProgress)
        opt.text.clear();
    // The text moves 16 + 8 = 24 pixels to the right, just past the box, which covers 6 to 22. The
    // background is already drawn at full width, so this narrowing leaves no gap in it.
    if (hasCheck && hasText)
        opt.rect.adjust(kCheckSize + 8, 0, 0, 0);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (hasProgress) {
        // Uses option.rect, not the narrowed opt.rect, so the bar spans the whole cell.
        CtlKitPaint::drawProgressBar(painter, option.rect, index.data(JUXCustomTableWidget::ProgressValueRole).toInt(),
                                     index.data(JUXCustomTableWidget::ProgressMinimumRole).toInt(),
                                     index.data(JUXCustomTableWidget::ProgressMaximumRole).toInt());
    }
    if (hasCheck) {
        const auto state = static_cast<Qt::CheckState>(index.data(JUXCustomTableWidget::CheckStateRole).toInt());
        CtlKitPaint::drawCheckBox(painter, checkRect(option.rect, hasText), state,
                                  index.data(JUXCustomTableWidget::CheckEnabledRole).toBool());
    }
}

// Handles the left button on a visible box and leaves everything else to the base class. A double
// click arrives as release, double click, release: only the releases toggle, so the box ends as it
// began, and the double click itself is consumed. A disabled box still consumes the click, as
// userToggled then does nothing.
bool JUXCustomTableDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                         const QModelIndex& index)
{
    if (index.data(JUXCustomTableWidget::CheckVisibleRole).toBool() &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool hasText = !index.data(Qt::DisplayRole).toString().isEmpty();
        // The whole cell is the target when the box is alone in it (the narrow check column).
        const QRect target = hasText ? checkRect(option.rect, true).adjusted(-4, -4, 4, 4) : option.rect;
        if (mouse->button() == Qt::LeftButton && target.contains(mouse->pos())) {
            if (event->type() == QEvent::MouseButtonRelease)
                m_table->userToggled(index.row(), index.column());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- table ----

JUXCustomTableWidget::JUXCustomTableWidget(QWidget* parent) : QTableWidget(parent), JUXCustomObject(this)
{
    init();
}

JUXCustomTableWidget::JUXCustomTableWidget(int rows, int columns, QWidget* parent)
    : QTableWidget(rows, columns, parent), JUXCustomObject(this)
{
    init();
}

void JUXCustomTableWidget::init()
{
    // The view does not take ownership of a delegate; the table passed to the constructor becomes
    // its parent and deletes it.
    setItemDelegate(new JUXCustomTableDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setMouseTracking(true);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setHighlightSections(false);
    cSetBaseStyleSheet(JUXCustom::styleSheet(QStringLiteral("Table")) +
                       JUXCustom::styleSheet(QStringLiteral("CustomScrollBar")));
}

// Showing a box makes the item if needed, with the box enabled and unchecked; hiding one in a cell
// without an item does nothing. A checked box that is hidden and shown again comes back checked.
void JUXCustomTableWidget::setCheckBoxVisible(int row, int column, bool visible)
{
    QTableWidgetItem* cell = cellItem(*this, row, column, visible);
    if (!cell)
        return;
    // Keep the data behind the box (enabled, state) when it is only hidden for a while.
    if (!cell->data(CheckEnabledRole).isValid())
        cell->setData(CheckEnabledRole, true);
    if (!cell->data(CheckStateRole).isValid())
        cell->setData(CheckStateRole, int(Qt::Unchecked));
    cell->setData(CheckVisibleRole, visible);
}

// Makes no item, so for a cell without one the call has no effect: show the box first, then
// disable it. The check state stays as it is.
void JUXCustomTableWidget::setCheckBoxEnable(int row, int column, bool enable)
{
    if (QTableWidgetItem* cell = item(row, column))
        cell->setData(CheckEnabledRole, enable);
}

// Returns false when the cell shows no box or when a disabled box would get a state other than
// Unchecked. A disabled box can therefore be cleared but not checked. With `notify` the signal is
// sent even if the state was already the same.
bool JUXCustomTableWidget::setCellCheckState(int row, int column, Qt::CheckState state, bool notify)
{
    if (!IsHaveCheckBox(row, column))
        return false;
    if (!cellCheckEnable(row, column) && state != Qt::Unchecked)
        return false;
    item(row, column)->setData(CheckStateRole, int(state));
    if (notify)
        emit SigCellCheckStateChanged(row, column);
    return true;
}

// A hidden box reads as Unchecked, though its stored state is kept for when it is shown again.
Qt::CheckState JUXCustomTableWidget::cellCheckState(int row, int column) const
{
    if (!IsHaveCheckBox(row, column))
        return Qt::Unchecked;
    return static_cast<Qt::CheckState>(item(row, column)->data(CheckStateRole).toInt());
}

bool JUXCustomTableWidget::cellCheckEnable(int row, int column) const
{
    return IsHaveCheckBox(row, column) && item(row, column)->data(CheckEnabledRole).toBool();
}

// The other check functions rely on this test before they dereference item(): true means that the
// item exists and its box is shown.
bool JUXCustomTableWidget::IsHaveCheckBox(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell && cell->data(CheckVisibleRole).toBool();
}

// An empty text clears an existing tip but makes no item for a cell that has none.
void JUXCustomTableWidget::setDetailTip(int row, int column, const QString& text)
{
    QTableWidgetItem* cell = cellItem(*this, row, column, !text.isEmpty());
    if (!cell)
        return;
    cell->setToolTip(text);
}

QString JUXCustomTableWidget::detailTip(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->toolTip() : QString();
}

// Range and value outlive hiding. The value starts at `minimum` only the first time, so showing
// the bar again does not reset its progress. A maximum below the minimum is raised to it: 10 and 5
// give the range 10 to 10.
void JUXCustomTableWidget::setProgressBarVisible(int row, int column, bool visible, int minimum, int maximum)
{
    QTableWidgetItem* cell = cellItem(*this, row, column, visible);
    if (!cell)
        return;
    if (visible) {
        cell->setData(ProgressMinimumRole, minimum);
        cell->setData(ProgressMaximumRole, qMax(minimum, maximum));
        if (!cell->data(ProgressValueRole).isValid())
            cell->setData(ProgressValueRole, minimum);
    }
    cell->setData(ProgressVisibleRole, visible);
}

void JUXCustomTableWidget::updateProgressBarValue(int row, int column, int value)
{
    QTableWidgetItem* cell = item(row, column);
    if (!cell)
        return;
    // Without a stored range the limits are 0 and 100, as an invalid QVariant reads as 0: 150 is
    // stored as 100, and -5 as 0. The inner qMax keeps the upper limit from falling below the
    // lower one, which qBound requires.
    const int minimum = cell->data(ProgressMinimumRole).toInt();
    const int maximum = cell->data(ProgressMaximumRole).isValid() ? cell->data(ProgressMaximumRole).toInt() : 100;
    cell->setData(ProgressValueRole, qBound(minimum, value, qMax(minimum, maximum)));
}

bool JUXCustomTableWidget::isProgressBarVisible(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell && cell->data(ProgressVisibleRole).toBool();
}

int JUXCustomTableWidget::progressBarValue(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->data(ProgressValueRole).toInt() : 0;
}

// Dropping the old connection first means that repeated calls with true never stack up repaints.
// The connection belongs to the header in place at the time of the call, so a header set later
// needs another call.
void JUXCustomTableWidget::connetSectionResized(bool on)
{
    disconnect(m_resizeConnection);
    if (on) {
        m_resizeConnection = connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
            viewport()->update();
            horizontalHeader()->viewport()->update();
        });
    }
}

// The shared end of a mouse click and the Space key. Checked becomes Unchecked, while Unchecked
// and PartiallyChecked both become Checked. The new state is stored before the signal goes out, so
// a slot that reads the cell sees it.
void JUXCustomTableWidget::userToggled(int row, int column)
{
    if (!cellCheckEnable(row, column))
        return;
    const Qt::CheckState next = cellCheckState(row, column) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    item(row, column)->setData(CheckStateRole, int(next));
    emit SigCellCheckStateChanged(row, column);
}

// Picks the column whose box Space toggles: the current cell's own box if it has one, otherwise
// the first visible box of the row, or -1 when there is none. Rows are selected whole, so the
// current cell is often not the one with the box.
int JUXCustomTableWidget::keyboardCheckColumn(int row, int column) const
{
    if (IsHaveCheckBox(row, column))
        return column;
    // In the order the user sees the columns.
    for (int visual = 0; visual < columnCount(); ++visual) {
        const int logical = horizontalHeader()->logicalIndex(visual);
        if (!isColumnHidden(logical) && IsHaveCheckBox(row, logical))
            return logical;
    }
    return -1;
}

// Check-all and clear-all go to the header's box when one is shown; otherwise they fall through to
// the base class and its row selection. Space is consumed as soon as the row has a box, even a
// disabled one that does not change.
void JUXCustomTableWidget::keyPressEvent(QKeyEvent* event)
{
    const bool checkAll = isCheckAllKey(event);
    if (checkAll || isClearAllKey(event)) {
        auto* header = qobject_cast<JUXCustomCheckHeaderView*>(horizontalHeader());
        if (header && header->firstBoxColumn() >= 0) {
            header->checkFromKeyboard(checkAll);
            event->accept();
            return;
        }
    }
    const QModelIndex current = currentIndex();
    if (event->key() == Qt::Key_Space && current.isValid()) {
        const int column = keyboardCheckColumn(current.row(), current.column());
        if (column >= 0) {
            userToggled(current.row(), column);
            event->accept();
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

void JUXCustomTableWidget::paintEvent(QPaintEvent* event)
{
    // The base class must finish first: it paints the cells on the same viewport and would cover
    // the frame.
    QTableWidget::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid() || selectionMode() == QAbstractItemView::NoSelection ||
        isRowHidden(current.row()))
        return;
    // The row across the columns shown, within the view.
    const int top = rowViewportPosition(current.row());
    // Clips the frame to both the columns and the view. With 500 pixels of columns scrolled by 30
    // in a view 300 wide, left is max(0, -30) = 0 and right is min(300, 470) = 300.
    const int left = qMax(0, -horizontalHeader()->offset());
    const int right = qMin(viewport()->width(), horizontalHeader()->length() - horizontalHeader()->offset());
    const QRect row(left, top, right - left, rowHeight(current.row()));
    if (row.width() <= 0 || row.height() <= 0)
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(JUXCustom::accentColor(), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its line, so an inset of 1 keeps the whole frame inside the
    // row; repainting a neighbouring row cannot cut into it.
    painter.drawRect(QRectF(row).adjusted(1, 1, -1, -1));
}

void JUXCustomTableWidget::focusInEvent(QFocusEvent* event)
{
    QTableWidget::focusInEvent(event);
    // The frame shows only while the table has the focus, so it has to be drawn or wiped when the
    // focus changes.
    viewport()->update();
}

void JUXCustomTableWidget::focusOutEvent(QFocusEvent* event)
{
    QTableWidget::focusOutEvent(event);
    viewport()->update();
}

void JUXCustomTableWidget::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableWidget::currentChanged(current, previous);
    // The frame spans the whole row: the base class repaints only the two cells.
    viewport()->update();
}

// ---- sort header ----

JUXCustomSortHeaderView::JUXCustomSortHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{
    // A header view made by hand is not clickable by default, unlike the one a table makes for
    // itself.
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    setStyleSheet(JUXCustom::styleSheet(QStringLiteral("HeaderView")));
    setFocusPolicy(Qt::NoFocus);  // until a section does something
}

// `column` is a logical index, so the setting follows the column when sections are moved. The
// focus policy is worked out again because this may be the first or the last section that the
// keyboard can act on.
void JUXCustomSortHeaderView::enableSort(int column, bool enable)
{
    m_sortable[column] = enable;
    updateFocusPolicy();
}

bool JUXCustomSortHeaderView::isActionSection(int logicalIndex) const
{
    return isSortEnabled(logicalIndex);
}

void JUXCustomSortHeaderView::updateFocusPolicy()
{
    // Only the keyboard gives the header the focus: a click on it leaves the focus where it was.
    setFocusPolicy(nextActionSection(-1, 0) >= 0 ? Qt::TabFocus : Qt::NoFocus);
}

// Moves among the visible sections that do something, in the order shown, and returns a logical
// index. Step -1 and 1 go to the neighbour, 0 to the first, 2 to the last. With 3, 0, 5 shown,
// step 1 from 0 gives 5, and from 5 stays at 5; an unknown `from` gives 3. The result is -1 when
// no section qualifies.
int JUXCustomSortHeaderView::nextActionSection(int from, int step) const
{
    QList<int> shown;
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (!isSectionHidden(logical) && isActionSection(logical))
            shown << logical;
    }
    if (shown.isEmpty())
        return -1;
    if (step == 0)
        return shown.first();
    if (step == 2)
        return shown.last();
    const int at = shown.indexOf(from);
    if (at < 0)
        return shown.first();
    const int next = at + step;
    return next >= 0 && next < shown.size() ? shown.at(next) : from;
}

void JUXCustomSortHeaderView::setKeyboardSection(int logicalIndex)
{
    m_keySection = logicalIndex;
    if (logicalIndex >= 0) {
        // The section comes into view: the table scrolls sideways with its header.
        if (auto* view = qobject_cast<QAbstractItemView*>(parentWidget())) {
            if (view->model() && view->model()->rowCount() > 0) {
                // scrollTo needs a real cell, so the current row serves, or else the row at the
                // top of the view. Where no cell lies there indexAt gives row -1, which qMax turns
                // into 0.
                const int row =
                    view->currentIndex().isValid() ? view->currentIndex().row() : qMax(0, view->indexAt(QPoint()).row());
                view->scrollTo(view->model()->index(row, logicalIndex));
            }
        }
    }
    viewport()->update();
}

void JUXCustomSortHeaderView::focusInEvent(QFocusEvent* event)
{
    QHeaderView::focusInEvent(event);
    // The section used last is kept across focus changes, unless it has since been hidden or lost
    // its action; then the first usable one takes over.
    if (m_keySection < 0 || !isActionSection(m_keySection) || isSectionHidden(m_keySection))
        m_keySection = nextActionSection(-1, 0);
    setKeyboardSection(m_keySection);
}

void JUXCustomSortHeaderView::focusOutEvent(QFocusEvent* event)
{
    QHeaderView::focusOutEvent(event);
    viewport()->update();
}

void JUXCustomSortHeaderView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Keys of the numeric keypad carry KeypadModifier and count as plain ones. With another
        // modifier the key leaves the switch and meets the test for typed text below.
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        setKeyboardSection(nextActionSection(m_keySection, event->key() == Qt::Key_Left    ? -1
                                                           : event->key() == Qt::Key_Right ? 1
                                                           : event->key() == Qt::Key_Home  ? 0
                                                                                           : 2));
        event->accept();
        return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        // The key is consumed even when there is no section to act on, so it does not reach the
        // table.
        if (m_keySection >= 0 && isActionSection(m_keySection))
            activateSection(m_keySection);
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Not handed on to the table, which would move its rows unseen.
        event->accept();
        return;
    default:
        break;
    }
    // Typed text would search the table's rows unseen as well; other keys (Escape, shortcuts)
    // go on to the window.
    if (!event->text().isEmpty() && event->text().at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        event->accept();
        return;
    }
    // Calls QWidget's handler, not that of QHeaderView, which is an item view with key navigation
    // of its own. QWidget ignores the key, so it travels on to the parent.
    QWidget::keyPressEvent(event);
}

void JUXCustomSortHeaderView::activateSection(int logicalIndex)
{
    if (isSortEnabled(logicalIndex))
        requestSort(logicalIndex);
}

void JUXCustomSortHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // Whatever the base class changes in the painter is undone here, so the frame, and the box a
    // derived header adds afterwards, start from a known state.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!hasFocus() || logicalIndex != m_keySection)
        return;
    // The keyboard's section, framed as the table frames the keyboard's row.
    painter->save();
    painter->setPen(QPen(JUXCustom::accentColor(), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
    painter->restore();
}

// Width the section needs to show its caption in full, with room for the arrow if the column can
// be sorted. It is 0 without a model or a caption.
int JUXCustomSortHeaderView::captionWidth(int logicalIndex) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.section = logicalIndex;
    opt.text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    if (opt.text.isEmpty())
        return 0;
    // The caption with the style's padding, and beside it the arrow where the style draws it at
    // the section's right end (Qt's own hint for a sorting header adds the section's whole
    // height instead).
    const int caption = style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this).width();
    if (!isSortEnabled(logicalIndex))
        return caption;  // a click never puts the arrow there
    // The style is asked where it would put the arrow in a section 1000 wide. An arrow starting at
    // 980 lies at the right end and adds 1000 - 980 = 20; one starting at 500 or less does not
    // stand at that end and adds nothing.
    const int probe = 1000;
    opt.rect = QRect(0, 0, probe, height() > 0 ? height() : sizeHint().height());
    opt.sortIndicator = QStyleOptionHeader::SortDown;
    const QRect arrow = style()->subElementRect(QStyle::SE_HeaderArrow, &opt, this);
    const int arrowRoom = arrow.isValid() && arrow.left() > probe / 2 ? probe - arrow.left() : 0;
    return caption + arrowRoom;
}

bool JUXCustomSortHeaderView::isClickTaken(const QPoint&) const
{
    return false;
}

void JUXCustomSortHeaderView::mousePressEvent(QMouseEvent* event)
{
    // Other buttons store -1, and logicalIndexAt gives -1 beyond the last section, so neither can
    // count as a click on release.
    m_pressedSection = event->button() == Qt::LeftButton ? logicalIndexAt(event->pos()) : -1;
    QHeaderView::mousePressEvent(event);
}

void JUXCustomSortHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    const int section = logicalIndexAt(event->pos());
    // Not after a drag that resized or moved sections, and only where pressed.
    const bool click = event->button() == Qt::LeftButton && section >= 0 && section == m_pressedSection &&
                       cursor().shape() != Qt::SplitHCursor && !isClickTaken(event->pos());
    // The base class flips the indicator on any click once it is shown; the indicator is ours.
    const int indicatorSection = sortIndicatorSection();
    const Qt::SortOrder indicatorOrder = sortIndicatorOrder();
    QHeaderView::mouseReleaseEvent(event);
    m_pressedSection = -1;
    // setSortIndicator would emit sortIndicatorChanged; restoring the old indicator is no request
    // to sort, so it is done silently.
    blockSignals(true);
    setSortIndicator(indicatorSection, indicatorOrder);
    blockSignals(false);
    if (!click || !isSortEnabled(section))
        return;
    requestSort(section);
}

// A first request for a column sorts ascending, a second descending, a third ascending again;
// changing to another column starts at ascending. The indicator is set before SigSortByColumn is
// sent, so a slot that reads it finds the new order.
void JUXCustomSortHeaderView::requestSort(int section)
{
    const bool ascending =
        !(isSortIndicatorShown() && sortIndicatorSection() == section && sortIndicatorOrder() == Qt::AscendingOrder);
    setSortIndicatorShown(true);
    setSortIndicator(section, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    emit SigSortByColumn(section, ascending);
}

// ---- check header ----

JUXCustomCheckHeaderView::JUXCustomCheckHeaderView(Qt::Orientation orientation, QWidget* parent)
    : JUXCustomSortHeaderView(orientation, parent)
{
}

// Showing a box that is already there keeps its state. Hiding one drops the state, unlike in the
// table's cells, so it comes back unchecked.
void JUXCustomCheckHeaderView::setCheckBoxVisible(int column, bool visible)
{
    if (visible) {
        if (!m_boxes.contains(column))
            m_boxes.insert(column, Qt::Unchecked);
    } else {
        m_boxes.remove(column);
    }
    updateFocusPolicy();
    viewport()->update();
}

bool JUXCustomCheckHeaderView::isActionSection(int logicalIndex) const
{
    return m_boxes.contains(logicalIndex) || JUXCustomSortHeaderView::isActionSection(logicalIndex);
}

int JUXCustomCheckHeaderView::firstBoxColumn() const
{
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (!isSectionHidden(logical) && m_boxes.contains(logical))
            return logical;
    }
    return -1;
}

// Returns whether there is a box to answer the key, not whether it changed: a disabled header
// still takes the key. The enabled test matters because the table can call this while it has the
// focus itself.
bool JUXCustomCheckHeaderView::checkFromKeyboard(bool checked)
{
    const int column = firstBoxColumn();
    if (column < 0)
        return false;
    if (isEnabled())
        setCheckState(column, checked ? Qt::Checked : Qt::Unchecked, true);
    return true;
}

// In a section with both a box and sorting, the keyboard toggles the box; a mouse click beside the
// box still sorts.
void JUXCustomCheckHeaderView::activateSection(int logicalIndex)
{
    if (!m_boxes.contains(logicalIndex)) {
        JUXCustomSortHeaderView::activateSection(logicalIndex);
        return;
    }
    setCheckState(logicalIndex, checkState(logicalIndex) == Qt::Checked ? Qt::Unchecked : Qt::Checked, true);
}

void JUXCustomCheckHeaderView::keyPressEvent(QKeyEvent* event)
{
    const bool checkAll = isCheckAllKey(event);
    if ((checkAll || isClearAllKey(event)) && checkFromKeyboard(checkAll)) {
        event->accept();
        return;
    }
    JUXCustomSortHeaderView::keyPressEvent(event);
}

// Ignores a column without a box. The signal goes out only with `notify`, after the state is
// stored, so a caller can bring the header in line with its rows without setting off its own
// handler.
void JUXCustomCheckHeaderView::setCheckState(int column, Qt::CheckState state, bool notify)
{
    if (!m_boxes.contains(column))
        return;
    m_boxes[column] = state;
    viewport()->update();
    if (notify)
        emit SigCheckStateChange(column);
}

QRect JUXCustomCheckHeaderView::checkBoxRect(int column) const
{
    const int x = sectionViewportPosition(column);
    const QRect section(x, 0, sectionSize(column), height());
    const bool hasText = model() && !model()->headerData(column, orientation()).toString().isEmpty();
    return JUXCustomTableDelegate::checkRect(section, hasText);
}

void JUXCustomCheckHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The box goes on last, above the caption and the keyboard frame.
    JUXCustomSortHeaderView::paintSection(painter, rect, logicalIndex);
    if (!m_boxes.contains(logicalIndex))
        return;
    const bool hasText = model() && !model()->headerData(logicalIndex, orientation()).toString().isEmpty();
    CtlKitPaint::drawCheckBox(painter, JUXCustomTableDelegate::checkRect(rect, hasText), m_boxes.value(logicalIndex),
                              isEnabled());
}

// Gives the section whose box is hit, or -1. For a captioned section that starts at x = 100 and is
// 28 high, the box starts at 106, 6 and its target covers 24 by 24 pixels from 102, 2.
int JUXCustomCheckHeaderView::boxAt(const QPoint& pos) const
{
    const int section = logicalIndexAt(pos);
    if (!m_boxes.contains(section))
        return -1;
    const bool hasText = model() && !model()->headerData(section, orientation()).toString().isEmpty();
    // A box alone in its section takes the whole section.
    const QRect target = hasText ? checkBoxRect(section).adjusted(-4, -4, 4, 4)
                                 : QRect(sectionViewportPosition(section), 0, sectionSize(section), height());
    return target.contains(pos) ? section : -1;
}

bool JUXCustomCheckHeaderView::isClickTaken(const QPoint& pos) const
{
    // Keeps a release over a box from also sorting the column.
    return boxAt(pos) >= 0;
}

// The box toggles on the press, not on the release. The base class does not see that press, so it
// starts no resize or move, and no pressed section is recorded that the release could take for a
// sort click.
void JUXCustomCheckHeaderView::mousePressEvent(QMouseEvent* event)
{
    const int column = event->button() == Qt::LeftButton ? boxAt(event->pos()) : -1;
    if (column < 0) {
        JUXCustomSortHeaderView::mousePressEvent(event);
        return;
    }
    const Qt::CheckState next = checkState(column) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    setCheckState(column, next, true);
    event->accept();
}
