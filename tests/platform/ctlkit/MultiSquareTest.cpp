// The live view's cell grid: hooks per gesture, placement and ownership of the widgets.
#include "JUXCustomMultiSquare.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QtTest/QTest>

namespace {

using SIndex = JUXCustomMultiSquare::SIndex;

// The expected strings in the tests, such as "swapCells (0,0)(1,1)", depend on this exact format,
// row first.
QString str(const SIndex& i)
{
    return QStringLiteral("(%1,%2)").arg(i.row).arg(i.col);
}

// Records every hook call in order, the way the render grid reacts to them.
class RecordingGrid : public JUXCustomMultiSquare
{
public:
    // One entry per hook call: the hook's name, then the widget's object name or the cell index.
    // Tests clear it between gestures so that a comparison covers one gesture only.
    QStringList calls;
    // What selectCell answers. False keeps the grid's current index where it was, though the hook
    // is still called.
    bool allowSelect = true;
    // What startOrPauseCell answers. True lets the grid switch the cell's state; false leaves the
    // state alone.
    bool startResult = true;
    int stateSetByOwner = LabelNone;  // the state the owner sets while it starts or pauses
    // The widget found in the target cell while swapCells runs; it proves that the grid has moved
    // the widgets before it calls the hook.
    QWidget* atTargetDuringSwap = nullptr;

protected:
    bool hideCrossHelper() override
    {
        calls << QStringLiteral("hideCrossHelper");
        return true;
    }
    bool selectCell(QWidget* w) override
    {
        // A press on an empty cell selects it too and arrives here with a null widget, logged as
        // "-".
        calls << QStringLiteral("selectCell ") + (w ? w->objectName() : QStringLiteral("-"));
        return allowSelect;
    }
    bool startOrPauseCell(QWidget* w) override
    {
        calls << QStringLiteral("startOrPauseCell ") + w->objectName();
        // Changes the state from inside the hook, before the grid sees the result. The grid must
        // notice this and not switch again: from Acquiring, an owner that sets Idle and returns
        // true has to end at Idle. LabelNone means the owner sets nothing.
        if (stateSetByOwner != LabelNone)
            setIndexState(indexOf(w), stateSetByOwner);
        return startResult;
    }
    void stopCellDisplay(QWidget* w) override { calls << QStringLiteral("stopCellDisplay ") + w->objectName(); }
    void startCellDisplay(QWidget* w) override { calls << QStringLiteral("startCellDisplay ") + w->objectName(); }
    void toggleCellFullScreen(QWidget* w) override { calls << QStringLiteral("toggleCellFullScreen ") + w->objectName(); }
    void swapCells(SIndex from, SIndex to) override
    {
        calls << QStringLiteral("swapCells ") + str(from) + str(to);
        atTargetDuringSwap = centralWidgetAt(to);
    }
    void closeCell(SIndex index) override { calls << QStringLiteral("closeCell ") + str(index); }
};

// Made without a parent, so the caller owns it. The object name is what the hooks log.
QWidget* makeCell(const QString& name)
{
    auto* w = new QLabel(name);
    w->setObjectName(name);
    return w;
}

void send(QWidget* target, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons)
{
    // The global position is worked out from the target at the moment of sending, so it agrees
    // with the local one wherever the widget sits. sendEvent delivers synchronously, so results
    // can be checked straight afterwards.
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A drag that starts in the top strip of `from` (on the placed widget) and ends over `to`.
void drag(QWidget* from, QWidget* toFrame)
{
    const QPoint start(from->width() / 2, 8);
    send(from, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // In the coordinates of `from`, and usually outside it: like a real mouse grab, the widget
    // that got the press also gets the moves and the release.
    const QPoint end = from->mapFromGlobal(toFrame->mapToGlobal(toFrame->rect().center()));
    // A first short move gets the drag under way before the jump to the target.
    send(from, QEvent::MouseMove, start + QPoint(20, 0), Qt::LeftButton);
    send(from, QEvent::MouseMove, end, Qt::LeftButton);
    send(from, QEvent::MouseButtonRelease, end, Qt::NoButton);
}

// Gives each test a shown 2x2 grid and two widgets that are not yet placed. GoogleTest makes a new
// fixture object per test, so the recorded calls and the hook answers start afresh.
class MultiSquareTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        grid.setRowAndColumn(2, 2);
        grid.resize(400, 300);
        // isVisible() is true only when all ancestors are shown, so the visibility checks in the
        // tests need the grid on screen.
        grid.show();
        a = makeCell(QStringLiteral("A"));
        b = makeCell(QStringLiteral("B"));
    }
    void TearDown() override
    {
        // Runs while the grid member is still alive, so a placed widget disappears from under it.
        // If the test has already deleted the widget, the QPointer is null and delete does
        // nothing.
        delete a;
        delete b;
        IsolatedTest::TearDown();
    }
    RecordingGrid grid;
    // QPointers, so that a test can see with isNull() whether the grid deleted a widget it does
    // not own.
    QPointer<QWidget> a;
    QPointer<QWidget> b;
};

}  // namespace

