/*
 * Arranges the cameras' render cells in a 1x1, 2x2 or 3x3 grid, decides for a cell whether it
 * shows live video or a frozen frame, and lends the whole grid to a full-screen window. m_cells
 * maps grid places to cells and has to agree with what the base control holds; cells are placed
 * through addRenderWidget. Layout changes, selections and removed cells arrive in OnNotify, user
 * actions through the base control's hooks. While m_selecting is set, OnNotify skips selection
 * messages, so a choice made in the grid does not come back to it. m_fullScreen keeps
 * UpdateCameraState from touching the display while one cell fills the screen.
 */
#include "ZELMultiRenderWidget.h"

#include "CameraLookup.h"
#include "COMMONINTERFACE.h"
#include "Evlog.h"
#include "IZELRenderGridOwner.h"
#include "JUXCustomRoundRectDialog.h"
#include "QCameraTask.h"
#include "QLocalCfg.h"
#include "QPreviewWidget.h"
#include "QRenderWidget.h"
#include "ZELInterface.h"

#include <QCursor>
#include <QDataStream>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QBoxLayout>
#include <QLayout>
#include <QMimeData>
#include <QPalette>
#include <QScreen>
#include <QTimer>

namespace {

constexpr const char* kGridModule = "ZEL";
constexpr int kToolBarTimerMs = 100;
constexpr int kKindCamera = 5;
constexpr int kKindNone = 2;

QRenderWidget* renderCellOf(int cameraId)
{
    return dynamic_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(cameraId));
}

// Listeners receive the address of this call's own parameter, so they must read the value before
// they return and not keep the pointer.
void postSelection(int kind)
{
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_SELECTION_CHANGED, &kind);
}

}  // namespace

const char* const ZELMultiRenderWidget::kDragFormat = "ZELDragTreeWidgetFormat";

ZELMultiRenderWidget::ZELMultiRenderWidget(QWidget* parent) : JUXCustomMultiSquare(parent)
{
    setMouseTracking(true);
    setAcceptDrops(true);
    m_toolBarTimer = new QTimer(this);
    if (!connect(m_toolBarTimer, SIGNAL(timeout()), this, SLOT(on_ToolBarTimer())))
        return;
    m_toolBarDialog = new JUXCustomRoundRectDialog(20, this);
    m_toolBarDialog->setBorderWidth(0);
    // The owner is the parent, if it implements the interface. Otherwise m_owner stays null: the
    // grid still shows cells, but full screen and the tool bar are not available.
    m_owner = dynamic_cast<IZELRenderGridOwner*>(parent);
    COMMONINTERFACE::addListener(COMMONINTERFACE::getListenerList(), this);
    // Tells the destructor that there is a registration to undo; it stays false when the
    // constructor returned early.
    m_listening = true;
    QDir().mkpath(QPreviewWidget::FrozenFrameFolder());
    QLocalCfg* settings = QLocalCfg::GetInstance();
    if (settings && settings->GetFrameShowFlage() != 0)
        SetAutoFillColour();
}

ZELMultiRenderWidget::~ZELMultiRenderWidget()
{
    // In full screen the host is an ancestor of the grid, and deleting it from here would delete
    // the grid a second time. It is deleted only when the grid is back in its own place.
    if (m_fullScreenHost && !m_fullScreenHost->isAncestorOf(this))
        delete m_fullScreenHost.data();
    if (m_listening)
        COMMONINTERFACE::removeListener(COMMONINTERFACE::getListenerList(), this);
    // Only this client's frozen frames; the shared parent goes when no other client uses it.
    QDir folder(QPreviewWidget::FrozenFrameFolder());
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(file.absoluteFilePath());
    QDir().rmdir(folder.absolutePath());
    QDir().rmdir(QFileInfo(folder.absolutePath()).absolutePath());
}

void ZELMultiRenderWidget::SetAutoFillColour()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(QStringLiteral("#555555")));
    setPalette(pal);
    setAutoFillBackground(true);
}

// Searches the map backwards, from cell to place. A null cell or one that is not in the grid gives
// an invalid index, which callers use as the test for "not placed" and which clears the selection
// when passed to setCurrentIndex.
JUXCustomMultiSquare::SIndex ZELMultiRenderWidget::KeyOf(const QRenderWidget* cell) const
{
    if (!cell)
        return SIndex();
    for (auto it = m_cells.constBegin(); it != m_cells.constEnd(); ++it) {
        if (it.value() == cell)
            return it.key();
    }
    return SIndex();
}

