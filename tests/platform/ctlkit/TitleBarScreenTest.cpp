// The kit's title bar under a real window manager, pressed and dragged with the X server's own
// pointer: what it asks the window manager for, read off the X server by a client of the test's
// own that listens on the root window, and where the window ends up.
#include "JUXCustomDialog.h"
#include "JUXCustomMainWindow.h"
#include "JUXCustomTitleBar.h"
#include "ScreenTest.h"
#include "TestEnvironment.h"
#include "TitleBarScreen.h"
#include "WindowManager.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <QX11Info>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const uint32_t kMoveResizeCancel = 11;  // _NET_WM_MOVERESIZE_CANCEL

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Sees the requests that clients send to the window manager through the root window, and asks
// the X server where a window is.
class RootListener
{
public:
    RootListener()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        std::free(xcb_request_check(m_c, xcb_change_window_attributes_checked(m_c, m_root, XCB_CW_EVENT_MASK, &mask)));
        m_moveResize = internAtom(m_c, "_NET_WM_MOVERESIZE");
        m_marker = internAtom(m_c, "DORV_TEST_MARKER");
        m_requestExtents = internAtom(m_c, "_NET_REQUEST_FRAME_EXTENTS");
        m_frameExtents = internAtom(m_c, "_NET_FRAME_EXTENTS");
        // A window of the listener's own, never shown, that the window manager answers on.
        m_probe = xcb_generate_id(m_c);
        const uint32_t probeMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_probe, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &probeMask);
        xcb_flush(m_c);
    }
    ~RootListener() { xcb_disconnect(m_c); }

    bool ok() const { return m_c && !xcb_connection_has_error(m_c) && m_moveResize != XCB_ATOM_NONE; }

    // The move or resize requests for `window` that the application sent before now. The
    // application's own connection sends a marker after them; the server keeps the order.
    int moveRequestsFor(uint32_t window)
    {
        m_watched = window;
        const int before = m_requests;
        xcb_connection_t* app = QX11Info::connection();
        xcb_client_message_event_t marker{};
        marker.response_type = XCB_CLIENT_MESSAGE;
        marker.format = 32;
        marker.window = m_root;
        marker.type = m_marker;
        xcb_send_event(app, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, reinterpret_cast<const char*>(&marker));
        xcb_flush(app);
        m_markerSeen = false;
        while (!m_markerSeen) {
            xcb_generic_event_t* event = xcb_wait_for_event(m_c);
            if (!event)
                return -1;
            take(event);
        }
        return m_requests - before;
    }

    // The move or resize requests for the watched window seen so far, and the requests to end one.
    int moveRequestsSeen() const { return m_requests; }
    int cancelsSeen() const { return m_cancels; }

    // Returns once the window manager has dealt with everything the X server gave it before
    // now (the pointer's moves and presses among it): it answers a request for frame extents
    // on the listener's own window, in turn with the rest.
    bool windowManagerCaughtUp()
    {
        xcb_delete_property(m_c, m_probe, m_frameExtents);
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        drain();
        m_extentsSet = false;
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = m_probe;
        request.type = m_requestExtents;
        xcb_send_event(m_c, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&request));
        xcb_flush(m_c);
        return dorvtest::waitUntil([&] {
            drain();
            return m_extentsSet;
        });
    }

    // The top left corner of the window's content on the screen, as the X server has it.
    QPoint windowOrigin(uint32_t window)
    {
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
            xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, window, m_root, 0, 0), nullptr),
            &std::free);
        return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    }

    // Ends a move that the window manager began, as Escape would.
    void cancelMove(uint32_t window)
    {
        xcb_client_message_event_t cancel{};
        cancel.response_type = XCB_CLIENT_MESSAGE;
        cancel.format = 32;
        cancel.window = window;
        cancel.type = m_moveResize;
        cancel.data.data32[2] = kMoveResizeCancel;
        xcb_send_event(m_c, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&cancel));
        // Taken by the server before this connection may close (a busy server drops what it
        // has not read from a connection that is gone).
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

private:
    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c))
            take(event);
    }

    void take(xcb_generic_event_t* event)
    {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->type == m_marker) {
                m_markerSeen = true;
            } else if (message->type == m_moveResize && message->window == m_watched) {
                if (message->data.data32[2] == kMoveResizeCancel)
                    ++m_cancels;
                else
                    ++m_requests;
            }
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->window == m_probe && notify->atom == m_frameExtents
                && notify->state == XCB_PROPERTY_NEW_VALUE)
                m_extentsSet = true;
        }
        std::free(event);
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_probe = 0;
    xcb_atom_t m_moveResize = XCB_ATOM_NONE;
    xcb_atom_t m_marker = XCB_ATOM_NONE;
    xcb_atom_t m_requestExtents = XCB_ATOM_NONE;
    xcb_atom_t m_frameExtents = XCB_ATOM_NONE;
    uint32_t m_watched = 0;
    int m_requests = 0;
    int m_cancels = 0;
    bool m_markerSeen = false;
    bool m_extentsSet = false;
};

