// Live video as it reaches the screen, on a private X server without a window manager.
#include "LiveScreenFixture.h"

#include "ActionId.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomRoundRectDialog.h"
#include "QPrevStatusBar.h"
#include "QPreviewWidget.h"
#include "QSubPrevWidget.h"
#include "TextFit.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QScreen>
#include <QTest>

namespace {

using livescreentest::LiveScreenTest;
using namespace livescreentest;

TEST_F(LiveScreenTest, OneCellShowsTheMovingPatternUpright)
{
    ASSERT_TRUE(buildCentralWindow());
    const int id = colourCameras().value(0, -1);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(startCamera(id));
    ASSERT_EQ(cameraInFirstCell(), id);
    EXPECT_TRUE(showsMovingPattern(videoWindow(id)));
    EXPECT_TRUE(turned(videoWindow(id), 0));

    // Stopped and started again, the picture comes back.
    central()->OnStopGrabbing(id);
    central()->OnStartGrabbing(id, true);
    EXPECT_TRUE(showsMovingPattern(videoWindow(id)));
}

TEST_F(LiveScreenTest, FourCellsShowTwoCamerasEachInItsCell)
{
    ASSERT_TRUE(buildCentralWindow());
    central()->OnToolBarBtnClicked(ActionId::Division4);
    ASSERT_EQ(COMMONINTERFACE::getRenderLayout(), 1);
    const QList<int> ids = colourCameras();
    ASSERT_EQ(ids.size(), 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(startCamera(ids[i]));
        ASSERT_EQ(grid()->GetRenderWidgetAt(0, i), cell(ids[i])) << "a new camera takes a free cell";
    }
    for (int id : ids) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(showsMovingPattern(videoWindow(id)));
    }
    // Each picture stays inside its own cell.
    const QRect first(videoWindow(ids[0])->mapToGlobal(QPoint(0, 0)), videoWindow(ids[0])->size());
    const QRect second(videoWindow(ids[1])->mapToGlobal(QPoint(0, 0)), videoWindow(ids[1])->size());
    EXPECT_FALSE(first.intersects(second));
}

TEST_F(LiveScreenTest, FullScreenShowsTheCellAndTheGridComesBack)
{
    ASSERT_TRUE(buildCentralWindow());
    const int id = colourCameras().value(0, -1);
    ASSERT_TRUE(startCamera(id));
    ASSERT_TRUE(showsMovingPattern(videoWindow(id)));
    const QSize inGrid = videoWindow(id)->size();

    grid()->SwitchFullScreen(cell(id));
    ASSERT_TRUE(grid()->IsFullScreen());
    ASSERT_TRUE(dorvtest::waitUntil([&] { return videoWindow(id)->width() > inGrid.width(); }));
    EXPECT_TRUE(showsMovingPattern(videoWindow(id)));

    grid()->SwitchFullScreen(cell(id));
    ASSERT_FALSE(grid()->IsFullScreen());
    EXPECT_TRUE(grid()->isAncestorOf(cell(id)));
    EXPECT_TRUE(showsMovingPattern(videoWindow(id)));
}

// The floating control bar of full screen appears when the mouse comes near the bottom centre,
// and what the screen shows there is the bar with its buttons (no compositor runs here).
TEST_F(LiveScreenTest, FullScreenControlBarAppearsNearTheBottomCentreWithItsButtons)
{
    ASSERT_TRUE(buildCentralWindow());
    const int id = colourCameras().value(0, -1);
    ASSERT_TRUE(startCamera(id));
    ASSERT_TRUE(showsMovingPattern(videoWindow(id)));
    QCursor::setPos(grid()->mapToGlobal(QPoint(5, 5)));
    QTest::mouseDClick(cell(id)->PreviewWidget(), Qt::LeftButton, Qt::NoModifier,
                       cell(id)->PreviewWidget()->rect().center());
    ASSERT_TRUE(grid()->IsFullScreen());
    JUXCustomRoundRectDialog* bar = grid()->ToolBarDialog();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return videoWindow(id)->width() > 900; }));
    ASSERT_TRUE(showsMovingPattern(videoWindow(id)));
    EXPECT_FALSE(bar->isVisible()) << "the bar waits for the mouse";

    const QRect screen = grid()->screen()->geometry();
    QCursor::setPos(screen.center().x(), screen.top() + screen.height() * 4 / 5 + 10);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return bar->isVisible(); })) << "no bar near the bottom centre";
    // The bar is placed again on every tick of its timer; the window system reports the move
    // when it has made it.
    QRect place;
    EXPECT_TRUE(dorvtest::waitUntil([&] {
        place = QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        return std::abs(place.center().x() - screen.center().x()) < 4;
    })) << place.center().x() << " against the screen's centre " << screen.center().x();
    EXPECT_GT(place.top(), screen.top() + screen.height() / 2);

    // The screen shows what the bar paints: its buttons, not the video behind it.
    const auto matches = [&] {
        const QImage painted = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage shown = dorvtest::grabWidgetArea(bar);
        if (painted.size() != shown.size())
            return false;
        int total = 0;
        int same = 0;
        for (int y = bar->height() / 4; y < bar->height() * 3 / 4; y += 2) {
            for (int x = bar->width() / 8; x < bar->width() * 7 / 8; x += 3) {
                const QRgb a = painted.pixel(x, y);
                const QRgb b = shown.pixel(x, y);
                ++total;
                if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 24)
                    ++same;
            }
        }
        return same * 10 >= total * 9;
    };
    EXPECT_TRUE(dorvtest::waitUntil(matches)) << "the screen does not show the bar as it paints itself";
    QCursor::setPos(screen.center().x(), screen.top() + 10);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return !bar->isVisible(); }));
}