QRenderWidget* ZELMultiRenderWidget::GetRenderWidgetAt(int row, int col) const
{
    return m_cells.value(SIndex(row, col), nullptr);
}

void ZELMultiRenderWidget::SetCurrentCell(int row, int col)
{
    setCurrentIndex(row, col);
}

// ---- Placement and removal ------------------------------------------------------------------

void ZELMultiRenderWidget::addRenderWidget(int row, int col, QRenderWidget* cell)
{
    if (!cell)
        return;
    const int cameraId = cell->GetCameraID();
    // A cell without a camera has nothing to start or close: it gets no buttons.
    int label = cameraId == -1 ? LabelNone : LabelIdle;
    // Picks the button and the display state before the cell goes in. A grabbing camera gets the
    // acquiring label; an idle one is shown live in the single layout, while in the larger layouts
    // its display stops and the last frame is frozen. An id without a task ends the call with
    // nothing placed.
    if (cameraId != -1) {
        QCameraTask* task = liveview::FindTask(cameraId);
        if (!task)
            return;
        if (task->IsGrabbing()) {
            label = LabelAcquiring;
        } else if (COMMONINTERFACE::getRenderLayout() == 0) {
            task->SetRenderShow(true);
        } else {
            task->SetRenderShow(false);
            SaveLastFrame(cameraId);
        }
    }
    // The map changes only after the base control has accepted the cell, so a refused cell leaves
    // no entry behind.
    if (setCentralWidget(cell, row, col, label)) {
        m_cells.insert(SIndex(row, col), cell);
        m_currentCell = cell;
        EVLOG_AT(3, kGridModule, "ZELMultiRenderWidget::addRenderWidget", "Add The Render Widget Into Ceil [Camera ID : %d]",
                 cameraId);
    }
    if (!m_owner)
        return;
    m_owner->UpdateCrossLineButtons();
    const int current = COMMONINTERFACE::getCurrentCameraID();
    // This also matches when both ids are -1: an empty cell placed while no camera is selected
    // reports the state without a camera.
    if (cameraId == current) {
        cell->BindDisplayWindow();
        m_owner->UpdateToolBarsState(current == -1 ? kKindNone : kKindCamera, cameraId);
    }
    // An empty cell filling the single layout must not look selected.
    if (cameraId == -1 && COMMONINTERFACE::getRenderLayout() == 0)
        setCurrentIndex(SIndex());
}

// Takes the first free place, row by row; a place whose cell has no camera counts as free. Refuses
// the single layout, cells without a camera and cells that are already in the grid.
bool ZELMultiRenderWidget::PlaceInFreeCell(QRenderWidget* cell)
{
    if (!cell || cell->GetCameraID() == -1 || COMMONINTERFACE::getRenderLayout() == 0 || KeyOf(cell).isValid())
        return false;
    for (int row = 0; row < rowCount(); ++row) {
        for (int col = 0; col < columnCount(); ++col) {
            const QRenderWidget* there = m_cells.value(SIndex(row, col), nullptr);
            if (there && there->GetCameraID() != -1)
                continue;
            addRenderWidget(row, col, cell);
            // addRenderWidget returns nothing, so the map is read back to learn whether the cell
            // went in.
            if (m_cells.value(SIndex(row, col), nullptr) != cell)
                return false;
            setCurrentIndex(SIndex(row, col));
            return true;
        }
    }
    return false;
}

void ZELMultiRenderWidget::removeRenderWidget(int cameraId)
{
    QRenderWidget* cell = renderCellOf(cameraId);
    // The key is looked up while the cell is still in the map, since it is needed for the removal
    // below. A camera outside the grid changes nothing.
    const SIndex key = KeyOf(cell);
    if (!key.isValid())
        return;
    removeCentralWidget(cell);
    m_cells.remove(key);
    EVLOG_AT(3, kGridModule, "ZELMultiRenderWidget::removeRenderWidget", "Remove The Render Widget In Ceil [Camera ID : %d]",
             cameraId);
    if (m_currentCell == cell)
        m_currentCell = nullptr;
}

// ---- Listener ---------------------------------------------------------------------------------

