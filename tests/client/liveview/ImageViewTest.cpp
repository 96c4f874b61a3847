// The image view's geometry against an open simulated camera: fitting, zoom steps and their
// limits, the actual-size crop, mapping view points to frame pixels and panning.
#include "LiveViewFixture.h"
#include "QPreviewWidget.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>

#include <memory>

namespace {

using liveviewtest::LiveViewTest;

class ImageViewTest : public LiveViewTest
{
protected:
    void SetUp() override
    {
        LiveViewTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(openCamera(kId, gige), nullptr);
        view = std::make_unique<QPreviewWidget>(kId);
        view->resize(1000, 700);
        view->show();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return view->isVisible() && view->width() == 1000; }));
    }
    void TearDown() override
    {
        view.reset();
        LiveViewTest::TearDown();
    }

    VisibleRect visible() const
    {
        VisibleRect a{};
        PlacementRect b{};
        view->GetDisplayRect(a, b);
        return a;
    }
    PlacementRect placement() const
    {
        VisibleRect a{};
        PlacementRect b{};
        view->GetDisplayRect(a, b);
        return b;
    }
    void drag(QPoint from, QPoint to)
    {
        QMouseEvent press(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &press);
        QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &release);
    }

    static constexpr int kId = 3;
    std::unique_ptr<QPreviewWidget> view;
};

TEST_F(ImageViewTest, NewFrameSizeFitsTheFrameLetterboxed)
{
    QSignalSpy zoom(view.get(), &QPreviewWidget::SigZoomInfo);
    QSignalSpy size(view.get(), &QPreviewWidget::SigFrameSizeChanged);
    view->OnImageSizeChanged(2448, 2048);

    ASSERT_EQ(size.count(), 1);
    EXPECT_EQ(size.last().at(0).toInt(), 2448);
    EXPECT_TRUE(view->IsFitMode());
    EXPECT_EQ(view->GetDisplayedSize(), QSize(836, 700));
    const PlacementRect b = placement();
    EXPECT_NEAR(b.left, 0.082, 1e-5);
    EXPECT_NEAR(b.right, 0.918, 1e-5);
    EXPECT_NEAR(b.top, 0.0, 1e-6);
    EXPECT_NEAR(b.bottom, 1.0, 1e-6);
    const VisibleRect a = visible();
    EXPECT_EQ(a.top, 0.0f);
    EXPECT_EQ(a.bottom, 1.0f);
    EXPECT_EQ(a.left, 0.0f);
    EXPECT_EQ(a.right, 1.0f);
    ASSERT_GE(zoom.count(), 1);
    EXPECT_EQ(zoom.last().at(0).toString(), "Zoom: 34%");
}

