/*
 * Draws a grid of equal cells and lets the user select, drag, start, pause, close and enlarge the
 * widgets placed in them. Each cell is a frame that parents one placed widget and a hover badge.
 * It turns mouse input into calls on the grid's cell methods, which keep the selection, drop mark
 * and cell contents, then call hooks such as selectCell or swapCells that do next to nothing here.
 * Placed widgets are lent: every release hides them and hands them back without a parent. Cells
 * are thrown away whenever the size changes, so grid code refers to them by index.
 */
#include "JUXCustomMultiSquare.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
const int kSpacing = 2;       // between cells
const int kFrameMargin = 2;   // the selection border around a placed widget
const int kDragStrip = 32;    // a drag that starts in this top strip moves the cell
const int kMaxCells = 16;     // per side
const QColor kCellColor(0x3A, 0x3D, 0x42);
const QColor kOutlineColor(0x62, 0x67, 0x6E);
}  // namespace

// Play/pause and close badge over an occupied cell, shown while the mouse is over the cell.
class JUXCustomMultiSquareBadge : public QWidget
{
public:
    explicit JUXCustomMultiSquareBadge(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(52, 24);
        setCursor(Qt::ArrowCursor);
        // Without this, mouse events the badge does not handle, such as moves, would travel on to
        // the cell beneath, whose top strip starts drags.
        setAttribute(Qt::WA_NoMousePropagation);
    }
    // A copy of the cell's state, written by the cell's setState; it picks the colour and whether
    // the pause bars or the start triangle are drawn.
    int state = JUXCustomMultiSquare::LabelIdle;
    // A press on the badge is a press on its cell first: the cell it acts on becomes the
    // selected one, so the tool bars and menus show that camera's state.
    std::function<void()> onPress;
    std::function<void()> onStartOrPause;
    std::function<void()> onClose;
    QRect playRect() const { return QRect(2, 2, 22, 20); }
    QRect closeRect() const { return QRect(28, 2, 22, 20); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath back;
        back.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(back, QColor(20, 22, 26, 200));
        p.setPen(Qt::NoPen);
        p.setBrush(state == JUXCustomMultiSquare::LabelAcquiring ? QColor(0x2E, 0xB8, 0x72) : QColor(0xF2, 0xF4, 0xF7));
        const QRectF play(playRect());
        const QPointF c = play.center();
        if (state == JUXCustomMultiSquare::LabelAcquiring) {  // running: offer pause
            p.drawRect(QRectF(c.x() - 4.5, c.y() - 5, 3, 10));
            p.drawRect(QRectF(c.x() + 1.5, c.y() - 5, 3, 10));
        } else {  // idle: offer start
            QPainterPath triangle;
            triangle.moveTo(c.x() - 3.5, c.y() - 5.5);
            triangle.lineTo(c.x() + 5.5, c.y());
            triangle.lineTo(c.x() - 3.5, c.y() + 5.5);
            triangle.closeSubpath();
            p.drawPath(triangle);
        }
        QPen pen(QColor(0xF2, 0xF4, 0xF7), 1.6, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        const QPointF x = QRectF(closeRect()).center();
        p.drawLine(x + QPointF(-4, -4), x + QPointF(4, 4));
        p.drawLine(x + QPointF(4, -4), x + QPointF(-4, 4));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton && onPress)
            onPress();
    }
    // The action depends on where the button is let go, not on where it went down. Letting go
    // outside both rectangles does nothing, so a press can be cancelled by sliding off, though the
    // cell was already selected by onPress.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() != Qt::LeftButton)
            return;
        if (playRect().contains(event->pos()) && onStartOrPause)
            onStartOrPause();
        else if (closeRect().contains(event->pos()) && onClose)
            onClose();
    }
    // QWidget's own handler would treat a double click as one more press and run onPress again.
    // The release that follows still acts, so two quick clicks on start act twice.
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
};