void ZELMultiRenderWidget::ApplyGridSize(int layout, bool showBackgroundRect)
{
    // Layout 0 gives 1x1, 1 gives 2x2 and 2 gives 3x3; another value keeps the present size.
    // Replace has to wait until the reset has ended, because it spreads the cells by the new row
    // and column counts.
    beginResetFrame();
    if (layout == 0) {
        setRowAndColumn(1, 1);
    } else if (layout == 1 || layout == 2) {
        setRowAndColumn(layout == 1 ? 2 : 3, layout == 1 ? 2 : 3);
        SetAutoFillColour();
    }
    setBackgroundCanDisply(layout != 0);
    endResetFrame();
    Replace();
    setAllCellWidgetVisible(true);
    if (showBackgroundRect)
        setShowBackgroundRect(layout != 0);
}

void ZELMultiRenderWidget::ApplyLayout(int layout)
{
    ApplyGridSize(layout, false);
}

// Packs the cameras into the grid without gaps, in the order of their old places. With two
// columns, the camera with n = 3 goes to row 1, column 1. Going from 3x3 to 2x2 with five cameras,
// the first four are placed and the fifth is no longer in the map.
void ZELMultiRenderWidget::Replace()
{
    // A copy is needed: addRenderWidget writes to m_cells during the loop below.
    const QMap<SIndex, QRenderWidget*> previous = m_cells;
    m_cells.clear();
    const int rows = rowCount();
    // Kept at 1 or more because it is the divisor below.
    const int columns = std::max(columnCount(), 1);
    int n = 0;
    for (QRenderWidget* cell : previous) {
        if (!cell || cell->GetCameraID() == -1)
            continue;
        // The grid is full; the remaining cells stay out.
        if (n >= rows * columns)
            break;
        addRenderWidget(n / columns, n % columns, cell);
        cell->HideSubView();
        ++n;
    }
    SelectCurrentCameraCell();
}

void ZELMultiRenderWidget::SelectCurrentCameraCell()
{
    QRenderWidget* cell = renderCellOf(COMMONINTERFACE::getCurrentCameraID());
    const SIndex key = KeyOf(cell);
    setCurrentIndex(key);
    m_currentCell = key.isValid() ? cell : nullptr;
}

void ZELMultiRenderWidget::OnNotify(int event, void* data)
{
    switch (event) {
    case LISTEN_RENDER_LAYOUT_CHANGED:
        ApplyGridSize(COMMONINTERFACE::getRenderLayout(), true);
        break;
    case LISTEN_SELECTION_CHANGED: {
        // A message posted by selectCell or SwitchFullScreenCell is skipped, as they have already
        // set the selection. The single layout keeps no selection to follow.
        if (m_selecting || COMMONINTERFACE::getRenderLayout() == 0 || !data)
            return;
        const int kind = *static_cast<const int*>(data);
        // Kinds 5 and 6 refer to the current camera; for another kind the id -1 is looked up. If
        // that cell is not in the grid, the selection is cleared.
        QRenderWidget* cell =
            renderCellOf(kind == 5 || kind == 6 ? COMMONINTERFACE::getCurrentCameraID() : -1);
        const SIndex key = KeyOf(cell);
        setCurrentIndex(key);
        m_currentCell = key.isValid() ? cell : nullptr;
        break;
    }
    case LISTEN_RENDER_CELL_REMOVED: {
        if (!data)
            return;
        const int cameraId = *static_cast<const int*>(data);
        // Worked out before the removal, which sets m_currentCell to null. Afterwards the test
        // could no longer tell that the shown camera was the one removed, and the single layout
        // would stay without its empty cell.
        const bool refill = COMMONINTERFACE::getRenderLayout() == 0 && m_currentCell
                            && m_currentCell->GetCameraID() == cameraId;
        removeRenderWidget(cameraId);
        if (refill)
            addRenderWidget(0, 0, renderCellOf(-1));
        break;
    }
    default:
        break;
    }
}

// ---- Display state --------------------------------------------------------------------------

void ZELMultiRenderWidget::SaveLastFrame(int cameraId)
{
    QDir().mkpath(QPreviewWidget::FrozenFrameFolder());
    if (QCameraTask* task = liveview::FindTask(cameraId))
        task->SaveCurrentFrame(QPreviewWidget::FrozenFramePath(cameraId), 0);
    // The preview is refreshed after the save, so that it can pick up the newly written picture.
    if (QRenderWidget* cell = renderCellOf(cameraId))
        cell->UpdatePreview();
}

