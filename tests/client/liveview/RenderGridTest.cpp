// The render grid with render cells of simulated cameras: window division changes and the
// re-placing of cameras, drops from the device tree, removal of a camera's cell, selection,
// freezing idle cells and full screen.
#include "CameraLookup.h"
#include "IZELRenderGridOwner.h"
#include "JUXCustomRoundRectDialog.h"
#include "LiveViewFixture.h"
#include "QPreviewWidget.h"
#include "ZELInterface.h"
#include "ZELMultiRenderWidget.h"

#include <QDataStream>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QProcess>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

using liveviewtest::LiveViewTest;
using SIndex = JUXCustomMultiSquare::SIndex;

// The central window's side of the grid: a tool bar and a record of the calls.
class TestOwner : public QWidget, public IZELRenderGridOwner
{
public:
    // The bar starts as a child of the owner, so it is deleted with the owner unless a frame has
    // adopted it in the meantime.
    TestOwner() : toolBar(new QWidget(this)) { toolBar->resize(300, 40); }
    QWidget* GetToolBar() override { return toolBar; }
    // After this the bar has no parent that would delete it. It belongs to whoever asked for it
    // until SetToolBarFullScreenStyle(false) takes it back.
    void DetachToolBar(QWidget* bar) override { bar->setParent(nullptr); }
    void SetToolBarFullScreenStyle(bool fullScreen) override
    {
        floatingStyle = fullScreen;
        // Back from the floating frame, which leaves the bar without a parent: ours again.
        if (!fullScreen && toolBar->parent() != this) {
            // Without this the bar would stay parentless and would not be deleted with the owner.
            toolBar->setParent(this);
            toolBar->hide();
        }
    }
    // Pairs are appended in call order, kind first and camera id second, so back() is the latest
    // state the grid asked for.
    void UpdateToolBarsState(int kind, int cameraId) override { toolBarStates.push_back({kind, cameraId}); }
    void UpdateCrossLineButtons() override { ++crossLineUpdates; }
    void OnFullScreenChanged(bool fullScreen) override { fullScreenChanges.push_back(fullScreen); }
    // Plain state: a test sets the flag directly to pretend the configurator is open, and
    // ShowCrossHelper overwrites it.
    bool IsCrossHelperVisible() override { return crossHelperVisible; }
    bool IsCrossHelperActive() override { return false; }
    void ShowCrossHelper(bool shown) override { crossHelperVisible = shown; }

    QWidget* toolBar;
    bool floatingStyle = false;
    bool crossHelperVisible = false;
    int crossLineUpdates = 0;
    std::vector<std::pair<int, int>> toolBarStates;
    std::vector<bool> fullScreenChanges;
};

// The grid with its control's hooks callable, as the control's gestures call them.
class TestGrid : public ZELMultiRenderWidget
{
public:
    using ZELMultiRenderWidget::ZELMultiRenderWidget;
    using ZELMultiRenderWidget::closeCell;
    using ZELMultiRenderWidget::selectCell;
    using ZELMultiRenderWidget::stopCellDisplay;
    using ZELMultiRenderWidget::swapCells;
    using ZELMultiRenderWidget::toggleCellFullScreen;
};

// Counts the selection posts of the bus.
class SelectionListener : public IZELListen
{
public:
    // The bus is given this object's address, so the destructor has to take it off again. A
    // listener declared inside a test therefore records just the posts made while it is in scope.
    SelectionListener() { COMMONINTERFACE::addListener(COMMONINTERFACE::getListenerList(), this); }
    ~SelectionListener() { COMMONINTERFACE::removeListener(COMMONINTERFACE::getListenerList(), this); }
    void OnNotify(int event, void* data) override
    {
        // The event is checked before data is read as an int, because other events, such as the
        // layout change posted by setLayout, carry a null pointer.
        if (event == LISTEN_SELECTION_CHANGED && data)
            kinds.push_back(*static_cast<int*>(data));
    }
    std::vector<int> kinds;
};