// One grid cell: the frame that parents the placed widget.
class JUXCustomMultiSquareCell : public QWidget
{
public:
    JUXCustomMultiSquareCell(JUXCustomMultiSquare* grid, const JUXCustomMultiSquare::SIndex& index)
        : QWidget(grid), index(index), m_grid(grid)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(kFrameMargin, kFrameMargin, kFrameMargin, kFrameMargin);
        column->setSpacing(0);
        // The badge is kept out of the layout, so it floats over the placed widget and updateBadge
        // has to position it by hand.
        m_badge = new JUXCustomMultiSquareBadge(this);
        m_badge->hide();
        m_badge->onPress = [this] { m_grid->cellPressed(this); };
        m_badge->onStartOrPause = [this] { m_grid->cellStartOrPause(this); };
        m_badge->onClose = [this] { m_grid->cellClose(this); };
    }

    QWidget* widget() const { return m_widget.data(); }

    // Puts w into this cell and shows or hides it as told. A different widget already here is
    // released first, so it ends up hidden and without a parent, for its owner to deal with.
    // Neither w nor labelState is checked; w must not be null.
    void place(QWidget* w, int labelState, bool visible)
    {
        if (m_widget && m_widget != w)
            release();
        m_widget = w;
        w->setParent(this);
        layout()->addWidget(w);
        w->setVisible(visible);
        // Comes last because a newly parented child is stacked above the badge; setState leads to
        // updateBadge, which raises the badge again if it is showing.
        setState(labelState);
    }

    // Lets the widget go without deleting it.
    QWidget* release()
    {
        QWidget* w = m_widget.data();
        m_widget.clear();
        if (w) {
            layout()->removeWidget(w);
            w->hide();
            // Detaching is what keeps the widget alive: a child still parented here would be
            // deleted together with the cell.
            w->setParent(nullptr);
        }
        // Release wipes the label state and the picture flag, so code that moves a widget to
        // another cell must read both beforehand and set them again afterwards.
        state = JUXCustomMultiSquare::LabelNone;
        backgroundVisible = false;
        m_badge->hide();
        update();
        return w;
    }

    void setState(int labelState)
    {
        state = labelState;
        m_badge->state = labelState;
        m_badge->update();
        updateBadge();
    }

    void updateBadge()
    {
        // The badge needs the mouse over the cell, a living widget, a state other than LabelNone
        // and no drag under way. Every change to one of these has to be followed by a call here to
        // take effect.
        const bool show = m_hovered && m_widget && state != JUXCustomMultiSquare::LabelNone && !m_dragging;
        // Keeps the badge in the top right corner, 6 pixels inside the frame margin: in a cell 200
        // wide it sits at x = 200 - 52 - 2 - 6 = 140, y = 8.
        m_badge->move(width() - m_badge->width() - kFrameMargin - 6, kFrameMargin + 6);
        m_badge->setVisible(show);
        if (show)
            m_badge->raise();
    }

    JUXCustomMultiSquareBadge* badge() const { return m_badge; }

    JUXCustomMultiSquare::SIndex index;
    int state = JUXCustomMultiSquare::LabelNone;
    bool selected = false;
    bool dropTarget = false;
    // Asks for the background picture even while the placed widget is visible.
    bool backgroundVisible = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kCellColor);
        // The picture fills in for an empty cell or a hidden widget, or appears on request through
        // backgroundVisible. A picture that failed to load is a null pixmap and is skipped.
        const bool showPicture = m_grid->m_backgroundCanDisplay && !m_grid->m_background.isNull() &&
                                 (!m_widget || !m_widget->isVisible() || backgroundVisible);
        if (showPicture) {
            QSize size = m_grid->m_background.size() / m_grid->m_background.devicePixelRatio();
            // Shrinks the picture to at most 80% of the cell but does not enlarge it. A 400x200
            // picture in a 200x200 cell is bound to 160x160 and becomes 160x80; a 50x50 one stays
            // as it is.
            size.scale(size.boundedTo(rect().size() * 0.8), Qt::KeepAspectRatio);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size),
                         m_grid->m_background);
        }
        if (selected || dropTarget) {
            QPen pen(JUXCustom::accentColor(), kFrameMargin);
            pen.setJoinStyle(Qt::MiterJoin);
            if (dropTarget && !selected)
                pen.setStyle(Qt::DashLine);
            p.setPen(pen);
            // The pen is centred on the line, so moving it in by half its width puts the whole
            // border into the 2 pixel layout margin, where the placed widget cannot cover it.
            p.drawRect(QRectF(rect()).adjusted(kFrameMargin / 2.0, kFrameMargin / 2.0, -kFrameMargin / 2.0,
                                               -kFrameMargin / 2.0));
        } else if (m_grid->m_showRects) {
            p.setPen(kOutlineColor);
            // A one pixel pen draws the right and bottom edges one pixel beyond the rectangle's
            // size, which would fall outside the cell.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
    void resizeEvent(QResizeEvent*) override { updateBadge(); }
    void enterEvent(QEvent*) override
    {
        m_hovered = true;
        updateBadge();
    }
    // Qt sends the parent no leave event when the mouse moves onto a child, so the badge does not
    // vanish while the pointer is on it or on the placed widget.
    void leaveEvent(QEvent*) override
    {
        m_hovered = false;
        updateBadge();
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(event);
            return;
        }
        event->accept();
        m_pressPos = event->pos();
        // Only an occupied cell can be dragged, and only from its top: y = 33 starts a candidate,
        // y = 34 does not. Presses on the placed widget arrive here if that widget ignores them.
        m_dragCandidate = m_widget && event->pos().y() < kDragStrip + kFrameMargin;
        m_grid->cellPressed(this);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || !m_dragCandidate) {
            QWidget::mouseMoveEvent(event);
            return;
        }
        event->accept();
        // The distance is the sum of both axes, so 6 right and 4 down counts as 10. Below the
        // system's threshold the press remains a plain click and the display is not stopped.
        if (!m_dragging && (event->pos() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            setCursor(Qt::ClosedHandCursor);
            updateBadge();
            m_grid->cellDragStarted(this);
        }
        // Not an else branch: the move that starts the drag also marks the cell under the mouse.
        if (m_dragging)
            m_grid->cellDragMoved(this, event->globalPos());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            QWidget::mouseReleaseEvent(event);
            return;
        }
        event->accept();
        m_dragCandidate = false;
        if (m_dragging) {
            // Cleared before cellDropped, because placing a widget there runs updateBadge, which
            // hides the badge for as long as the cell counts as dragging.
            m_dragging = false;
            unsetCursor();
            m_grid->cellDropped(this, event->globalPos());
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton && m_widget)
            m_grid->cellDoubleClicked(this);
    }