// A grabbing camera is shown live. For an idle one the display is stopped first and then its last
// frame is saved, which the cell shows instead.
void ZELMultiRenderWidget::FollowAcquisition(int cameraId)
{
    QCameraTask* task = liveview::FindTask(cameraId);
    if (!task)
        return;
    if (task->IsGrabbing()) {
        task->SetRenderShow(true);
    } else {
        task->SetRenderShow(false);
        SaveLastFrame(cameraId);
    }
}

void ZELMultiRenderWidget::UpdateCameraState(int cameraId)
{
    QCameraTask* task = liveview::FindTask(cameraId);
    if (!task)
        return;
    // The cell's start/pause button offers what the camera's state calls for, in every layout.
    const bool grabbing = task->IsGrabbing();
    const SIndex key = KeyOf(renderCellOf(cameraId));
    if (key.isValid())
        setIndexState(key, grabbing ? LabelAcquiring : LabelIdle);
    if (COMMONINTERFACE::getRenderLayout() == 0) {
        task->SetRenderShow(true);
        return;
    }
    // In full screen only the button label above is updated. Background and display are settled by
    // LeaveFullScreen when the grid returns.
    if (m_fullScreen)
        return;
    setBackgroundVisible(key, !grabbing);
    FollowAcquisition(cameraId);
}

// ---- Hooks of the grid control ----------------------------------------------------------------

bool ZELMultiRenderWidget::hideCrossHelper()
{
    if (!m_owner)
        return false;
    m_owner->ShowCrossHelper(false);
    return true;
}

// Makes the clicked cell the current one for the whole client. The camera id is set before the
// message goes out, since receivers such as OnNotify read it from there. A widget that is not a
// render cell clears the selection. In the single layout the click is not handled here.
bool ZELMultiRenderWidget::selectCell(QWidget* widget)
{
    if (COMMONINTERFACE::getRenderLayout() == 0)
        return false;
    m_selecting = true;
    auto* cell = dynamic_cast<QRenderWidget*>(widget);
    int kind = kKindNone;
    if (cell) {
        m_currentCell = cell;
        COMMONINTERFACE::setCurrentCameraID(cell->GetCameraID());
        kind = kKindCamera;
    } else {
        m_currentCell = nullptr;
        COMMONINTERFACE::setCurrentCameraID(-1);
    }
    postSelection(kind);
    m_selecting = false;
    return true;
}

bool ZELMultiRenderWidget::startOrPauseCell(QWidget* widget)
{
    auto* cell = dynamic_cast<QRenderWidget*>(widget);
    if (!cell)
        return false;
    const int cameraId = cell->GetCameraID();
    QCameraTask* task = liveview::FindTask(cameraId);
    if (!task)
        return false;
    const bool before = task->IsGrabbing();
    emit SigStartOrPauseRender(long(cameraId));
    // The receiver runs on this thread; look again, it may have closed the camera.
    task = liveview::FindTask(cameraId);
    // True only if the grabbing state really changed, so a start that failed or a camera closed by
    // the receiver gives false.
    return task && task->IsGrabbing() != before;
}

void ZELMultiRenderWidget::stopCellDisplay(QWidget* widget)
{
    auto* cell = dynamic_cast<QRenderWidget*>(widget);
    QCameraTask* task = cell ? liveview::FindTask(cell->GetCameraID()) : nullptr;
    if (!task)
        return;
    setIndexState(KeyOf(cell), task->IsGrabbing() ? LabelAcquiring : LabelIdle);
    // Without a frame there is nothing to freeze, and the display is left as it is.
    if (task->HasFrame()) {
        task->SetRenderShow(false);
        SaveLastFrame(cell->GetCameraID());
    }
}

void ZELMultiRenderWidget::startCellDisplay(QWidget* widget)
{
    auto* cell = dynamic_cast<QRenderWidget*>(widget);
    if (QCameraTask* task = cell ? liveview::FindTask(cell->GetCameraID()) : nullptr)
        task->SetRenderShow(true);
}

void ZELMultiRenderWidget::toggleCellFullScreen(QWidget* widget)
{
    auto* cell = dynamic_cast<QRenderWidget*>(widget);
    QCameraTask* task = cell ? liveview::FindTask(cell->GetCameraID()) : nullptr;
    // Without a received frame full screen would have no picture to show, so the request is
    // dropped.
    if (task && task->HasFrame() && m_owner)
        SwitchFullScreen(cell);
}