TEST_F(MultiSquareTest, PlacedWidgetLivesInItsCellFrame)
{
    ASSERT_TRUE(grid.setCentralWidget(a, 0, 1, JUXCustomMultiSquare::LabelIdle));
    EXPECT_EQ(a->parentWidget(), grid.cellFrame(SIndex(0, 1)));
    EXPECT_EQ(grid.centralWidgetAt(SIndex(0, 1)), a.data());
    EXPECT_EQ(grid.indexOf(a), SIndex(0, 1));
    EXPECT_EQ(grid.indexState(SIndex(0, 1)), JUXCustomMultiSquare::LabelIdle);
    const QWidget* frame = grid.cellFrame(SIndex(1, 0));
    // This overload takes a global position, hence the mapping. A point outside the grid gives an
    // invalid index, not the nearest cell.
    EXPECT_EQ(grid.indexOf(frame->mapToGlobal(frame->rect().center())), SIndex(1, 0));
    EXPECT_FALSE(grid.indexOf(grid.mapToGlobal(QPoint(-5, -5))).isValid());

    EXPECT_FALSE(grid.setCentralWidget(b, 2, 0));  // outside the 2x2 grid
    EXPECT_FALSE(grid.setCentralWidget(nullptr, 0, 0));
    // Placing it elsewhere moves it: one cell per widget.
    ASSERT_TRUE(grid.setCentralWidget(a, SIndex(1, 1), JUXCustomMultiSquare::LabelAcquiring));
    EXPECT_EQ(grid.centralWidgetAt(SIndex(0, 1)), nullptr);
    EXPECT_EQ(grid.indexOf(a), SIndex(1, 1));
}

TEST_F(MultiSquareTest, WidgetsAreNeverDeletedByTheGrid)
{
    grid.setCentralWidget(a, 0, 0);
    grid.setCentralWidget(b, 0, 0);  // replaces a
    ASSERT_FALSE(a.isNull());
    // The displaced widget is handed back without a parent and hidden; left visible, a parentless
    // widget would be a window of its own.
    EXPECT_EQ(a->parentWidget(), nullptr);
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(grid.centralWidgetAt(SIndex(0, 0)), b.data());

    EXPECT_TRUE(grid.removeCentralWidget(b));
    // The second removal finds the widget in no cell and reports false.
    EXPECT_FALSE(grid.removeCentralWidget(b));
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(b->parentWidget(), nullptr);

    // A reset and a smaller grid let every widget go; none is deleted.
    grid.setCentralWidget(a, 1, 1);
    grid.setCentralWidget(b, 0, 0);
    grid.setCurrentIndex(1, 1);
    // Between begin and end the grid lets go of every widget and of the current index. That is why
    // (1,1) is empty afterwards, although it exists in the 3x3 grid as well.
    grid.beginResetFrame();
    grid.setRowAndColumn(3, 3);
    grid.endResetFrame();
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.columnCount(), 3);
    EXPECT_FALSE(grid.currentIndex().isValid());
    EXPECT_EQ(grid.centralWidgetAt(SIndex(1, 1)), nullptr);
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());

    grid.setCentralWidget(a, 2, 2);
    grid.setCentralWidget(b, 0, 0);
    // Without the reset bracket only widgets whose cells disappear are let go.
    grid.setRowAndColumn(2, 2);  // (2,2) is gone, (0,0) stays
    EXPECT_EQ(grid.centralWidgetAt(SIndex(0, 0)), b.data());
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a->parentWidget(), nullptr);

    {
        // QObject deletes its children on destruction, so the grid has to detach the placed widget
        // before its frames go.
        RecordingGrid shortLived;
        shortLived.setCentralWidget(a, 0, 0);
    }
    EXPECT_FALSE(a.isNull());
    EXPECT_EQ(a->parentWidget(), nullptr);
}