// A click on the picture gives the view the keyboard focus; Left, Right and Escape still reach
// the grid, and however often Escape comes, the grid ends up back in its place.
TEST_F(LiveScreenTest, FullScreenKeysWorkAfterAClickOnThePicture)
{
    ASSERT_TRUE(buildCentralWindow());
    central()->OnToolBarBtnClicked(ActionId::Division4);
    const QList<int> ids = colourCameras();
    ASSERT_EQ(ids.size(), 2);
    for (int id : ids)
        ASSERT_TRUE(startCamera(id));
    ASSERT_TRUE(showsMovingPattern(videoWindow(ids[0])));
    const QRect place = grid()->geometry();

    grid()->SwitchFullScreen(cell(ids[0]));
    ASSERT_TRUE(grid()->IsFullScreen());
    ASSERT_TRUE(dorvtest::waitUntil([&] { return videoWindow(ids[0])->width() > 900; }));
    // The grid makes itself the active window while full screen.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return grid()->isActiveWindow(); }));
    const auto clickPicture = [&](int id) {
        QWidget* view = cell(id)->PreviewWidget();
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->rect().center());
        return grid()->focusWidget();
    };
    const auto press = [&](Qt::Key key) {
        QWidget* target = grid()->focusWidget() ? grid()->focusWidget() : grid();
        QTest::keyClick(target, key);
    };
    ASSERT_EQ(clickPicture(ids[0]), cell(ids[0])->PreviewWidget());

    press(Qt::Key_Right);
    EXPECT_TRUE(cell(ids[1])->IsFullScreen());
    EXPECT_FALSE(cell(ids[0])->IsFullScreen());
    EXPECT_TRUE(showsMovingPattern(videoWindow(ids[1])));
    clickPicture(ids[1]);
    press(Qt::Key_Left);
    EXPECT_TRUE(cell(ids[0])->IsFullScreen());

    clickPicture(ids[0]);
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
    EXPECT_FALSE(grid()->IsFullScreen());
    EXPECT_FALSE(grid()->isWindow());
    EXPECT_EQ(grid()->geometry(), place);
    EXPECT_TRUE(central()->isAncestorOf(grid()));
    for (int id : ids) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(grid()->isAncestorOf(cell(id)));
        EXPECT_TRUE(showsMovingPattern(videoWindow(id)));
    }
}

// The camera of the full-screen cell goes away: the way back still restores the grid.
TEST_F(LiveScreenTest, LeavingFullScreenAfterTheCameraClosedRestoresTheGrid)
{
    ASSERT_TRUE(buildCentralWindow());
    const int id = colourCameras().value(0, -1);
    ASSERT_TRUE(startCamera(id));
    const QRect place = grid()->geometry();
    grid()->SwitchFullScreen(cell(id));
    ASSERT_TRUE(grid()->IsFullScreen());
    central()->OnCloseCamera(id);
    QTest::keyClick(grid(), Qt::Key_Escape);
    EXPECT_FALSE(grid()->IsFullScreen());
    EXPECT_FALSE(grid()->isWindow());
    EXPECT_EQ(grid()->geometry(), place);
}

