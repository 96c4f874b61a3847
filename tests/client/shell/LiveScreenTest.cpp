// Live video as it reaches the screen: the central window on simulated colour cameras under a
// private X server, the screen read back where each video window is. The cameras' test pattern
// is diagonal stripes whose red and green add up to 255 and whose red rises to the right and
// downwards in the upright frame; the stripes move from frame to frame.
#include "CameraShellFixture.h"

#include "ActionId.h"
#include "JUXCustomRoundRectDialog.h"
#include "QPrevStatusBar.h"
#include "QPreviewWidget.h"
#include "QSubPrevWidget.h"
#include "ScreenTest.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

using shelltest::CameraShellTest;

constexpr int kPictureTimeoutMs = 20000;

const QByteArray kTwoColourCameras =
    "[Cameras]\nCount=2\n"
    "[Camera1]\nModel=GigEColor\nLink=None\n"
    "[Camera2]\nModel=GigEColor\nLink=None\n";

// The simulated cameras show a grey wedge of sixteen steps rising from left to right and an
// orange disc that sweeps to and fro across the lower part of the frame. On screen these tell
// whether the picture is there, whether it moves and which way up it is.

// Samples of a grid over the middle of a picture.
template <typename Fn>
void forSamples(const QImage& image, Fn fn, int columns = 32, int rows = 24)
{
    for (int j = 1; j < rows; ++j) {
        for (int i = 1; i < columns; ++i)
            fn(image.width() * i / columns, image.height() * j / rows);
    }
}

bool isNeutral(QRgb p)
{
    const int hi = std::max({qRed(p), qGreen(p), qBlue(p)});
    const int lo = std::min({qRed(p), qGreen(p), qBlue(p)});
    return hi - lo <= 28;
}

bool isOrange(QRgb p)
{
    return qRed(p) >= 150 && qRed(p) - qBlue(p) >= 70 && qGreen(p) > qBlue(p);
}

// Most samples are grey and the greys take many levels (neither a placeholder, a flat fill nor
// ghosts of other windows), and part of the disc is in view.
bool showsPattern(const QImage& image, QString* why = nullptr)
{
    if (image.isNull() || image.width() < 32 || image.height() < 24)
        return false;
    int total = 0;
    int neutral = 0;
    int orange = 0;
    bool buckets[8] = {};
    forSamples(image, [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        ++total;
        if (isNeutral(p)) {
            ++neutral;
            buckets[qGreen(p) / 32] = true;
        }
        orange += isOrange(p) ? 1 : 0;
    }, 64, 48);
    int distinct = 0;
    for (bool b : buckets)
        distinct += b ? 1 : 0;
    if (why)
        *why = QString("%1 of %2 samples grey in %3 bands, %4 orange").arg(neutral).arg(total).arg(distinct).arg(orange);
    return neutral * 10 >= total * 6 && distinct >= 5 && orange >= 3;
}

// The disc moved between two pictures of the same place.
bool changed(const QImage& before, const QImage& after)
{
    if (before.size() != after.size() || before.isNull())
        return false;
    int different = 0;
    forSamples(before, [&](int x, int y) {
        const QRgb a = before.pixel(x, y);
        const QRgb b = after.pixel(x, y);
        if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 90)
            ++different;
    }, 96, 72);
    return different >= 4;
}

// Which way the grey wedge rises along (dx, dy), a quarter of the picture's extent: +1, -1, or
// 0 when it stays level.
int wedgeTrend(const QImage& image, int dx, int dy)
{
    int rises = 0;
    int falls = 0;
    int level = 0;
    forSamples(image, [&](int x, int y) {
        if (x + dx >= image.width() || y + dy >= image.height())
            return;
        const QRgb a = image.pixel(x, y);
        const QRgb b = image.pixel(x + dx, y + dy);
        if (!isNeutral(a) || !isNeutral(b))
            return;
        const int d = qGreen(b) - qGreen(a);
        (d > 24 ? rises : d < -24 ? falls : level) += 1;
    });
    if (rises > 4 * falls && rises > level)
        return 1;
    if (falls > 4 * rises && falls > level)
        return -1;
    return 0;
}