TEST_F(ImageViewTest, ZoomOperationsBeforeTheFirstFrameChangeNothing)
{
    view->ZoomIn();
    view->ZoomOut();
    view->ZoomActualSize();
    view->ZoomStepAt(1, 0.5, 0.5);
    QWheelEvent wheel(QPointF(500, 350), view->mapToGlobal(QPoint(500, 350)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.get(), &wheel);
    EXPECT_EQ(view->GetZoomStep(), 47);
    EXPECT_EQ(view->GetDisplayedSize(), QSize(0, 0));
    EXPECT_FALSE(view->IsFitMode());
}

TEST_F(ImageViewTest, ZoomStepsStopAtBothEnds)
{
    view->OnImageSizeChanged(2448, 2048);
    const int fitted = view->GetZoomStep();
    view->ZoomIn();
    EXPECT_EQ(view->GetZoomStep(), fitted + 1);
    EXPECT_FALSE(view->IsFitMode());
    // The zoomed view keeps the centre of the frame in the centre.
    const VisibleRect zoomed = visible();
    EXPECT_NEAR((zoomed.top + zoomed.bottom) / 2, 0.5, 0.01);
    EXPECT_LT(zoomed.bottom - zoomed.top, 1.0f);

    for (int i = 0; i < 200; ++i)
        view->ZoomIn();
    EXPECT_EQ(view->GetZoomStep(), 104);
    EXPECT_EQ(view->GetDisplayedSize(), QSize(2448 * 16, 2048 * 16));

    // Zooming out stops at the first step at which the frame fits; one more press changes nothing.
    int presses = 0;
    while (!view->IsFitMode() && presses < 200) {
        view->ZoomOut();
        ++presses;
    }
    ASSERT_TRUE(view->IsFitMode());
    const int stepAtFit = view->GetZoomStep();
    const PlacementRect fittedPlacement = placement();
    view->ZoomOut();
    EXPECT_EQ(view->GetZoomStep(), stepAtFit);
    EXPECT_EQ(placement().left, fittedPlacement.left);
    EXPECT_EQ(visible().right, 1.0f);
}

TEST_F(ImageViewTest, ActualSize)
{
    QSignalSpy zoom(view.get(), &QPreviewWidget::SigZoomInfo);
    // A frame larger than the view: a centred crop of one frame pixel per view pixel.
    view->OnImageSizeChanged(2448, 2048);
    view->ZoomActualSize();
    EXPECT_FALSE(view->IsFitMode());
    EXPECT_EQ(view->GetZoomStep(), 47);
    const VisibleRect a = visible();
    EXPECT_NEAR(a.left, (1.0 - 1000.0 / 2448) / 2, 1e-5);
    EXPECT_NEAR((a.right - a.left) * 2448, 1000.0, 0.01);
    EXPECT_NEAR((a.bottom - a.top) * 2048, 700.0, 0.01);
    EXPECT_EQ(placement().left, 0.0f);
    EXPECT_EQ(placement().right, 1.0f);
    EXPECT_EQ(zoom.last().at(0).toString(), "Zoom: 100%");

    // A frame smaller than the view: the fitted view.
    view->OnImageSizeChanged(640, 480);
    view->ZoomActualSize();
    EXPECT_TRUE(view->IsFitMode());
    EXPECT_EQ(view->GetDisplayedSize(), QSize(933, 700));
    EXPECT_EQ(visible().right, 1.0f);
}

TEST_F(ImageViewTest, MapToImage)
{
    view->OnImageSizeChanged(2448, 2048);
    struct Case {
        QPoint point;
        bool inside;
        int x, y;
    };
    const Case cases[] = {
        {{82, 0}, true, 0, 0},
        {{500, 350}, true, 1224, 1024},
        {{917, 699}, true, 2445, 2045},
        {{10, 10}, false, 0, 0},   // in the left border
        {{990, 10}, false, 0, 0},  // in the right border
    };
    for (const Case& c : cases) {
        int x = -1;
        int y = -1;
        ASSERT_EQ(view->MapToImage(c.point, x, y), c.inside) << c.point.x() << "," << c.point.y();
        if (c.inside) {
            // Fitted, one view pixel covers about three frame pixels.
            EXPECT_NEAR(x, c.x, 3) << c.point.x();
            EXPECT_NEAR(y, c.y, 3) << c.point.y();
        }
    }
    // Zoomed to actual size, the centre of the view is the centre of the frame.
    view->ZoomActualSize();
    int x = 0;
    int y = 0;
    ASSERT_TRUE(view->MapToImage(QPoint(500, 350), x, y));
    EXPECT_NEAR(x, 1224, 2);
    EXPECT_NEAR(y, 1024, 2);
}

TEST_F(ImageViewTest, PanningMovesInStepsAndStaysOnTheFrame)
{
    view->OnImageSizeChanged(2448, 2048);
    QSignalSpy moved(view.get(), &QPreviewWidget::SigUpdateVideoDisplay);
    // A fitted view shows the whole frame; panning cannot move it.
    drag(QPoint(500, 350), QPoint(400, 250));
    VisibleRect a = visible();
    EXPECT_EQ(a.left, 0.0f);
    EXPECT_EQ(a.right, 1.0f);

    view->ZoomActualSize();
    const VisibleRect start = visible();
    drag(QPoint(500, 350), QPoint(490, 340));  // under 20 px: nothing
    a = visible();
    EXPECT_EQ(a.left, start.left);
    EXPECT_EQ(a.top, start.top);

    drag(QPoint(500, 350), QPoint(470, 350));  // 30 px to the left: the picture follows the mouse
    a = visible();
    EXPECT_NEAR(a.left - start.left, 30.0 / 2448, 1e-5);
    EXPECT_NEAR(a.right - a.left, start.right - start.left, 1e-5);
    EXPECT_GE(moved.count(), 1);

    drag(QPoint(0, 0), QPoint(5000, 5000));  // far beyond the edge: pinned at the top left
    a = visible();
    EXPECT_EQ(a.left, 0.0f);
    EXPECT_EQ(a.top, 0.0f);
    EXPECT_NEAR(a.right, start.right - start.left, 1e-5);
    EXPECT_NEAR(a.bottom, start.bottom - start.top, 1e-5);
}

TEST_F(ImageViewTest, SameSizeOnAVisibleViewKeepsTheZoom)
{
    view->OnImageSizeChanged(2448, 2048);
    view->ZoomIn();
    view->ZoomIn();
    const int step = view->GetZoomStep();
    view->OnImageSizeChanged(2448, 2048);
    EXPECT_EQ(view->GetZoomStep(), step);
    EXPECT_FALSE(view->IsFitMode());
    // A new size fits again.
    view->OnImageSizeChanged(1280, 1024);
    EXPECT_TRUE(view->IsFitMode());
}

TEST_F(ImageViewTest, StopShowClearsTheGeometry)
{
    view->OnImageSizeChanged(2448, 2048);
    view->StartShow();
    EXPECT_TRUE(view->IsStarted());
    view->StopShow();
    EXPECT_FALSE(view->IsStarted());
    EXPECT_EQ(view->GetFrameSize(), QSize(0, 0));
    EXPECT_EQ(view->GetDisplayedSize(), QSize(0, 0));
    view->ZoomIn();  // nothing until the next frame size
    EXPECT_EQ(view->GetDisplayedSize(), QSize(0, 0));
}

}  // namespace
