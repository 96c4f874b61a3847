// A render cell's interactions with a connected simulated camera: the pixel probe, the
// overview window's drag and wheel, and rotation.
#include "JUXCustomPushButton.h"
#include "LiveViewFixture.h"
#include "PixProbe.h"
#include "QPrevStatusBar.h"
#include "QPreviewWidget.h"
#include "QSubPrevWidget.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace {

using liveviewtest::LiveViewTest;

// The cell is looked up by this id, and the rotation test removes the camera under it.
constexpr int kId = 6;

// Opens one camera per test and works on the cell that shows it. The cell has a fixed size and the
// view is given a fixed frame size, since the expected positions are computed from both.
class CellInteractionTest : public LiveViewTest
{
protected:
    void SetUp() override
    {
        LiveViewTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked before going on without a working fixture.
        if (HasFatalFailure())
            return;
        ASSERT_NE(openCamera(kId, gige), nullptr);
        cell = cellOf(kId);
        ASSERT_NE(cell, nullptr);
        cell->resize(1000, 800);
        cell->show();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return cell->isVisible(); }));
        view = cell->PreviewWidget();
        // The frame size is reported by hand, so the geometry does not depend on when a first
        // frame arrives.
        view->OnImageSizeChanged(2448, 2048);
    }
    void TearDown() override
    {
        // The hook is global and would answer the probes of later tests; it is removed before the
        // cell is torn down.
        PP_SetProbeHook(nullptr);
        LiveViewTest::TearDown();
    }
    // The edges are fractions of the frame from 0 to 1, so a width below 1 means that only a part
    // is shown.
    VisibleRect visible() const
    {
        VisibleRect a{};
        PlacementRect b{};
        view->GetDisplayRect(a, b);
        return a;
    }
    void mouse(QWidget* target, QEvent::Type type, QPoint pos)
    {
        // The second button argument is the state after the event, hence no button on release.
        // sendEvent delivers at once, so a check may follow directly.
        QMouseEvent event(type, pos, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }

    QRenderWidget* cell = nullptr;
    QPreviewWidget* view = nullptr;
};

TEST_F(CellInteractionTest, PixelProbeShowsLocationColourAndYuv)
{
    // In this packing red is the lowest byte and blue the third.
    PP_SetProbeHook([](int, int) { return 0x00FF0000u; });  // blue
    QPrevStatusBar* bar = cell->StatusBar();
    const QPoint centre(view->width() / 2, view->height() / 2);
    QMetaObject::invokeMethod(cell, "OnPreviewWidgetMouseMove", Q_ARG(QPoint, centre));
    // The centre is near column 1224 of 2448; only the leading digits are compared, which leaves
    // room for rounding.
    EXPECT_TRUE(bar->ItemText(STATUS_ITEM_LOCATION).startsWith("Location: 122")) << bar->ItemText(8).toStdString();
    EXPECT_EQ(bar->ItemText(STATUS_ITEM_RGB), "RGB: 0 0 255");
    // Blue weighs little in luminance: 0.114 * 255 is about 29. U lies far above its neutral 128
    // and V below it.
    EXPECT_EQ(bar->ItemText(STATUS_ITEM_YUV), "YUV: 29 239 102");

    // The point (0, 0) lies in the letterbox border: no pixel of the picture, no colour.
    cell->RefreshWidgetInfo();
    // The bar showed real readings a moment ago, so this also proves that old values are replaced
    // and not left standing.
    EXPECT_EQ(bar->ItemText(STATUS_ITEM_LOCATION), "Location: --, --");
    EXPECT_EQ(bar->ItemText(STATUS_ITEM_RGB), "RGB: --");
    EXPECT_EQ(bar->ItemText(STATUS_ITEM_YUV), "YUV: --");
}

TEST_F(CellInteractionTest, OverviewDragMovesTheShownPartAndItsWheelZooms)
{
    // At actual size 2448 columns do not fit a cell 1000 wide. Were the whole frame visible, the
    // region could not be dragged anywhere.
    view->ZoomActualSize();
    const VisibleRect start = visible();
    ASSERT_LT(start.right - start.left, 1.0f);
    cell->StatusBar()->SubViewButton()->click();
    ASSERT_TRUE(cell->IsSubViewShown());
    QSubPrevWidget* overview = cell->SubView();
    // The frame is wider than tall: so is the overview, 200 pixels wide.
    ASSERT_EQ(overview->width(), 200);
    // 200 * 2048 / 2448 is about 167 pixels.
    ASSERT_LT(overview->height(), 200);

    // A press outside the outlined region starts no drag.
    mouse(overview, QEvent::MouseButtonPress, QPoint(2, 2));
    EXPECT_FALSE(overview->IsDragging());
    mouse(overview, QEvent::MouseButtonRelease, QPoint(2, 2));

    // Inside it: the region follows the mouse, keeps its size and stays on the frame.
    mouse(overview, QEvent::MouseButtonPress, QPoint(100, 100));
    ASSERT_TRUE(overview->IsDragging());
    mouse(overview, QEvent::MouseMove, QPoint(120, 100));
    VisibleRect a = visible();
    // 20 of the overview's 200 pixels are a tenth of the frame's width.
    EXPECT_NEAR(a.left - start.left, 0.1, 1e-4);
    EXPECT_NEAR(a.right - a.left, start.right - start.left, 1e-4);
    // Far beyond the overview on both axes: the region stops at the right and bottom edges and is
    // shifted there, not shrunk.
    mouse(overview, QEvent::MouseMove, QPoint(400, 400));
    a = visible();
    EXPECT_NEAR(a.right, 1.0, 1e-5);
    EXPECT_NEAR(a.bottom, 1.0, 1e-5);
    EXPECT_NEAR(a.right - a.left, start.right - start.left, 1e-4);
    mouse(overview, QEvent::MouseButtonRelease, QPoint(400, 400));

    // The wheel inside the region zooms the image view one step.
    const int step = view->GetZoomStep();
    a = visible();
    // The drag has moved the region, so its centre is worked out from the edges just read: half
    // the sum of two edges times the overview's size.
    const QPoint inside(int(overview->width() / 2.0 * (a.left + a.right)),
                        int(overview->height() / 2.0 * (a.top + a.bottom)));
    // An angle delta of 120 is one notch of a common wheel.
    QWheelEvent wheel(QPointF(inside), overview->mapToGlobal(inside), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(overview, &wheel);
    EXPECT_EQ(view->GetZoomStep(), step + 1);
}

TEST_F(CellInteractionTest, RotationSwapsTheFrameAndEndsFitted)
{
    // Zooming first leaves fit mode, so the later check proves that the rotation brings it back.
    view->ZoomIn();
    cell->StatusBar()->SubViewButton()->click();
    ASSERT_TRUE(cell->IsSubViewShown());
    cell->RotateRight();
    EXPECT_EQ(view->GetFrameSize(), QSize(2048, 2448));
    EXPECT_TRUE(view->IsFitMode());
    EXPECT_FALSE(cell->IsSubViewShown()) << "rotation closes the overview";
    cell->RotateLeft();
    // The left turn undoes the right one, so the two sides are swapped back.
    EXPECT_EQ(view->GetFrameSize(), QSize(2448, 2048));
    EXPECT_TRUE(view->IsFitMode());

    // Without a camera task nothing turns.
    QCameraTaskList::GetInstance()->RemoveCamera(kId);
    // The cell and its view are still there; with the task gone the call has to return without
    // touching the frame size.
    cell->RotateRight();
    EXPECT_EQ(view->GetFrameSize(), QSize(2448, 2048));
}

}  // namespace