// Brings the map in line with a swap in the base control. The cell that is dragged gets its live
// or frozen state back first, even if the drag ended where it began or outside the grid.
void ZELMultiRenderWidget::swapCells(SIndex from, SIndex to)
{
    if (QRenderWidget* cell = m_cells.value(from, nullptr)) {
        if (liveview::FindTask(cell->GetCameraID()))
            FollowAcquisition(cell->GetCameraID());
    }
    if (!from.isValid() || !to.isValid() || from == to)
        return;
    QRenderWidget* first = m_cells.value(from, nullptr);
    QRenderWidget* second = m_cells.value(to, nullptr);
    // Both entries go before either is put back, so moving a cell into an empty place leaves the
    // old place without an entry instead of one holding null.
    m_cells.remove(from);
    m_cells.remove(to);
    if (second)
        m_cells.insert(from, second);
    if (first)
        m_cells.insert(to, first);
}

void ZELMultiRenderWidget::closeCell(SIndex index)
{
    QRenderWidget* cell = m_cells.value(index, nullptr);
    QCameraTask* task = cell ? liveview::FindTask(cell->GetCameraID()) : nullptr;
    if (!task)
        return;
    // Only the picture is frozen here; the entry in m_cells stays.
    task->SetRenderShow(false);
    SaveLastFrame(cell->GetCameraID());
}

void ZELMultiRenderWidget::onActionClicked()
{
    if (m_currentCell)
        emit SigStartOrPauseRender(long(m_currentCell->GetCameraID()));
}

// ---- Drag and drop ----------------------------------------------------------------------------

void ZELMultiRenderWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasFormat(QString::fromLatin1(kDragFormat)))
        event->acceptProposedAction();
    else
        JUXCustomMultiSquare::dragEnterEvent(event);
}

void ZELMultiRenderWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData() || !event->mimeData()->hasFormat(QString::fromLatin1(kDragFormat))) {
        JUXCustomMultiSquare::dragMoveEvent(event);
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The highlighted place follows the pointer while m_currentCell keeps the cell selected before
    // the drag. on_endDrag relies on that to put the highlight back.
    const SIndex index = indexOf(mapToGlobal(event->pos()));
    if (index != currentIndex())
        setCurrentIndex(index);
}

void ZELMultiRenderWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    if (COMMONINTERFACE::getRenderLayout() != 0)
        JUXCustomMultiSquare::dragLeaveEvent(event);
}

void ZELMultiRenderWidget::dropEvent(QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (!mime || !mime->hasFormat(QString::fromLatin1(kDragFormat))) {
        JUXCustomMultiSquare::dropEvent(event);
        return;
    }
    const SIndex index = indexOf(mapToGlobal(event->pos()));
    if (!index.isValid())
        return;
    // The payload is one qint32 in QDataStream's format. Too few bytes set the stream's status,
    // and the id falls back to -1.
    QByteArray bytes = mime->data(QString::fromLatin1(kDragFormat));
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    qint32 cameraId = -1;
    stream >> cameraId;
    if (stream.status() != QDataStream::Ok)
        cameraId = -1;
    // The drag names an open camera; anything else (another program's data, a camera closed
    // meanwhile) is refused rather than placed as an empty cell.
    if (!liveview::FindTask(cameraId))
        return;
    QRenderWidget* there = m_cells.value(index, nullptr);
    // Dropped on the place it already has: nothing to do.
    if (there && there->GetCameraID() == cameraId)
        return;
    QRenderWidget* cell = renderCellOf(cameraId);
    if (!cell)
        return;
    // A camera already in the grid leaves its old place first, otherwise the map would hold the
    // cell under two keys and KeyOf would find only one of them.
    if (KeyOf(cell).isValid())
        removeRenderWidget(cameraId);
    addRenderWidget(index.row, index.col, cell);
    setCurrentIndex(index);
    m_currentCell = cell;
    event->acceptProposedAction();
}

// Returns the highlight from the last place under the pointer to the cell that is really current.
// A current cell without a camera gets no highlight.
void ZELMultiRenderWidget::on_endDrag()
{
    if (!m_currentCell)
        return;
    if (m_currentCell->GetCameraID() == -1) {
        setCurrentIndex(SIndex());
        return;
    }
    const SIndex key = KeyOf(m_currentCell);
    if (key != currentIndex())
        setCurrentIndex(key);
}

// ---- Events -------------------------------------------------------------------------------------