TEST_F(LiveScreenTest, OverviewShowsTheWholeFrame)
{
    ASSERT_TRUE(buildCentralWindow());
    const int id = colourCameras().value(0, -1);
    ASSERT_TRUE(startCamera(id));
    ASSERT_TRUE(showsMovingPattern(videoWindow(id)));
    QTest::mouseClick(cell(id)->StatusBar()->SubViewButton(), Qt::LeftButton);
    ASSERT_TRUE(cell(id)->IsSubViewShown());
    EXPECT_TRUE(showsMovingPattern(cell(id)->SubView()->InnerWindow()));
    // The main picture goes on beside it.
    EXPECT_TRUE(showsMovingPattern(videoWindow(id)));
}

TEST_F(LiveScreenTest, RotationTurnsThePictureOnScreen)
{
    QLocalCfg::GetInstance()->SetRenderEngine(0);  // the engine that rotates
    ASSERT_TRUE(buildCentralWindow());
    const int id = colourCameras().value(0, -1);
    ASSERT_TRUE(startCamera(id));
    ASSERT_TRUE(turned(videoWindow(id), 0));

    // A positive angle turns counter-clockwise: the wedge's bright end comes to the top.
    central()->OnToolBarBtnClicked(ActionId::RotateLeft);
    EXPECT_TRUE(turned(videoWindow(id), 90));
    central()->OnToolBarBtnClicked(ActionId::RotateLeft);
    EXPECT_TRUE(turned(videoWindow(id), 180));
    central()->OnToolBarBtnClicked(ActionId::RotateRight);
    central()->OnToolBarBtnClicked(ActionId::RotateRight);
    central()->OnToolBarBtnClicked(ActionId::RotateRight);
    EXPECT_TRUE(turned(videoWindow(id), 270));
}

TEST_F(LiveScreenTest, EngineSwitchKeepsThePictureOnScreen)
{
    QLocalCfg::GetInstance()->SetRenderEngine(0);
    ASSERT_TRUE(buildCentralWindow());
    const int id = colourCameras().value(0, -1);
    ASSERT_TRUE(startCamera(id));
    ASSERT_TRUE(showsMovingPattern(videoWindow(id)));

    for (const int engine : {ActionId::EngineGDI, ActionId::EngineDirect3D}) {
        SCOPED_TRACE(engine);
        central()->OnStopGrabbing(id);
        central()->OnToolBarBtnClicked(engine);
        central()->OnStartGrabbing(id, true);
        EXPECT_TRUE(showsMovingPattern(videoWindow(id)));
    }
}

// A camera reset from its feature panel is lost at once and released with its panel; the
// notice of the reset stays on screen, whole, until the user closes it, and closing it then
// frees it.
TEST_F(LiveScreenTest, ResetNoticeStaysOnScreenAfterTheCameraIsReleasedUntilTheUserClosesIt)
{
    const QString notice = QStringLiteral("The camera is about to reboot. Reconnect the\ncamera later.");
    ASSERT_TRUE(buildCentralWindow());
    const int id = colourCameras().value(0, -1);
    ASSERT_TRUE(startCamera(id));
    QPointer<QFeaturesWidget> panel = qobject_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(id));
    ASSERT_TRUE(panel);
    ASSERT_EQ(dock("Features")->widget(), panel.data());

    // The user, not the test's responder, answers the notice; the responder answers the rest.
    responder.reset();
    const ::testing::AssertionResult clicked = resetFromPanel(id);
    QPointer<JUXCustomMessageBox> box;
    const bool appeared = clicked && dorvtest::waitUntil([&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* shown = qobject_cast<JUXCustomMessageBox*>(window);
            if (shown && shown->isVisible() && shown->text() == notice)
                box = shown;
        }
        return !box.isNull();
    });
    responder = std::make_unique<JUXCustomTestResponder>();
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(appeared) << "no notice of the reset";

    ASSERT_TRUE(dorvtest::waitUntil([&] { return panel.isNull(); }, kPictureTimeoutMs))
        << "the camera's panel is still there";
    EXPECT_EQ(QCameraTaskList::GetInstance()->GetCamera(id), nullptr);
    EXPECT_FALSE(COMMONINTERFACE::hasFeatureTreeWidget(id));
    ASSERT_FALSE(box.isNull()) << "the notice went with the panel";
    ASSERT_TRUE(box->isVisible());
    const dorvtest::ShownBox seen = dorvtest::shownBox(box);
    EXPECT_TRUE(seen.parts.contains(notice.split(QLatin1Char('\n')))) << dorvtest::describeLines(seen.parts);
    EXPECT_TRUE(seen.clipped.isEmpty()) << seen.clipped.join(QLatin1Char('\n')).toStdString();

    ASSERT_EQ(box->buttons().size(), 1);
    QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
    // Closed, it goes once control is back in an event loop; the test has none running.
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(dorvtest::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return box.isNull();
    })) << "the closed notice is not freed";
}

}  // namespace