private:
    JUXCustomMultiSquare* m_grid;
    // Turns null by itself when the owner deletes the widget, after which the cell counts as
    // empty.
    QPointer<QWidget> m_widget;
    JUXCustomMultiSquareBadge* m_badge = nullptr;
    bool m_hovered = false;
    bool m_dragCandidate = false;
    bool m_dragging = false;
    QPoint m_pressPos;
};

JUXCustomMultiSquare::JUXCustomMultiSquare(QWidget* parent) : QWidget(parent), JUXCustomObject(this)
{
    // Registering the type by name lets signals that carry an index be delivered through queued
    // connections.
    qRegisterMetaType<JUXCustomMultiSquare::SIndex>("JUXCustomMultiSquare::SIndex");
    // Cameras are dropped onto the grid from the device tree; subclasses handle the drop.
    setAcceptDrops(true);
    rebuildCells();
}

JUXCustomMultiSquare::~JUXCustomMultiSquare()
{
    // The placed widgets belong to the caller: they must survive the frames.
    releaseAll();
}

// Cells are numbered row by row: with 4 columns, row 2 column 1 is 2 * 4 + 1 = 9. Gives -1 for an
// invalid index or one outside the grid, which callers use as the range check.
int JUXCustomMultiSquare::cellNumber(const SIndex& index) const
{
    if (!index.isValid() || index.row >= m_rows || index.col >= m_columns)
        return -1;
    return index.row * m_columns + index.col;
}