TEST_F(MultiSquareTest, WidgetDeletedElsewhereEmptiesItsCell)
{
    grid.setCentralWidget(a, 0, 0);
    grid.setCurrentIndex(0, 0);
    // Deleted while both placed and current. The cell has to read as empty, take another widget
    // and survive a reset.
    delete a;
    EXPECT_EQ(grid.centralWidgetAt(SIndex(0, 0)), nullptr);
    EXPECT_FALSE(grid.indexOf(b).isValid());
    grid.setCentralWidget(b, 0, 0);
    grid.beginResetFrame();
    grid.endResetFrame();
    // Renders the grid, so the paint code also runs after the deletion and the reset.
    grid.grab();
}

TEST_F(MultiSquareTest, PressSelectsThroughTheHook)
{
    grid.setCentralWidget(a, 0, 1);
    // y = 60 is below the top strip where drags begin, so this is a plain press. Comparing the
    // whole list also shows that no other hook ran.
    QTest::mouseClick(a, Qt::LeftButton, Qt::NoModifier, QPoint(10, 60));
    EXPECT_EQ(grid.calls, QStringList{QStringLiteral("selectCell A")});
    EXPECT_EQ(grid.currentIndex(), SIndex(0, 1));

    grid.calls.clear();
    QWidget* empty = grid.cellFrame(SIndex(1, 0));
    QTest::mouseClick(empty, Qt::LeftButton, Qt::NoModifier, empty->rect().center());
    EXPECT_EQ(grid.calls, QStringList{QStringLiteral("selectCell -")});
    EXPECT_EQ(grid.currentIndex(), SIndex(1, 0));

    grid.allowSelect = false;  // e.g. the 1-cell layout: nothing is selected
    QTest::mouseClick(a, Qt::LeftButton, Qt::NoModifier, QPoint(10, 60));
    // The refused click was on A at (0,1), so the index stays at (1,0) from the click before.
    EXPECT_EQ(grid.currentIndex(), SIndex(1, 0));
}

TEST_F(MultiSquareTest, DoubleClickAsksForFullScreen)
{
    grid.setCentralWidget(a, 1, 1);
    QTest::mouseDClick(a, Qt::LeftButton, Qt::NoModifier, QPoint(10, 60));
    // Looks for the entry instead of comparing the list, because a simulated double click includes
    // ordinary presses, which log selectCell too.
    EXPECT_TRUE(grid.calls.contains(QStringLiteral("toggleCellFullScreen A")));
    grid.calls.clear();
    QWidget* empty = grid.cellFrame(SIndex(0, 0));
    QTest::mouseDClick(empty, Qt::LeftButton, Qt::NoModifier, empty->rect().center());
    // Joined into one string because QStringList::contains matches whole entries, and here the
    // hook must not appear with any name.
    EXPECT_FALSE(grid.calls.join(QLatin1Char(' ')).contains(QStringLiteral("toggleCellFullScreen")));
}