void moveWithButtonHeld(QWidget* widget, const QPoint& pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// A click on the title bar is no move: the window manager is asked to move the window only
// when the mouse moves with the button held, and not at all once the button is up. Asked at
// the press, it took a click whose release came first as a move, and the window followed the
// mouse until the next click.
TEST(TitleBarScreenTest, OnlyADragAsksTheWindowManagerToMoveTheWindow)
{
    DORV_REQUIRE_SCREEN();
    DORV_REQUIRE_WINDOW_MANAGER();
    RootListener listener;
    ASSERT_TRUE(listener.ok()) << "no second connection to the X server";

    JUXCustomDialog dialog;
    ASSERT_TRUE(showTitledDialog(dialog, QSize(400, 200)));
    JUXCustomTitleBar* bar = dialog.TitleBar();
    ASSERT_NE(bar, nullptr);
    const uint32_t window = uint32_t(dialog.windowHandle()->winId());
    const QPoint spot(bar->width() / 2, bar->height() / 2);
    ASSERT_EQ(bar->childAt(spot), nullptr) << "the spot is on a control of the bar";

    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, spot);
    EXPECT_EQ(listener.moveRequestsFor(window), 0) << "a click asked the window manager to move the window";

    // A press and a twitch below the drag distance are no move either; a drag is.
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, spot);
    moveWithButtonHeld(bar, spot + QPoint(1, 0));
    EXPECT_EQ(listener.moveRequestsFor(window), 0) << "a twitch asked for a move";
    moveWithButtonHeld(bar, spot + QPoint(QApplication::startDragDistance() + 20, 0));
    EXPECT_EQ(listener.moveRequestsFor(window), 1) << "a drag did not ask for a move";
    listener.cancelMove(window);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, spot);

    // A release that reaches the application after it asked for the move came before the
    // window manager took the pointer: the request is withdrawn, or the window manager would
    // move the window with no button held until the next click. Through the window, as the
    // server's events come.
    QWindow* handle = dialog.windowHandle();
    const QPoint inWindow = bar->mapTo(&dialog, spot);
    const QPoint passed = inWindow + QPoint(QApplication::startDragDistance() + 20, 0);
    EXPECT_EQ(listener.moveRequestsFor(window), 0) << "a release asked for a move";
    const int cancels = listener.cancelsSeen();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, inWindow);
    QTest::mouseMove(handle, passed);
    ASSERT_EQ(listener.moveRequestsFor(window), 1) << "a drag did not ask for a move";
    EXPECT_EQ(listener.cancelsSeen(), cancels) << "the move was withdrawn while the button was held";
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, passed);
    listener.moveRequestsFor(window);
    EXPECT_EQ(listener.cancelsSeen(), cancels + 1) << "the move was not withdrawn after the release";
    listener.cancelMove(window);
}

// A top-level window of the kit under the server's own pointer, watched from the root window.
// Points on the screen are the server's pixels (the toolkit's times its device pixel ratio).
class WindowUnderPointer
{
public:
    WindowUnderPointer(QWidget* window, JUXCustomTitleBar* bar) : m_window(window), m_bar(bar), m_log(bar) {}

