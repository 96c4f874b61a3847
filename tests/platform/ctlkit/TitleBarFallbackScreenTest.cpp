// The kit's title bar on an X server with no window manager to hand a drag to: the bar moves the
// window itself.
#include "JUXCustomDialog.h"
#include "JUXCustomTitleBar.h"
#include "ScreenTest.h"
#include "TestEnvironment.h"
#include "TitleBarScreen.h"

#include <QApplication>
#include <QWindow>
#include <QX11Info>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// The top left corner of the window's content on the screen, as the X server has it once it
// has taken every request the application made before now.
QPoint serverOrigin(uint32_t window)
{
    xcb_connection_t* c = QX11Info::connection();
    const xcb_window_t root = xcb_window_t(QX11Info::appRootWindow());
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr), &std::free);
    return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
}

// Dragged with no window manager, the window follows the pointer with the pressed spot under
// it, from the moment the mouse passes the drag distance; a click then moves nothing.
TEST(TitleBarFallbackScreenTest, WithoutAWindowManagerTheBarMovesTheWindowWithThePressedSpot)
{
    DORV_REQUIRE_SCREEN();
    ServerMouse mouse;
    ASSERT_TRUE(mouse.ok()) << "the X server has no XTEST extension";
    JUXCustomDialog dialog;
    ASSERT_TRUE(showTitledDialog(dialog, QSize(300, 150), QPoint(500, 400)));
    const uint32_t window = uint32_t(dialog.windowHandle()->winId());
    JUXCustomTitleBar* bar = dialog.TitleBar();
    const QPoint spot = bar->mapTo(&dialog, QPoint(bar->width() / 2, bar->height() / 2));
    MouseLog log(bar);

    const QPoint start = serverOrigin(window);
    const QPoint pressed = start + spot;
    mouse.moveTo(pressed);
    mouse.press();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return log.presses == 1; })) << "the bar saw no press";
    const int far = QApplication::startDragDistance();
    for (const QPoint& step : {QPoint(far + 6, 0), QPoint(120, 70), QPoint(-90, 140)}) {
        mouse.moveTo(pressed + step);
        EXPECT_TRUE(dorvtest::waitUntil([&] { return serverOrigin(window) == start + step; }))
            << "the pointer went " << step.x() << "," << step.y() << ", the window "
            << (serverOrigin(window) - start).x() << "," << (serverOrigin(window) - start).y();
    }
    mouse.release();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return log.releases == 1; })) << "the bar saw no release";

    const QPoint rest = serverOrigin(window);
    mouse.moveTo(rest + spot);
    mouse.press();
    mouse.release();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return log.releases == 2; })) << "the bar saw no click";
    const QPoint away = rest + spot + QPoint(60, 45);
    mouse.moveTo(away);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return log.lastSeen.toPoint() == away; })) << "the dialog saw no mouse move";
    EXPECT_EQ(serverOrigin(window), rest) << "the window followed the mouse after a click";
}

}  // namespace