// Each test gets its own owner window with a 600 by 600 grid inside. The drop positions are
// computed from that size, and the cells are looked up through the base fixture, which has to
// outlive the grid.
class RenderGridTest : public LiveViewTest
{
protected:
    void SetUp() override
    {
        LiveViewTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure is
        // checked here before a grid is built on a half-made fixture.
        if (HasFatalFailure())
            return;
        owner = std::make_unique<TestOwner>();
        owner->resize(600, 600);
        // The grid is a child of the owner and goes with it. This pointer dangles after
        // owner.reset(), which is why tests that reset the owner set it to null.
        grid = new TestGrid(owner.get());
        grid->resize(600, 600);
        owner->show();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return grid->isVisible(); }));
    }
    void TearDown() override
    {
        // A test may have reset the owner already; resetting the empty pointer again does nothing.
        owner.reset();  // the grid, before the cells it shows
        LiveViewTest::TearDown();
    }

    // The tests use layout 0 as one cell, 1 as two by two and 2 as three by three, so the side is
    // the layout plus one.
    void setLayout(int layout)
    {
        // Stored before the notice goes out, because the notice carries no data and a listener has
        // to ask for the new value.
        COMMONINTERFACE::setRenderLayout(layout);
        COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_RENDER_LAYOUT_CHANGED, nullptr);
        // Brings the grid back to the size that centreOf counts on, whatever the layout change did
        // to it.
        grid->resize(600, 600);
    }
    // Opens the simulated cameras under the ids 10, 11 and so on, and returns those that opened.
    // It returns a value, so it can use only non-fatal checks; callers assert the size before they
    // index the result.
    std::vector<int> openCameras(int count)
    {
        // The number of simulated cameras has to be set before the enumeration below can report
        // them.
        useCameraCount(count);
        std::vector<int> ids;
        for (int i = 0; i < count; ++i) {
            auto list = std::make_unique<WOX_CC_DEVICE_INFO_LIST>();
            // Zeroed so that the device count reads 0 if the enumeration fails without filling the
            // list.
            std::memset(list.get(), 0, sizeof *list);
            EXPECT_EQ(WOX_CC_EnumDevices(WOX_GIGE_DEVICE | WOX_USB_DEVICE, list.get()), WOX_OK);
            // The EXPECT above does not stop the loop, so this bound keeps a short list from being
            // read past its end. With three cameras wanted and two found, i = 2 breaks out and the
            // size check after the loop reports 2 against 3.
            if (uint32_t(i) >= list->nDeviceNum)
                break;
            if (openCamera(10 + i, list->stDeviceInfo[i], QStringLiteral("Cam%1").arg(i)))
                ids.push_back(10 + i);
        }
        EXPECT_EQ(int(ids.size()), count);
        return ids;
    }
    // Returns -100 where the grid has no cell, a value kept apart from -1, the id by which the
    // tests look up the placeholder.
    int idAt(int row, int col) const
    {
        QRenderWidget* cell = grid->GetRenderWidgetAt(row, col);
        return cell ? cell->GetCameraID() : -100;
    }
    // Plays a whole drag over the grid, enter, move and drop, and tells whether the drop was
    // accepted. An enter that the grid refuses ends it at once, as no drop would follow.
    bool drop(int cameraId, QPoint pos, QByteArray payload = QByteArray())
    {
        // The check is for null and not for empty, so a caller can pass an empty payload of its
        // own and have it sent unchanged.
        if (payload.isNull()) {
            QDataStream stream(&payload, QIODevice::WriteOnly);
            // QDataStream writes the id as four bytes, high byte first, so camera 10 travels as 00
            // 00 00 0A.
            stream << qint32(cameraId);
        }
        QMimeData mime;
        mime.setData(QString::fromLatin1(ZELMultiRenderWidget::kDragFormat), payload);
        // A drop reaches the widget that accepted the drag's entry.
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // sendEvent returns after the handler has run, so the accepted flag can be read straight
        // away.
        QCoreApplication::sendEvent(grid, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &move);
        QDropEvent event(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so that a true result can only come from the handling of the drop.
        event.setAccepted(false);
        QCoreApplication::sendEvent(grid, &event);
        return event.isAccepted();
    }
    // The middle of a cell in a grid of size by size cells. For size 2 a cell is 300 wide, so row
    // 1, column 1 gives 450, 450. The column goes first because QPoint takes x before y.
    QPoint centreOf(int row, int col, int size) const
    {
        const int cell = 600 / size;
        return QPoint(col * cell + cell / 2, row * cell + cell / 2);
    }

    std::unique_ptr<TestOwner> owner;
    TestGrid* grid = nullptr;
};