    // The window shown, in the middle of the screen.
    testing::AssertionResult show(const QSize& size)
    {
        if (!listener.ok())
            return testing::AssertionFailure() << "no second connection to the X server";
        if (!mouse.ok())
            return testing::AssertionFailure() << "the X server has no XTEST extension";
        m_window->resize(size);
        m_window->move(QGuiApplication::primaryScreen()->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
        m_window->show();
        if (!dorvtest::waitUntil([&] { return m_window->windowHandle() && m_window->windowHandle()->isExposed(); }))
            return testing::AssertionFailure() << "the window was not shown";
        m_id = uint32_t(m_window->windowHandle()->winId());
        m_ratio = m_window->devicePixelRatioF();
        if (m_bar->childAt(barSpot()))
            return testing::AssertionFailure() << "the spot is on a control of the bar";
        if (!listener.windowManagerCaughtUp())
            return testing::AssertionFailure() << "the window manager does not answer";
        return testing::AssertionSuccess();
    }

    uint32_t id() const { return m_id; }
    QPoint origin() { return listener.windowOrigin(m_id); }
    // Where a point of a widget of the window is on the screen.
    QPoint onScreen(const QWidget* widget, const QPoint& local)
    {
        return origin() + (QPointF(widget->mapTo(m_window, local)) * m_ratio).toPoint();
    }
    // A spot of the bar with no control on it.
    QPoint barSpot() const { return QPoint(m_bar->width() / 2, m_bar->height() / 2); }
    // Whether the toolkit has the window where the server has it.
    bool toolkitAgrees()
    {
        return ((QPointF(m_window->pos()) * m_ratio).toPoint() - origin()).manhattanLength() <= 1;
    }
    bool applicationSawMouseAt(const QPoint& point)
    {
        return dorvtest::waitUntil([&] { return ((m_log.lastSeen * m_ratio).toPoint() - point).manhattanLength() <= 1; });
    }

    // Presses on the bar's spot, moves the mouse by `firstStep` from there (past the drag distance,
    // in the toolkit's pixels: the move begins), then to `end` from the press, and releases. How far the window went is
    // `moved`; a drag that asks for no move (a maximised window) leaves `requested` false.
    testing::AssertionResult drag(const QPoint& firstStep, const QPoint& end, QPoint* moved, bool* requested)
    {
        const QPoint start = origin();
        const QPoint pressed = onScreen(m_bar, barSpot());
        mouse.moveTo(pressed);
        const int presses = m_log.presses;
        mouse.press();
        if (!dorvtest::waitUntil([&] { return m_log.presses > presses; }))
            return testing::AssertionFailure() << "the bar saw no press";
        const int requests = listener.moveRequestsSeen();
        const QPoint passed = pressed + (QPointF(firstStep) * m_ratio).toPoint();
        mouse.moveTo(passed);
        if (!applicationSawMouseAt(passed))
            return testing::AssertionFailure() << "the application saw no mouse move";
        listener.moveRequestsFor(m_id);
        *requested = listener.moveRequestsSeen() > requests;
        if (!listener.windowManagerCaughtUp())
            return testing::AssertionFailure() << "the window manager does not answer";
        mouse.moveTo(pressed + end);
        if (!listener.windowManagerCaughtUp())
            return testing::AssertionFailure() << "the window manager does not answer";
        mouse.release();
        if (!listener.windowManagerCaughtUp())
            return testing::AssertionFailure() << "the window manager does not answer";
        *moved = origin() - start;
        return testing::AssertionSuccess();
    }

    // A double click on the bar's spot: the four events in one go, so that the server stamps
    // them with the same moment whatever the load.
    testing::AssertionResult doubleClick()
    {
        const int releases = m_log.releases;
        mouse.moveTo(onScreen(m_bar, barSpot()));
        mouse.doubleClick();
        if (!dorvtest::waitUntil([&] { return m_log.releases >= releases + 2; }))
            return testing::AssertionFailure() << "the bar did not see the double click";
        return testing::AssertionSuccess();
    }

    // A click on the bar's spot, then the mouse moving on with no button held: nothing moves.
    testing::AssertionResult clickMovesNothing()
    {
        const QPoint rest = origin();
        const int releases = m_log.releases;
        const QPoint spot = onScreen(m_bar, barSpot());
        mouse.moveTo(spot);
        mouse.press();
        mouse.release();
        if (!dorvtest::waitUntil([&] { return m_log.releases > releases; }))
            return testing::AssertionFailure() << "the bar saw no release";
        const QPoint away = spot + QPoint(60, 45);
        mouse.moveTo(away);
        if (!applicationSawMouseAt(away))
            return testing::AssertionFailure() << "the application saw no mouse move";
        if (const int requests = listener.moveRequestsFor(m_id))
            return testing::AssertionFailure() << "a click asked the window manager to move the window " << requests
                                               << " times";
        if (!listener.windowManagerCaughtUp())
            return testing::AssertionFailure() << "the window manager does not answer";
        if (origin() != rest)
            return testing::AssertionFailure() << "the window followed the mouse after a click";
        return testing::AssertionSuccess();
    }

    RootListener listener;
    ServerMouse mouse;

private:
    QWidget* m_window;
    JUXCustomTitleBar* m_bar;
    MouseLog m_log;
    uint32_t m_id = 0;
    qreal m_ratio = 1;
};

// The first step is where the mouse passes the drag distance (in the toolkit's pixels, as that
// distance), the end where the drag leaves it (in the server's); both from the press.
struct Drag
{
    QPoint firstStep;
    QPoint end;
};

// A drag moves the window with the spot the user pressed staying under the pointer, however far
// the mouse went before the move began (the drag distance), and the window stays where the drag
// left it. After each drag the widgets under the mouse answer it again, and a click and a mouse
// moving on without a button move nothing.
TEST(TitleBarScreenTest, ADraggedWindowKeepsThePressedSpotUnderThePointer)
{
    DORV_REQUIRE_SCREEN();
    DORV_REQUIRE_WINDOW_MANAGER();
    JUXCustomDialog dialog;
    dialog.SetTitleText(QStringLiteral("Title bar"));
    WindowUnderPointer screen(&dialog, dialog.TitleBar());
    ASSERT_TRUE(screen.show(QSize(300, 150)));

    const int far = QApplication::startDragDistance();
    const Drag drags[] = {
        {QPoint(far + 6, 0), QPoint(170, 90)},
        {QPoint(0, -(far + 3)), QPoint(-260, -150)},
        {QPoint(-(far + 1), far + 1), QPoint(-40, 210)},
    };
    for (const Drag& drag : drags) {
        SCOPED_TRACE(testing::Message() << "drag by " << drag.end.x() << "," << drag.end.y() << " at a device pixel ratio of "
                                        << dialog.devicePixelRatioF());
        QPoint moved;
        bool requested = false;
        ASSERT_TRUE(screen.drag(drag.firstStep, drag.end, &moved, &requested));
        EXPECT_TRUE(requested) << "a drag did not ask the window manager to move the window";
        EXPECT_LE((moved - drag.end).manhattanLength(), 1)
            << "the window moved by " << moved.x() << "," << moved.y() << ": the pressed spot slipped from the pointer";
        EXPECT_TRUE(dorvtest::waitUntil([&] { return screen.toolkitAgrees(); })) << "the dialog does not know where it is";

        // The release went to the window manager, yet the dialog knows the button is up once
        // the mouse moves on: the close button lights up under it.
        JUXCustomTitleButton* close = dialog.GetCloseBtn();
        const auto corner = [&] {
            const QImage shown = dorvtest::grabWidgetArea(close);
            return shown.isNull() ? QRgb(0) : shown.pixel(2, 2);
        };
        const QRgb unlit = corner();
        const QPoint onClose = screen.onScreen(close, close->rect().center());
        screen.mouse.moveTo(onClose + QPoint(1, 0));
        screen.mouse.moveTo(onClose);
        EXPECT_TRUE(dorvtest::waitUntil([&] { return corner() != unlit; }))
            << "no hover on the close button after a drag: the dialog believes the button still held";

        EXPECT_TRUE(screen.clickMovesNothing());
    }
}

// A maximised window stays put under a drag of its bar; a double click restores it, and a drag
// then keeps the pressed spot under the pointer.
TEST(TitleBarScreenTest, AMaximisedWindowStaysAndARestoredOneFollowsTheDrag)
{
    DORV_REQUIRE_SCREEN();
    DORV_REQUIRE_WINDOW_MANAGER();
    JUXCustomMainWindow window;
    window.SetTitleText(QStringLiteral("Title bar"));
    window.setCanShowMax(true);
    WindowUnderPointer screen(&window, window.TitleBar());
    ASSERT_TRUE(screen.show(QSize(360, 220)));
    const QSize normal = window.size();
    const QRect available = window.screen()->availableGeometry();

    ASSERT_TRUE(screen.doubleClick());
    ASSERT_TRUE(dorvtest::waitUntil([&] { return window.isMaximized() && window.frameGeometry() == available; }))
        << "a double click on the bar did not maximise the window";
    const int far = QApplication::startDragDistance();
    QPoint moved;
    bool requested = false;
    ASSERT_TRUE(screen.drag(QPoint(far + 5, 0), QPoint(120, 80), &moved, &requested));
    EXPECT_FALSE(requested) << "a maximised window was handed to the window manager to move";
    EXPECT_EQ(moved, QPoint(0, 0)) << "a maximised window moved";
    EXPECT_TRUE(window.isMaximized());

    ASSERT_TRUE(screen.doubleClick());
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !window.isMaximized() && window.size() == normal; }))
        << "a second double click did not restore the window";
    ASSERT_TRUE(screen.drag(QPoint(0, far + 4), QPoint(-150, 110), &moved, &requested));
    EXPECT_TRUE(requested) << "a drag did not ask the window manager to move the window";
    EXPECT_LE((moved - QPoint(-150, 110)).manhattanLength(), 1)
        << "the window moved by " << moved.x() << "," << moved.y() << ": the pressed spot slipped from the pointer";
    EXPECT_TRUE(screen.clickMovesNothing());
}

}  // namespace