JUXCustomMultiSquareCell* JUXCustomMultiSquare::cellAt(const SIndex& index) const
{
    const int number = cellNumber(index);
    // The size check matters between beginResetFrame and endResetFrame, when the row and column
    // counts may already describe a larger grid than the cells that exist.
    return number < 0 || number >= m_cells.size() ? nullptr : m_cells.at(number);
}

void JUXCustomMultiSquare::releaseAll()
{
    for (JUXCustomMultiSquareCell* cell : qAsConst(m_cells))
        cell->release();
    m_fullCell = -1;
}

// Replaces all cells to match m_rows and m_columns. Going from 3x3 to 2x2 keeps the widgets of
// rows and columns 0 and 1 in place and lets the others go, hidden and without a parent. Any
// enlarged cell returns to normal size.
void JUXCustomMultiSquare::rebuildCells()
{
    // Keep what sits inside the new size, let the rest go.
    struct Kept {
        SIndex index;
        QPointer<QWidget> widget;
        int state;
        bool background;
    };
    QList<Kept> kept;
    for (JUXCustomMultiSquareCell* cell : qAsConst(m_cells)) {
        if (QWidget* w = cell->widget())
            kept.append({cell->index, w, cell->state, cell->backgroundVisible});
        // Must come before the delete, or the cell would take its widget with it.
        cell->release();
        delete cell;
    }
    m_cells.clear();
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            auto* cell = new JUXCustomMultiSquareCell(this, SIndex(r, c));
            m_cells.append(cell);
            cell->show();
        }
    }
    for (const Kept& k : qAsConst(kept)) {
        JUXCustomMultiSquareCell* cell = cellAt(k.index);
        if (cell && k.widget) {
            cell->place(k.widget, k.state, m_widgetsVisible);
            cell->backgroundVisible = k.background;
        }
    }
    m_fullCell = -1;
    // Marks the selection on the new cells, or clears it when the selected index no longer exists.
    setCurrentIndex(m_current);
    relayout();
}