void ZELMultiRenderWidget::changeEvent(QEvent* event)
{
    // The picture carries text, so it is chosen again by language on every change event, not only
    // on a language change.
    changeBackgroundImgae(ZELInterface::language() == QLatin1String("En")
                              ? QStringLiteral(":/ZEL/multi-frame/no-camera-en.png")
                              : QStringLiteral(":/ZEL/multi-frame/no-camera.png"));
    JUXCustomMultiSquare::changeEvent(event);
}

void ZELMultiRenderWidget::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (m_fullScreen && (key == Qt::Key_Escape || key == Qt::Key_Left || key == Qt::Key_Right)) {
        // Taken here: once the grid is back in the main window the key must not go on to it.
        event->accept();
        if (key == Qt::Key_Escape)
            SwitchFullScreen(m_currentCell);
        else
            SwitchFullScreenCell(key == Qt::Key_Right);
        return;
    }
    JUXCustomMultiSquare::keyPressEvent(event);
}

// The full-screen window: the window manager's close leaves full screen; a key that reaches the
// window itself (nothing inside holds the focus) is the grid's.
bool ZELMultiRenderWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_fullScreenHost.data())
        return JUXCustomMultiSquare::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close:
        // The host is kept for the next time, so the close itself is refused and the grid leaves
        // full screen instead.
        event->ignore();
        if (m_fullScreen)
            LeaveFullScreen(m_fullScreenCell);
        return true;
    case QEvent::KeyPress:
        // The key goes straight to the grid's handler; it is kept from the window only if the
        // handler accepted it.
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return event->isAccepted();
    default:
        return false;
    }
}

// ---- Full screen -------------------------------------------------------------------------------

void ZELMultiRenderWidget::SwitchFullScreen(QRenderWidget* cell)
{
    // The same call enters and leaves. On leaving, the argument serves only as a fallback for
    // m_fullScreenCell.
    if (m_fullScreen) {
        LeaveFullScreen(cell);
        return;
    }
    if (!cell || !m_owner)
        return;
    QWidget* toolBar = m_owner->GetToolBar();
    if (!toolBar)
        return;
    const int cameraId = cell->GetCameraID();
    cell->SetFullScreen(true);
    QCameraTask* task = liveview::FindTask(cameraId);
    if (!task)
        return;
    m_toolBarShownInFullScreen = true;
    COMMONINTERFACE::setCurrentCameraID(cameraId);
    postSelection(kKindCamera);
    doFullScreen(cell, true);
    setBackgroundCanDisply(false);
    m_currentCell = cell;
    m_fullScreenCell = cell;
    // The grid moves before the frame is sized, because width() and height() below have to be
    // those of the full-screen window.
    MoveIntoFullScreenHost();
    if (QWidget* frame = cell->parentWidget())
        frame->setGeometry(0, 0, width(), height());
    m_owner->DetachToolBar(toolBar);
    m_owner->SetToolBarFullScreenStyle(true);
    toolBar->show();
    m_toolBarDialog->setCentralWidget(toolBar);
    // The dialog needs its final size before move(), as ToolBarPlace centres the bar by the
    // dialog's width.
    m_toolBarDialog->setFixedSize(toolBar->size());
    // The bar starts hidden; on_ToolBarTimer shows it when the pointer comes near.
    m_toolBarDialog->hide();
    m_toolBarDialog->move(ToolBarPlace().topLeft());
    m_toolBarTimer->start(kToolBarTimerMs);
    task->SetRenderShow(true);
    // on_ToolBarTimer stops itself when it finds this flag false, so it has to be set before the
    // first tick.
    m_fullScreen = true;
    cell->FitWindow();
    m_owner->OnFullScreenChanged(true);
}