TEST_F(MultiSquareTest, DragToAnotherCellSwapsOnScreenBeforeTheHook)
{
    grid.setCentralWidget(a, 0, 0, JUXCustomMultiSquare::LabelAcquiring);
    grid.setCentralWidget(b, 1, 1, JUXCustomMultiSquare::LabelIdle);
    drag(a, grid.cellFrame(SIndex(1, 1)));
    const QStringList expected{QStringLiteral("selectCell A"), QStringLiteral("hideCrossHelper"),
                               QStringLiteral("stopCellDisplay A"), QStringLiteral("swapCells (0,0)(1,1)")};
    // The press selects, the start of the drag hides the helper and stops A's display, and the
    // release swaps. startCellDisplay is absent, unlike after a drag that ends in its own cell.
    EXPECT_EQ(grid.calls, expected);
    EXPECT_EQ(grid.atTargetDuringSwap, a.data());
    EXPECT_EQ(grid.centralWidgetAt(SIndex(1, 1)), a.data());
    EXPECT_EQ(grid.centralWidgetAt(SIndex(0, 0)), b.data());
    // The state labels travel with the widgets: Acquiring goes to (1,1) with A and Idle to (0,0)
    // with B.
    EXPECT_EQ(grid.indexState(SIndex(1, 1)), JUXCustomMultiSquare::LabelAcquiring);
    EXPECT_EQ(grid.indexState(SIndex(0, 0)), JUXCustomMultiSquare::LabelIdle);
    // The press had selected (0,0); the current index then follows the dragged widget.
    EXPECT_EQ(grid.currentIndex(), SIndex(1, 1));
    EXPECT_EQ(a->parentWidget(), grid.cellFrame(SIndex(1, 1)));

    // Onto an empty cell: the widget moves, its old cell empties.
    grid.calls.clear();
    // After the first swap B sits at (0,0), so that is where this drag starts.
    drag(b, grid.cellFrame(SIndex(0, 1)));
    EXPECT_EQ(grid.calls.last(), QStringLiteral("swapCells (0,0)(0,1)"));
    EXPECT_EQ(grid.centralWidgetAt(SIndex(0, 1)), b.data());
    EXPECT_EQ(grid.centralWidgetAt(SIndex(0, 0)), nullptr);
}

TEST_F(MultiSquareTest, DragBackOntoItselfRestartsTheDisplay)
{
    grid.setCentralWidget(a, 0, 0);
    drag(a, grid.cellFrame(SIndex(0, 0)));
    // Starting the drag stopped the display, so a release in the same cell has to start it again.
    EXPECT_EQ(grid.calls.last(), QStringLiteral("startCellDisplay A"));
    EXPECT_EQ(grid.centralWidgetAt(SIndex(0, 0)), a.data());
    // A press low in the cell (on the image, not the top strip) never drags.
    grid.calls.clear();
    // The move is long enough for a drag, so only the height of the press prevents one. With
    // selectCell as the sole entry, the display was not stopped either.
    send(a, QEvent::MouseButtonPress, QPoint(10, 100), Qt::LeftButton);
    send(a, QEvent::MouseMove, QPoint(200, 100), Qt::LeftButton);
    send(a, QEvent::MouseButtonRelease, QPoint(200, 100), Qt::NoButton);
    EXPECT_EQ(grid.calls, QStringList{QStringLiteral("selectCell A")});
}