// Five cameras fill the top row and two cells of the second. Going to two by two moves the third
// from 0,2 to 1,0 and the fourth from 1,0 to 1,1; the fifth finds no place and is dropped.
TEST_F(RenderGridTest, FewerCellsKeepTheFirstCamerasInRowOrder)
{
    const std::vector<int> ids = openCameras(5);
    ASSERT_EQ(ids.size(), 5u);
    setLayout(2);
    for (int i = 0; i < 5; ++i)
        grid->addRenderWidget(i / 3, i % 3, cellOf(ids[size_t(i)]));
    ASSERT_EQ(grid->GetRenderWidgetCount(), 5);

    setLayout(1);
    EXPECT_EQ(grid->GetRenderWidgetCount(), 4);
    EXPECT_EQ(idAt(0, 0), ids[0]);
    EXPECT_EQ(idAt(0, 1), ids[1]);
    EXPECT_EQ(idAt(1, 0), ids[2]);
    EXPECT_EQ(idAt(1, 1), ids[3]);

    setLayout(2);
    EXPECT_EQ(grid->GetRenderWidgetCount(), 4) << "the dropped camera does not come back";
}

// The placeholder sits between the two cameras and 1,0 is empty. Re-placing counts cameras only,
// so the second one moves from 1,1 to 0,1 and the count becomes 2.
TEST_F(RenderGridTest, ReplacingPacksCamerasAndSkipsThePlaceholder)
{
    const std::vector<int> ids = openCameras(2);
    ASSERT_EQ(ids.size(), 2u);
    setLayout(1);
    grid->addRenderWidget(0, 0, cellOf(ids[0]));
    grid->addRenderWidget(0, 1, cellOf(-1));
    grid->addRenderWidget(1, 1, cellOf(ids[1]));
    // The selection has to follow this camera and not its old place, since the camera changes
    // cells in the next step.
    COMMONINTERFACE::setCurrentCameraID(ids[1]);

    setLayout(2);
    EXPECT_EQ(grid->GetRenderWidgetCount(), 2);
    EXPECT_EQ(idAt(0, 0), ids[0]);
    EXPECT_EQ(idAt(0, 1), ids[1]);
    EXPECT_TRUE(grid->currentIndex() == SIndex(0, 1)) << "the current camera's cell stays selected";
    EXPECT_EQ(grid->GetCurrentRenderWidget(), cellOf(ids[1]));
}

TEST_F(RenderGridTest, DropsFromTheDeviceTree)
{
    const std::vector<int> ids = openCameras(2);
    ASSERT_EQ(ids.size(), 2u);
    setLayout(1);
    // Asserted, because the moves below start from this cell being occupied.
    ASSERT_TRUE(drop(ids[0], centreOf(0, 0, 2)));
    EXPECT_EQ(idAt(0, 0), ids[0]);

    // On the cell that already shows it: nothing, and the drop is not accepted.
    EXPECT_FALSE(drop(ids[0], centreOf(0, 0, 2)));
    EXPECT_EQ(grid->GetRenderWidgetCount(), 1);

    // On another cell: moved there and selected; the old cell empties.
    EXPECT_TRUE(drop(ids[0], centreOf(1, 1, 2)));
    EXPECT_EQ(idAt(0, 0), -100);
    EXPECT_EQ(idAt(1, 1), ids[0]);
    EXPECT_TRUE(grid->currentIndex() == SIndex(1, 1));
    EXPECT_EQ(grid->GetCurrentRenderWidget(), cellOf(ids[0]));

    // Outside every cell, an empty payload, a camera that is not open: nothing.
    EXPECT_FALSE(drop(ids[1], QPoint(-20, -20)));
    // This drop and the next aim at the free cell 0,1, so it is the payload or the id that gets
    // them refused and not the place.
    EXPECT_FALSE(drop(ids[1], centreOf(0, 1, 2), QByteArray("")));
    // An id far from the 10 and 11 that openCameras handed out.
    EXPECT_FALSE(drop(4242, centreOf(0, 1, 2)));
    EXPECT_EQ(grid->GetRenderWidgetCount(), 1);

    // End of the drag restores the selection of the current cell.
    grid->SetCurrentCell(0, 0);
    grid->on_endDrag();
    EXPECT_TRUE(grid->currentIndex() == SIndex(1, 1));
}