// Spreads the rounding remainder over the cells so that the last one ends exactly at the edge. For
// width 101 and 3 columns, x runs 0 to 32, 34 to 66 and 68 to 101, giving widths 32, 32 and 33.
// The second corner of a QRect is inclusive, hence the -1 at the end.
QRect JUXCustomMultiSquare::cellRect(int number) const
{
    const int r = number / m_columns;
    const int c = number % m_columns;
    const int x0 = c * (width() + kSpacing) / m_columns;
    const int x1 = (c + 1) * (width() + kSpacing) / m_columns - kSpacing;
    const int y0 = r * (height() + kSpacing) / m_rows;
    const int y1 = (r + 1) * (height() + kSpacing) / m_rows - kSpacing;
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

void JUXCustomMultiSquare::relayout()
{
    // During a reset the counts and the list of cells may disagree; endResetFrame lays everything
    // out afterwards.
    if (m_resetting)
        return;
    for (int n = 0; n < m_cells.size(); ++n) {
        JUXCustomMultiSquareCell* cell = m_cells.at(n);
        if (m_fullCell >= 0) {
            cell->setVisible(n == m_fullCell);
            if (n == m_fullCell)
                cell->setGeometry(rect());
        } else {
            cell->setGeometry(cellRect(n));
            cell->setVisible(true);
        }
    }
    update();
}

// Sizes are clamped to 1 to 16, so 0 becomes 1 and 20 becomes 16; the lower bound also keeps
// cellRect from dividing by zero. During a reset the numbers are merely stored, and endResetFrame
// builds the cells.
void JUXCustomMultiSquare::setRowAndColumn(int rows, int columns)
{
    rows = qBound(1, rows, kMaxCells);
    columns = qBound(1, columns, kMaxCells);
    if (rows == m_rows && columns == m_columns && m_cells.size() == rows * columns)
        return;
    m_rows = rows;
    m_columns = columns;
    if (!m_resetting)
        rebuildCells();
}

// Empties the grid and its selection, then holds back rebuilding and layout. Until endResetFrame
// is called, setCentralWidget refuses every widget.
void JUXCustomMultiSquare::beginResetFrame()
{
    releaseAll();
    setCurrentIndex(SIndex());
    m_resetting = true;
}

void JUXCustomMultiSquare::endResetFrame()
{
    m_resetting = false;
    rebuildCells();
}

bool JUXCustomMultiSquare::setCentralWidget(QWidget* widget, int row, int col, int labelState)
{
    return setCentralWidget(widget, SIndex(row, col), labelState);
}

// Returns false for a null widget, an index outside the grid or a grid being reset. A widget
// already in that cell just gets the new state. Otherwise it leaves its old cell, and any widget
// occupying the target is released.
bool JUXCustomMultiSquare::setCentralWidget(QWidget* widget, const SIndex& index, int labelState)
{
    JUXCustomMultiSquareCell* target = cellAt(index);
    if (!widget || !target || m_resetting)
        return false;
    if (target->widget() == widget) {
        target->setState(labelState);
        return true;
    }
    // A widget lives in one cell at a time.
    removeCentralWidget(widget);
    target->place(widget, labelState, m_widgetsVisible);
    target->update();
    return true;
}

bool JUXCustomMultiSquare::removeCentralWidget(QWidget* widget)
{
    // Empty cells also report null, so without this check a null argument would match the first of
    // them.
    if (!widget)
        return false;
    for (JUXCustomMultiSquareCell* cell : qAsConst(m_cells)) {
        if (cell->widget() == widget) {
            // Taking away the enlarged widget brings the other cells back; otherwise an empty
            // frame would go on covering the grid.
            if (m_fullCell == m_cells.indexOf(cell)) {
                m_fullCell = -1;
                relayout();
            }
            cell->release();
            return true;
        }
    }
    return false;
}

QWidget* JUXCustomMultiSquare::centralWidgetAt(const SIndex& index) const
{
    JUXCustomMultiSquareCell* cell = cellAt(index);
    return cell ? cell->widget() : nullptr;
}

// The frame lasts until the next rebuildCells, so callers should not hold on to it across a change
// of size.
QWidget* JUXCustomMultiSquare::cellFrame(const SIndex& index) const
{
    return cellAt(index);
}

JUXCustomMultiSquare::SIndex JUXCustomMultiSquare::indexOf(const QPoint& globalPos) const
{
    const QPoint local = mapFromGlobal(globalPos);
    if (!rect().contains(local))
        return SIndex();
    for (JUXCustomMultiSquareCell* cell : qAsConst(m_cells)) {
        // While one cell is enlarged the others are hidden but keep their old geometry, so they
        // must be passed over. A point in the spacing between cells gives an invalid index.
        if (cell->isVisible() && cell->geometry().contains(local))
            return cell->index;
    }
    return SIndex();
}

JUXCustomMultiSquare::SIndex JUXCustomMultiSquare::indexOf(const QWidget* widget) const
{
    if (!widget)
        return SIndex();
    for (JUXCustomMultiSquareCell* cell : qAsConst(m_cells)) {
        if (cell->widget() == widget)
            return cell->index;
    }
    return SIndex();
}

// An index outside the grid clears the selection. No hook is called, so an owner can select a cell
// from its own code without being asked through selectCell.
void JUXCustomMultiSquare::setCurrentIndex(const SIndex& index)
{
    m_current = cellNumber(index) >= 0 ? index : SIndex();
    for (JUXCustomMultiSquareCell* cell : qAsConst(m_cells)) {
        const bool selected = cell->index == m_current;
        if (cell->selected != selected) {
            cell->selected = selected;
            cell->update();
        }
    }
}

void JUXCustomMultiSquare::setIndexState(const SIndex& index, int labelState)
{
    if (JUXCustomMultiSquareCell* cell = cellAt(index))
        cell->setState(labelState);
}

int JUXCustomMultiSquare::indexState(const SIndex& index) const
{
    JUXCustomMultiSquareCell* cell = cellAt(index);
    return cell ? cell->state : LabelNone;
}

void JUXCustomMultiSquare::changeBackgroundImgae(const QString& image)
{
    // The same path is not read again, even if the image behind it has changed.
    if (image == m_backgroundPath)
        return;
    m_backgroundPath = image;
    m_background = image.isEmpty() ? QPixmap() : QPixmap(image);
    for (JUXCustomMultiSquareCell* cell : qAsConst(m_cells))
        cell->update();
}

void JUXCustomMultiSquare::setBackgroundCanDisply(bool can)
{
    m_backgroundCanDisplay = can;
    for (JUXCustomMultiSquareCell* cell : qAsConst(m_cells))
        cell->update();
}

void JUXCustomMultiSquare::setShowBackgroundRect(bool show)
{
    m_showRects = show;
    for (JUXCustomMultiSquareCell* cell : qAsConst(m_cells))
        cell->update();
}

void JUXCustomMultiSquare::setBackgroundVisible(const SIndex& index, bool visible)
{
    if (JUXCustomMultiSquareCell* cell = cellAt(index)) {
        cell->backgroundVisible = visible;
        cell->update();
    }
}

bool JUXCustomMultiSquare::isBackgroundVisible(const SIndex& index) const
{
    JUXCustomMultiSquareCell* cell = cellAt(index);
    return cell && cell->backgroundVisible;
}

void JUXCustomMultiSquare::setAllCellWidgetVisible(bool visible)
{
    // Remembered as well as applied, so widgets placed, exchanged or kept through a rebuild later
    // follow the same setting.
    m_widgetsVisible = visible;
    for (JUXCustomMultiSquareCell* cell : qAsConst(m_cells)) {
        if (QWidget* w = cell->widget())
            w->setVisible(visible);
        cell->update();
    }
}

// Enlarges the widget's cell to the whole grid area rather than the screen. Switching off with any
// placed widget restores the grid, even if a different cell was enlarged; a widget not in the grid
// is ignored.
void JUXCustomMultiSquare::doFullScreen(QWidget* widget, bool on)
{
    const SIndex index = indexOf(widget);
    if (!index.isValid())
        return;
    m_fullCell = on ? cellNumber(index) : -1;
    relayout();
}

bool JUXCustomMultiSquare::hideCrossHelper()
{
    return false;
}

// The answer decides whether a press selects the cell. The widget is null when the pressed cell is
// empty.
bool JUXCustomMultiSquare::selectCell(QWidget*)
{
    return true;
}

// True means the action was carried out and lets cellStartOrPause turn the state over; false
// leaves the badge as it is.
bool JUXCustomMultiSquare::startOrPauseCell(QWidget*)
{
    return false;
}

void JUXCustomMultiSquare::stopCellDisplay(QWidget*) {}

void JUXCustomMultiSquare::startCellDisplay(QWidget*) {}

void JUXCustomMultiSquare::toggleCellFullScreen(QWidget*) {}

// Called after the two widgets have already changed places, with the index the drag came from
// first.
void JUXCustomMultiSquare::swapCells(SIndex, SIndex) {}

void JUXCustomMultiSquare::closeCell(SIndex) {}

void JUXCustomMultiSquare::paintEvent(QPaintEvent*)
{
    // The spacing between cells shows the grid's own background (palette or style sheet).
    if (!autoFillBackground() && !testAttribute(Qt::WA_StyledBackground)) {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x2A, 0x2D, 0x31));
    }
}