TEST_F(MultiSquareTest, BadgeStartsPausesAndClosesTheCell)
{
    grid.setCentralWidget(a, 1, 0, JUXCustomMultiSquare::LabelIdle);
    QWidget* frame = grid.cellFrame(SIndex(1, 0));
    // Sent by hand because the badge shows while the pointer is over the cell, and the test does
    // not move the real pointer.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(frame, &enter);
    QWidget* badge = nullptr;
    // The badge is looked up as the frame's visible child other than the placed widget, so this
    // has to come after the Enter event.
    for (QWidget* child : frame->findChildren<QWidget*>()) {
        if (child != a && child->isVisible())
            badge = child;
    }
    ASSERT_NE(badge, nullptr);
    // x = 12 hits the start/pause part of the badge; x = 40, used further down, hits the close
    // part.
    QTest::mouseClick(badge, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
    // The press selects the cell the badge acts on, as a press anywhere in it does.
    EXPECT_EQ(grid.calls, (QStringList{QStringLiteral("selectCell A"), QStringLiteral("startOrPauseCell A")}));
    EXPECT_EQ(grid.currentIndex(), SIndex(1, 0));
    // The hook returned true without touching the state, so the grid itself switched it from Idle
    // to Acquiring.
    EXPECT_EQ(grid.indexState(SIndex(1, 0)), JUXCustomMultiSquare::LabelAcquiring);
    grid.startResult = false;  // the camera did not change its state
    QTest::mouseClick(badge, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
    EXPECT_EQ(grid.indexState(SIndex(1, 0)), JUXCustomMultiSquare::LabelAcquiring);
    // An owner that sets the state while it answers keeps it: the badge offers pause after a
    // start and start after a pause.
    grid.startResult = true;
    grid.stateSetByOwner = JUXCustomMultiSquare::LabelIdle;
    QTest::mouseClick(badge, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
    EXPECT_EQ(grid.indexState(SIndex(1, 0)), JUXCustomMultiSquare::LabelIdle);
    grid.stateSetByOwner = JUXCustomMultiSquare::LabelAcquiring;
    QTest::mouseClick(badge, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
    EXPECT_EQ(grid.indexState(SIndex(1, 0)), JUXCustomMultiSquare::LabelAcquiring);
    QTest::mouseClick(badge, Qt::LeftButton, Qt::NoModifier, QPoint(40, 12));
    EXPECT_EQ(grid.calls.last(), QStringLiteral("closeCell (1,0)"));
    EXPECT_EQ(grid.centralWidgetAt(SIndex(1, 0)), a.data());  // the owner decides what closing means
}

TEST_F(MultiSquareTest, FullScreenCellCoversTheGrid)
{
    grid.setCentralWidget(a, 1, 1);
    grid.setCentralWidget(b, 0, 0);
    grid.doFullScreen(a, true);
    EXPECT_TRUE(grid.isCellFullScreen());
    EXPECT_EQ(grid.cellFrame(SIndex(1, 1))->geometry(), grid.rect());
    EXPECT_FALSE(grid.cellFrame(SIndex(0, 0))->isVisible());
    // (5,5) normally belongs to cell (0,0). The lookup follows what is on screen, so the
    // full-screen cell answers for it.
    EXPECT_EQ(grid.indexOf(grid.mapToGlobal(QPoint(5, 5))), SIndex(1, 1));
    grid.doFullScreen(a, false);
    EXPECT_FALSE(grid.isCellFullScreen());
    EXPECT_TRUE(grid.cellFrame(SIndex(0, 0))->isVisible());
    EXPECT_NE(grid.cellFrame(SIndex(1, 1))->geometry(), grid.rect());
}

TEST_F(MultiSquareTest, BackgroundSettings)
{
    grid.changeBackgroundImgae(QStringLiteral(":/ZEL/multi-frame/no-camera-en.png"));  // missing: tolerated
    // The path is kept as given even though no image could be loaded from it.
    EXPECT_EQ(grid.backgroundImage(), QStringLiteral(":/ZEL/multi-frame/no-camera-en.png"));
    grid.setBackgroundCanDisply(false);
    EXPECT_FALSE(grid.backgroundCanDisplay());
    grid.setShowBackgroundRect(true);
    EXPECT_TRUE(grid.isBackgroundRectShown());
    grid.setCentralWidget(a, 0, 0);
    grid.setBackgroundVisible(SIndex(0, 0), true);
    EXPECT_TRUE(grid.isBackgroundVisible(SIndex(0, 0)));
    // An index outside the grid answers false.
    EXPECT_FALSE(grid.isBackgroundVisible(SIndex(5, 5)));
    grid.setAllCellWidgetVisible(false);
    EXPECT_FALSE(a->isVisible());
    grid.setAllCellWidgetVisible(true);
    EXPECT_TRUE(a->isVisible());
    // Indexes order by row first, so (0,1) comes before (1,0) despite its larger column.
    EXPECT_TRUE(SIndex(0, 1) < SIndex(1, 0));
    EXPECT_TRUE(grid.acceptDrops());  // device-tree drops reach the grid's drag handlers
    EXPECT_FALSE(SIndex(-1, 0).isValid());
    // Paints once with the background settings above in force, to exercise that drawing code.
    grid.grab();
}