// In the one-cell layout the place of a removed camera does not stay empty: the cell of id -1
// takes it, and no index is left selected.
TEST_F(RenderGridTest, RemovedCameraLeavesThePlaceholderInTheSingleCell)
{
    const std::vector<int> ids = openCameras(1);
    ASSERT_EQ(ids.size(), 1u);
    setLayout(0);
    // Set before the cell is added, so that the grid can take the new cell for the current
    // camera's.
    COMMONINTERFACE::setCurrentCameraID(ids[0]);
    grid->addRenderWidget(0, 0, cellOf(ids[0]));
    ASSERT_EQ(grid->GetCurrentRenderWidget(), cellOf(ids[0]));
    ASSERT_FALSE(owner->toolBarStates.empty());
    EXPECT_EQ(owner->toolBarStates.back(), std::make_pair(5, ids[0]));

    COMMONINTERFACE::removeRenderWidget(ids[0]);
    // Looked up after the removal and compared by pointer, so the grid must show this very widget
    // and not merely some cell without a camera.
    QRenderWidget* placeholder = cellOf(-1);
    EXPECT_EQ(grid->GetRenderWidgetAt(0, 0), placeholder);
    EXPECT_FALSE(grid->currentIndex().isValid());
}

TEST_F(RenderGridTest, SelectionByTheUser)
{
    const std::vector<int> ids = openCameras(2);
    ASSERT_EQ(ids.size(), 2u);
    // Created after the cameras are open, so that posts made while opening them are not counted.
    SelectionListener listener;

    setLayout(0);
    grid->addRenderWidget(0, 0, cellOf(ids[0]));
    // With one cell, selecting is refused: the call returns false and nothing is posted.
    EXPECT_FALSE(grid->selectCell(cellOf(ids[0])));
    EXPECT_TRUE(listener.kinds.empty()) << "the single cell selects nothing";

    setLayout(1);
    grid->addRenderWidget(1, 0, cellOf(ids[1]));
    // With four cells the same call succeeds, stores the camera as current and posts once, with
    // kind 5.
    EXPECT_TRUE(grid->selectCell(cellOf(ids[1])));
    EXPECT_EQ(COMMONINTERFACE::getCurrentCameraID(), ids[1]);
    ASSERT_EQ(listener.kinds.size(), 1u);
    EXPECT_EQ(listener.kinds.back(), 5);
    // A null cell clears the selection: the current camera becomes -1 and the post carries kind 2
    // instead of 5.
    EXPECT_TRUE(grid->selectCell(nullptr));
    EXPECT_EQ(COMMONINTERFACE::getCurrentCameraID(), -1);
    EXPECT_EQ(listener.kinds.back(), 2);
    EXPECT_EQ(grid->GetCurrentRenderWidget(), nullptr);

    // The device tree selects a camera: the grid follows.
    COMMONINTERFACE::setCurrentCameraID(ids[1]);
    int kind = 5;
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_SELECTION_CHANGED, &kind);
    EXPECT_TRUE(grid->currentIndex() == SIndex(1, 0));
    EXPECT_EQ(grid->GetCurrentRenderWidget(), cellOf(ids[1]));
}