void JUXCustomMultiSquare::resizeEvent(QResizeEvent*)
{
    relayout();
}

void JUXCustomMultiSquare::cellPressed(JUXCustomMultiSquareCell* cell)
{
    const SIndex index = cell->index;
    // The index was copied beforehand and is looked up again because the hook may change the
    // grid's size, which replaces the cells.
    if (selectCell(cell->widget()) && cellAt(index))
        setCurrentIndex(index);
}

void JUXCustomMultiSquare::cellDoubleClicked(JUXCustomMultiSquareCell* cell)
{
    if (QWidget* w = cell->widget())
        toggleCellFullScreen(w);
}

void JUXCustomMultiSquare::cellDragStarted(JUXCustomMultiSquareCell* cell)
{
    // The display is stopped for the length of the drag; a drop that changes nothing starts it
    // again in cellDropped.
    hideCrossHelper();
    if (QWidget* w = cell->widget())
        stopCellDisplay(w);
}

void JUXCustomMultiSquare::cellDragMoved(JUXCustomMultiSquareCell* cell, const QPoint& globalPos)
{
    SIndex target = indexOf(globalPos);
    // The cell being dragged is not a target for itself. An invalid index stands for no target,
    // and cellAt gives null for it, so no mark is set.
    if (target == cell->index)
        target = SIndex();
    if (target == m_dropTarget)
        return;
    if (JUXCustomMultiSquareCell* old = cellAt(m_dropTarget)) {
        old->dropTarget = false;
        old->update();
    }
    m_dropTarget = target;
    if (JUXCustomMultiSquareCell* now = cellAt(m_dropTarget)) {
        now->dropTarget = true;
        now->update();
    }
}