// The grid goes back into its place in the central window first, whatever has gone meanwhile
// (the cell's camera, the selection, the tool bar): a full-screen window left behind would
// cover the main window with nothing to leave it by.
void ZELMultiRenderWidget::LeaveFullScreen(QRenderWidget* cell)
{
    QRenderWidget* shown = m_fullScreenCell ? m_fullScreenCell.data() : cell;
    m_fullScreenCell = nullptr;
    m_toolBarTimer->stop();
    if (shown)
        shown->SetFullScreen(false);
    // The base control needs some cell to end its full-screen mode. If the shown one has left the
    // grid, the first cell found in the map stands in for it.
    QRenderWidget* placed = shown && KeyOf(shown).isValid() ? shown : nullptr;
    for (auto it = m_cells.constBegin(); !placed && it != m_cells.constEnd(); ++it)
        placed = it.value();
    if (placed)
        doFullScreen(placed, false);
    const int layout = COMMONINTERFACE::getRenderLayout();
    setBackgroundCanDisply(layout != 0);
    // From here on the grid has its normal size again, which FitWindow further down depends on.
    MoveBackHome();
    m_toolBarDialog->removeCentralWidget();
    m_toolBarDialog->hide();
    m_fullScreen = false;
    if (!m_owner)
        return;
    m_owner->SetToolBarFullScreenStyle(false);
    if (QWidget* toolBar = m_owner->GetToolBar())
        toolBar->hide();

    QCameraTask* task = shown ? liveview::FindTask(shown->GetCameraID()) : nullptr;
    const SIndex key = KeyOf(shown);
    // If the shown cell is gone, the key is invalid and the selection is cleared.
    setCurrentIndex(key);
    if (key.isValid())
        m_currentCell = shown;
    // In the larger layouts the cell goes back to live or frozen according to its camera. The
    // single layout shows the camera either way and needs no change.
    if (layout != 0 && task) {
        setBackgroundVisible(key, !task->IsGrabbing());
        FollowAcquisition(shown->GetCameraID());
    }
    if (shown)
        shown->FitWindow();
    m_owner->OnFullScreenChanged(false);
    if (layout != 0) {
        for (QRenderWidget* each : m_cells) {
            if (each) {
                each->HideSubView();
                each->HideItemSelector();
            }
        }
    }
}

// Full screen moves the grid into a window of its own and back. The grid is never made a
// window itself: it holds native child windows (the video windows), so it has a native window
// too, and a top-level native window belongs to the window manager, which frames it, resizes it
// and, when it is hidden, takes it out of its frame and puts it back on the desktop on its own
// time. Turning such a window back into a child races with all of that: the grid could end up
// on the desktop, or sized for the screen inside the main window. Moving a child window between
// two windows of our own involves nobody else.
QWidget* ZELMultiRenderWidget::EnsureFullScreenHost()
{
    // The window is built once and used again for later full-screen visits.
    if (m_fullScreenHost)
        return m_fullScreenHost;
    QWidget* owner = dynamic_cast<QWidget*>(m_owner);
    auto* host = new QWidget(owner ? owner : window(), Qt::Window | Qt::FramelessWindowHint);
    host->setObjectName(QStringLiteral("FullScreenLiveView"));
    host->setWindowTitle(window()->windowTitle());
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Close and key events of the window reach the grid through eventFilter.
    host->installEventFilter(this);
    m_fullScreenHost = host;
    return host;
}

void ZELMultiRenderWidget::MoveIntoFullScreenHost()
{
    QWidget* home = parentWidget();
    // The home is noted only when the grid is not already in the host; otherwise the host would be
    // taken for the place to return to. The layout index lets the grid return between the same
    // neighbours.
    if (home && home != m_fullScreenHost) {
        m_home = home;
        m_homeIndex = home->layout() ? home->layout()->indexOf(this) : -1;
    }
    QWidget* host = EnsureFullScreenHost();
    // Read before the grid changes windows, so full screen opens on the screen where the grid is
    // now.
    const QScreen* where = window()->screen();
    host->setGeometry(where ? where->geometry() : window()->geometry());
    // Adding the grid to this layout makes it a child of the host. Qt hides a widget that gets a
    // new parent, hence the show() that follows.
    host->layout()->addWidget(this);
    show();
    host->showFullScreen();
    host->raise();
    host->activateWindow();
    setFocus();
}

void ZELMultiRenderWidget::MoveBackHome()
{
    QWidget* host = m_fullScreenHost;
    if (m_home && parentWidget() != m_home) {
        // A box layout takes the grid back at its old position; an index of -1 appends it. Other
        // layouts simply add it, and without a layout only the parent is restored.
        if (auto* box = qobject_cast<QBoxLayout*>(m_home->layout()))
            box->insertWidget(m_homeIndex, this);
        else if (QLayout* layout = m_home->layout())
            layout->addWidget(this);
        else
            setParent(m_home);
        show();
        // Lays out the home at once, so the grid has its proper size when this call returns and
        // not only after the next pass of the event loop.
        if (QLayout* around = m_home->layout())
            around->activate();
    }
    if (host) {
        host->hide();
        // window() is asked after the move and so names the main window. If the grid could not go
        // home, it would still be the host, which was just hidden and must not be activated.
        if (QWidget* top = window(); top != host)
            top->activateWindow();
    }
}