// The control reports index pairs and the grid has to move its cells to match. A swap with an
// empty cell is a move, and a swap with a camera exchanges both.
TEST_F(RenderGridTest, SwapFollowsTheControl)
{
    const std::vector<int> ids = openCameras(2);
    ASSERT_EQ(ids.size(), 2u);
    setLayout(1);
    grid->addRenderWidget(0, 0, cellOf(ids[0]));
    grid->addRenderWidget(1, 1, cellOf(ids[1]));
    grid->swapCells(SIndex(0, 0), SIndex(0, 1));  // to an empty cell
    EXPECT_EQ(idAt(0, 1), ids[0]);
    EXPECT_EQ(idAt(0, 0), -100);
    grid->swapCells(SIndex(0, 1), SIndex(1, 1));
    EXPECT_EQ(idAt(0, 1), ids[1]);
    EXPECT_EQ(idAt(1, 1), ids[0]);
    // An index outside the grid as target must not lose a cell, so the count stays at 2.
    grid->swapCells(SIndex(0, 1), SIndex(-1, -1));
    EXPECT_EQ(grid->GetRenderWidgetCount(), 2);
}

TEST_F(RenderGridTest, PlaceholderPictureFollowsTheLanguage)
{
    ZELInterface::setLanguage(QStringLiteral("En"));
    QEvent change(QEvent::LanguageChange);
    // The grid picks the picture when this event reaches it, so the language has to be set first.
    // The same event object serves both rounds.
    QCoreApplication::sendEvent(grid, &change);
    EXPECT_EQ(grid->backgroundImage(), ":/ZEL/multi-frame/no-camera-en.png");
    ZELInterface::setLanguage(QStringLiteral("Zh_cn"));
    QCoreApplication::sendEvent(grid, &change);
    EXPECT_EQ(grid->backgroundImage(), ":/ZEL/multi-frame/no-camera.png");
}