void JUXCustomMultiSquare::cellDropped(JUXCustomMultiSquareCell* cell, const QPoint& globalPos)
{
    if (JUXCustomMultiSquareCell* old = cellAt(m_dropTarget)) {
        old->dropTarget = false;
        old->update();
    }
    m_dropTarget = SIndex();
    const SIndex from = cell->index;
    const SIndex to = indexOf(globalPos);
    QPointer<QWidget> moving = cell->widget();
    JUXCustomMultiSquareCell* target = cellAt(to);
    if (!moving)
        return;
    // Dropped outside the cells, back on its own cell or while one cell is enlarged: nothing
    // moves, and the display stopped at the start of the drag resumes.
    if (!target || to == from || m_fullCell >= 0) {
        startCellDisplay(moving);
        return;
    }
    // Exchange on screen first; the hook then brings the owner's bookkeeping in line.
    const int movingState = cell->state;
    // States and picture flags are read before the releases below, which reset them.
    const bool movingBackground = cell->backgroundVisible;
    const int otherState = target->state;
    const bool otherBackground = target->backgroundVisible;
    QPointer<QWidget> other = target->release();
    cell->release();
    target->place(moving, movingState, m_widgetsVisible);
    target->backgroundVisible = movingBackground;
    // Dropping on an empty cell is a plain move: the source cell is left empty.
    if (other) {
        cell->place(other, otherState, m_widgetsVisible);
        cell->backgroundVisible = otherBackground;
    }
    setCurrentIndex(to);
    swapCells(from, to);
}

void JUXCustomMultiSquare::cellStartOrPause(JUXCustomMultiSquareCell* cell)
{
    QWidget* w = cell->widget();
    if (!w)
        return;
    // Index and state are taken before the hook runs, since it may set the state or rebuild the
    // cells; afterwards the cell is looked up afresh.
    const SIndex index = cell->index;
    const int before = cell->state;
    if (startOrPauseCell(w)) {
        // An owner that set the state itself while it answered has said what it is now;
        // turning it over again would offer the very action just done.
        JUXCustomMultiSquareCell* still = cellAt(index);
        if (still && still->state == before)
            still->setState(before == LabelAcquiring ? LabelIdle : LabelAcquiring);
    }
}

void JUXCustomMultiSquare::cellClose(JUXCustomMultiSquareCell* cell)
{
    // The grid does not remove the widget itself; what closing means is left to the hook.
    closeCell(cell->index);
}