void ZELMultiRenderWidget::SwitchFullScreenCell(bool forward)
{
    if (m_fullScreenCell)
        m_currentCell = m_fullScreenCell;  // the selection may have moved meanwhile
    const QList<SIndex> keys = m_cells.keys();
    const int start = keys.indexOf(KeyOf(m_currentCell));
    if (start < 0 || !m_currentCell)
        return;
    const int n = keys.size();
    QRenderWidget* target = nullptr;
    for (int step = 1; step < n; ++step) {
        // Wraps in both directions. C++ keeps the sign of a negative remainder, so n is added:
        // with n = 4 and start = 0, one step back gives (-1 + 4) % 4 = 3. Steps end at n - 1, so
        // the starting cell is not tried again.
        const int at = ((start + (forward ? step : -step)) % n + n) % n;
        QRenderWidget* candidate = m_cells.value(keys[at], nullptr);
        QCameraTask* task = candidate ? liveview::FindTask(candidate->GetCameraID()) : nullptr;
        // Cells without a camera or without a frame are passed over.
        if (task && task->HasFrame()) {
            target = candidate;
            break;
        }
    }
    if (!target || target == m_currentCell)
        return;
    QCameraTask* currentTask = liveview::FindTask(m_currentCell->GetCameraID());
    if (!currentTask)
        return;
    // The cell being left gets its normal grid state back, live or frozen, before the next one
    // takes over the screen.
    setBackgroundVisible(KeyOf(m_currentCell), !currentTask->IsGrabbing());
    FollowAcquisition(m_currentCell->GetCameraID());
    QCameraTask* targetTask = liveview::FindTask(target->GetCameraID());
    if (!targetTask)
        return;
    m_currentCell->SetFullScreen(false);
    target->SetFullScreen(true);
    m_currentCell = target;
    m_fullScreenCell = target;
    doFullScreen(target, true);
    if (QWidget* frame = target->parentWidget())
        frame->setGeometry(0, 0, width(), height());
    setBackgroundCanDisply(false);
    targetTask->SetRenderShow(true);
    // The selection is already settled here, so the grid's own OnNotify is kept from handling this
    // message.
    m_selecting = true;
    COMMONINTERFACE::setCurrentCameraID(target->GetCameraID());
    postSelection(kKindCamera);
    m_selecting = false;
}

// Centres the bar horizontally and puts its top at four fifths of the grid's height, in screen
// coordinates. On a 1920x1080 grid at the origin, a 600x60 bar goes to (660, 864).
QRect ZELMultiRenderWidget::ToolBarPlace() const
{
    const QRect grid = isWindow() ? geometry() : QRect(mapToGlobal(QPoint(0, 0)), size());
    const QSize bar = m_toolBarDialog->size();
    return QRect(QPoint(grid.left() + (grid.width() - bar.width()) / 2, grid.top() + (4 * grid.height()) / 5), bar);
}

void ZELMultiRenderWidget::on_ToolBarTimer()
{
    if (!m_owner)
        return;
    // A tick after full screen has ended stops the timer and makes the owner's tool bar visible
    // again.
    if (!m_fullScreen) {
        m_toolBarTimer->stop();
        if (QWidget* toolBar = m_owner->GetToolBar())
            toolBar->show();
        return;
    }
    // The zone follows where the bar belongs, not where the window system last reported it
    // (a bar never shown reports no position of its own).
    const QRect place = ToolBarPlace();
    if (m_toolBarDialog->pos() != place.topLeft())
        m_toolBarDialog->move(place.topLeft());
    // The zone is the bar's place widened by its height on each side: a 600x60 bar at (660, 864)
    // reacts from 600 to 1320 across and from 804 to 984 down. The bar also stays up while the
    // cross helper is visible.
    const int grow = place.height();
    const QRect zone = place.adjusted(-grow, -grow, grow, grow);
    const bool near = zone.contains(QCursor::pos()) || m_owner->IsCrossHelperVisible();
    m_toolBarDialog->setVisible(near);
    // Takes the keyboard back so that Escape and the arrow keys keep working, except while the
    // user is busy in the cross helper, whose input would otherwise be interrupted at every tick.
    if (!isActiveWindow() && !m_owner->IsCrossHelperActive()) {
        activateWindow();
        setFocus();
    }
}