TEST_F(RenderGridTest, GridLeavesTheBusAndRemovesItsFrozenFrames)
{
    const QString folder = QPreviewWidget::FrozenFrameFolder();
    EXPECT_TRUE(QDir(folder).exists());
    // No camera is open in this test, so the grid has to remove a file it did not write itself.
    // The folder can only go once this file has gone.
    QFile stale(folder + QStringLiteral("/MultiFrameTemp_3.bmp"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // Taken while the grid is still registered; the drop by exactly one is the grid's own entry.
    const int listeners = COMMONINTERFACE::getListenerList()->size();
    owner.reset();
    grid = nullptr;
    EXPECT_EQ(COMMONINTERFACE::getListenerList()->size(), listeners - 1);
    EXPECT_FALSE(QFile::exists(stale.fileName()));
    EXPECT_FALSE(QDir(folder).exists());
}

// Two clients side by side: each keeps its own frozen frames and removes only those.
TEST_F(RenderGridTest, FrozenFramesBelongToTheirOwnClient)
{
    QProcess other;
    // The probe runs as a second process, since two grids in this one would not show that the
    // paths differ between clients. It prints the path of its frame and stays alive until it is
    // told to quit.
    other.start(QCoreApplication::applicationDirPath() + QStringLiteral("/liveview_frozen_frame_probe"), {});
    ASSERT_TRUE(other.waitForStarted(10000 * dorvtest::waitScale()));
    // Waits for a complete line, so that readLine cannot return half a path.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return other.canReadLine(); }, 20000));
    const QString theirs = QString::fromLocal8Bit(other.readLine()).trimmed();
    ASSERT_FALSE(theirs.isEmpty());

    const QString ours = QPreviewWidget::FrozenFramePath(1);
    EXPECT_NE(ours, theirs);
    // Opening a file for writing does not create its folder, so the folder is made first if it is
    // not there.
    QDir().mkpath(QFileInfo(ours).absolutePath());
    QFile frame(ours);
    ASSERT_TRUE(frame.open(QIODevice::WriteOnly));
    frame.write("this client");
    frame.close();
    // A file that cannot be opened gives an empty array, so a missing file fails the comparison
    // with "other client" as well.
    auto contentOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(contentOf(theirs), QByteArray("other client"));

    // This client closes its grid: its frame goes, the other client's stays.
    owner.reset();
    grid = nullptr;
    EXPECT_FALSE(QFile::exists(ours));
    EXPECT_EQ(contentOf(theirs), QByteArray("other client"));

    // The probe is still running up to here, so its frame was in use while this client cleaned up.
    // After quitting it has to have removed that frame itself.
    other.write("quit\n");
    ASSERT_TRUE(other.waitForFinished(20000 * dorvtest::waitScale()));
    EXPECT_EQ(other.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(theirs));
}

// ---- With streaming cameras ---------------------------------------------------------------

class StreamingGridTest : public RenderGridTest
{
protected:
    // Streams until the camera has delivered a frame.
    bool stream(int cameraId)
    {
        QCameraTask* task = liveview::FindTask(cameraId);
        if (!task)
            return false;
        // The size is set before grabbing starts, and the frozen picture is later compared with
        // these 320 by 240 pixels.
        task->SetIntegerNodeValue("Width", 320);
        task->SetIntegerNodeValue("Height", 240);
        const int started = task->StartGrabbing();
        if (started == int(WOX_E_SUPPORT))
            return false;
        // A successful start does not mean that a picture is there yet, and full screen needs one,
        // so the first frame is awaited.
        return started == 0 && dorvtest::waitUntil([&] { return task->HasFrame(); });
    }
    void TearDown() override
    {
        // A test that stops early at an ASSERT or a skip can leave cameras grabbing. They are
        // stopped here, before the base fixture takes the grid and the cameras down.
        if (QCameraTaskList* list = QCameraTaskList::GetInstance()) {
            for (int i = 0; i < list->GetCount(); ++i) {
                QCameraBasicTask* entry = list->GetCameraAt(i);
                if (entry && entry->GetCameraTask() && entry->GetCameraTask()->IsGrabbing())
                    entry->GetCameraTask()->StopGrabbing();
            }
        }
        RenderGridTest::TearDown();
    }
};

TEST_F(StreamingGridTest, IdleCellsInFourCellsAreFrozen)
{
    const std::vector<int> ids = openCameras(1);
    ASSERT_EQ(ids.size(), 1u);
    if (!stream(ids[0]))
        GTEST_SKIP() << "the simulated camera does not stream";
    QCameraTask* task = liveview::FindTask(ids[0]);
    setLayout(1);
    // The camera is already grabbing when its cell is added, so the label has to say so without a
    // separate state update.
    grid->addRenderWidget(0, 0, cellOf(ids[0]));
    EXPECT_EQ(grid->indexState(SIndex(0, 0)), int(JUXCustomMultiSquare::LabelAcquiring));

    ASSERT_EQ(task->StopGrabbing(), 0);
    // The camera was stopped through its task, so the grid is told explicitly. This call changes
    // the label, turns live rendering off and leaves the last picture in the frozen file.
    grid->UpdateCameraState(ids[0]);
    EXPECT_EQ(grid->indexState(SIndex(0, 0)), int(JUXCustomMultiSquare::LabelIdle));
    EXPECT_FALSE(task->IsRenderShow());
    const QString frozen = QPreviewWidget::FrozenFramePath(ids[0]);
    EXPECT_TRUE(QFile::exists(frozen));
    QImage picture(frozen, "BMP");
    EXPECT_EQ(picture.size(), QSize(320, 240));

    // Acquiring again shows live video.
    ASSERT_EQ(task->StartGrabbing(), 0);
    grid->UpdateCameraState(ids[0]);
    EXPECT_TRUE(task->IsRenderShow());
}

TEST_F(StreamingGridTest, FullScreenEntersOnlyWithAFrameAndEscapeLeaves)
{
    const std::vector<int> ids = openCameras(2);
    ASSERT_EQ(ids.size(), 2u);
    setLayout(1);
    grid->addRenderWidget(0, 0, cellOf(ids[0]));
    grid->addRenderWidget(0, 1, cellOf(ids[1]));

    // No frame since the camera opened: nothing.
    grid->toggleCellFullScreen(cellOf(ids[0]));
    EXPECT_FALSE(grid->IsFullScreen());
    EXPECT_TRUE(owner->fullScreenChanges.empty());

    if (!stream(ids[0]))
        GTEST_SKIP() << "the simulated camera does not stream";
    cellOf(ids[0])->StatusBar();
    // The same call as above now succeeds, the only difference being that the camera has delivered
    // a frame. It also makes this camera the current one and moves the owner's tool bar into the
    // floating dialog.
    grid->toggleCellFullScreen(cellOf(ids[0]));
    ASSERT_TRUE(grid->IsFullScreen());
    EXPECT_TRUE(cellOf(ids[0])->IsFullScreen());
    EXPECT_TRUE(grid->ToolBarTimer()->isActive());
    EXPECT_EQ(grid->ToolBarDialog()->centralWidget(), owner->toolBar);
    EXPECT_TRUE(owner->floatingStyle);
    EXPECT_EQ(COMMONINTERFACE::getCurrentCameraID(), ids[0]);
    ASSERT_EQ(owner->fullScreenChanges.size(), 1u);

    // Right: the other camera has no frame, so nothing changes.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &right);
    EXPECT_EQ(grid->GetCurrentRenderWidget(), cellOf(ids[0]));

    // The floating tool bar shows while the cross-line configurator is visible.
    owner->crossHelperVisible = true;
    // Called directly instead of waiting for the timer, so the result does not depend on timing or
    // on where the mouse is.
    grid->on_ToolBarTimer();
    EXPECT_TRUE(grid->ToolBarDialog()->isVisible());

    // Escape leaves; in four cells the idle camera is frozen and the overviews are closed.
    ASSERT_EQ(liveview::FindTask(ids[0])->StopGrabbing(), 0);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &escape);
    EXPECT_FALSE(grid->IsFullScreen());
    EXPECT_FALSE(cellOf(ids[0])->IsFullScreen());
    EXPECT_FALSE(grid->ToolBarTimer()->isActive());
    EXPECT_FALSE(owner->floatingStyle);
    EXPECT_EQ(owner->fullScreenChanges.back(), false);
    EXPECT_TRUE(QFile::exists(QPreviewWidget::FrozenFramePath(ids[0])));
    EXPECT_FALSE(cellOf(ids[0])->IsSubViewShown());
}

// The cameras sit at 0,0, 0,1 and 1,0, and only the first and third stream. Right from the third
// passes the empty cell and wraps to the first; Right again and then Left both jump over the
// second.
TEST_F(StreamingGridTest, LeftAndRightSkipCellsWithoutFrames)
{
    const std::vector<int> ids = openCameras(3);
    ASSERT_EQ(ids.size(), 3u);
    setLayout(1);
    for (int i = 0; i < 3; ++i)
        grid->addRenderWidget(i / 2, i % 2, cellOf(ids[size_t(i)]));
    // If the first streams and the third does not, the test skips with one camera still grabbing;
    // TearDown stops it.
    if (!stream(ids[0]) || !stream(ids[2]))
        GTEST_SKIP() << "the simulated cameras do not stream";

    grid->toggleCellFullScreen(cellOf(ids[2]));
    ASSERT_TRUE(grid->IsFullScreen());
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &right);
    EXPECT_EQ(grid->GetCurrentRenderWidget(), cellOf(ids[0])) << "from the third, round to the first";
    EXPECT_EQ(COMMONINTERFACE::getCurrentCameraID(), ids[0]);
    EXPECT_TRUE(cellOf(ids[0])->IsFullScreen());
    EXPECT_FALSE(cellOf(ids[2])->IsFullScreen());
    QCoreApplication::sendEvent(grid, &right);
    EXPECT_EQ(grid->GetCurrentRenderWidget(), cellOf(ids[2])) << "the second has no frame";
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &left);
    EXPECT_EQ(grid->GetCurrentRenderWidget(), cellOf(ids[0]));
    // Given the cell that already fills the screen, the switch leaves full screen.
    grid->SwitchFullScreen(grid->GetCurrentRenderWidget());
    EXPECT_FALSE(grid->IsFullScreen());
}

}  // namespace