// Which side of the picture's centre the disc is on, along (ux, uy): +1 or -1, 0 when unseen.
int discSide(const QImage& image, int ux, int uy)
{
    double sum = 0;
    int count = 0;
    forSamples(image, [&](int x, int y) {
        if (!isOrange(image.pixel(x, y)))
            return;
        sum += ux * (x - image.width() / 2.0) + uy * (y - image.height() / 2.0);
        ++count;
    }, 64, 48);
    if (count == 0)
        return 0;
    return sum > 0 ? 1 : -1;
}

// The picture's turn on screen in degrees counter-clockwise, from the wedge and the disc:
// upright the wedge rises to the right with the disc below the middle. -1 when undecided.
int screenTurn(const QImage& image)
{
    const int right = wedgeTrend(image, image.width() / 4, 0);
    const int down = wedgeTrend(image, 0, image.height() / 4);
    if (right == 1 && down == 0 && discSide(image, 0, 1) == 1)
        return 0;
    if (right == 0 && down == -1 && discSide(image, 1, 0) == 1)
        return 90;
    if (right == -1 && down == 0 && discSide(image, 0, 1) == -1)
        return 180;
    if (right == 0 && down == 1 && discSide(image, 1, 0) == -1)
        return 270;
    return -1;
}

class LiveScreenTest : public CameraShellTest
{
protected:
    void SetUp() override
    {
        CameraShellTest::SetUp();
        DORV_REQUIRE_SCREEN();
        useCameraSet(kTwoColourCameras);
    }

    // Selects, opens and starts a camera as the device tree does.
    ::testing::AssertionResult startCamera(int id)
    {
        if (::testing::AssertionResult selected = selectCamera(id); !selected)
            return selected;
        emit deviceTree()->SigOnOpenCamera(id);
        QCameraTask* task = taskOf(id);
        if (!task || !task->IsConnected())
            return ::testing::AssertionFailure() << "camera " << id << " did not open";
        central()->OnStartGrabbing(id, true);
        if (!task->IsGrabbing())
            return ::testing::AssertionFailure() << "camera " << id << " does not acquire";
        return ::testing::AssertionSuccess();
    }

    QList<int> colourCameras() const
    {
        QList<int> ids;
        for (const StructDeviceInfo& r : deviceTree()->GetDeviceInfoList())
            ids.append(r.deviceId);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    QRenderWidget* cell(int id) const { return dynamic_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(id)); }
    QWidget* videoWindow(int id) const { return cell(id)->PreviewWidget()->GetVideoWindow(); }

    // Waits until the widget's place on screen shows the moving pattern; the last picture
    // read goes to `shown`.
    ::testing::AssertionResult showsMovingPattern(QWidget* widget, QImage* shown = nullptr)
    {
        QImage first;
        QString why;
        if (!dorvtest::waitUntil([&] { return showsPattern(first = dorvtest::grabWidgetArea(widget), &why); },
                                 kPictureTimeoutMs)) {
            return ::testing::AssertionFailure() << "no camera picture on screen (" << first.width() << "x"
                                                 << first.height() << ": " << why.toStdString() << ")";
        }
        QImage later;
        if (!dorvtest::waitUntil([&] { return changed(first, later = dorvtest::grabWidgetArea(widget)); },
                                 kPictureTimeoutMs))
            return ::testing::AssertionFailure() << "the picture on screen does not move";
        if (shown)
            *shown = later;
        return ::testing::AssertionSuccess();
    }

    // Waits until the picture on screen is turned by the given angle, counter-clockwise.
    ::testing::AssertionResult turned(QWidget* widget, int degrees)
    {
        int got = -1;
        const bool ok = dorvtest::waitUntil(
            [&] {
                const QImage image = dorvtest::grabWidgetArea(widget);
                got = showsPattern(image) ? screenTurn(image) : -1;
                return got == degrees;
            },
            kPictureTimeoutMs);
        if (ok)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the picture is turned by " << got << " degrees; expected " << degrees;
    }
};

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
    const QRect place(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    EXPECT_LT(std::abs(place.center().x() - screen.center().x()), 4);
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

}  // namespace
