// The kit's title bar under a real window manager: what it asks the window manager for, read
// off the X server by a client of the test's own that listens on the root window.
#include "JUXCustomDialog.h"
#include "JUXCustomTitleBar.h"
#include "ScreenTest.h"
#include "TestEnvironment.h"
#include "WindowManager.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <QX11Info>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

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

    // Waits until the application has asked to move `window` `count` times in all since the
    // listener began to watch it; the application runs meanwhile.
    bool waitForMoveRequests(uint32_t window, int count)
    {
        m_watched = window;
        return dorvtest::waitUntil([&] {
            drain();
            return m_requests >= count;
        });
    }
    int moveRequestsSeen() const { return m_requests; }
    // Where the last move request said the pointer grabbed the window.
    QPoint lastGrabPoint() const { return m_lastGrab; }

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
        cancel.data.data32[2] = 11;  // _NET_WM_MOVERESIZE_CANCEL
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
                ++m_requests;
                m_lastGrab = QPoint(int32_t(message->data.data32[0]), int32_t(message->data.data32[1]));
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
    QPoint m_lastGrab;
    bool m_markerSeen = false;
    bool m_extentsSet = false;
};

// The X server's own pointer, moved and pressed as a user's mouse is: the XTEST extension's
// FakeInput request, sent through libxcb's interface for extensions. Each call returns once the
// server has taken the input and handed its events out.
class ServerMouse
{
public:
    ServerMouse()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const char name[] = "XTEST";
        std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
            xcb_query_extension_reply(m_c, xcb_query_extension(m_c, uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        if (reply && reply->present)
            m_opcode = reply->major_opcode;
    }
    ~ServerMouse() { xcb_disconnect(m_c); }

    bool ok() const { return m_c && !xcb_connection_has_error(m_c) && m_opcode != 0; }

    void moveTo(const QPoint& pos)
    {
        fake(XCB_MOTION_NOTIFY, 0, pos);
        m_pos = pos;
    }
    void press() { fake(XCB_BUTTON_PRESS, 1, m_pos); }
    void release() { fake(XCB_BUTTON_RELEASE, 1, m_pos); }

private:
    struct FakeInput
    {
        uint8_t major;
        uint8_t minor;
        uint16_t length;
        uint8_t type;
        uint8_t detail;
        uint8_t pad0[2];
        uint32_t time;
        uint32_t root;
        uint8_t pad1[8];
        int16_t x;
        int16_t y;
        uint8_t pad2[7];
        uint8_t device;
    };
    static_assert(sizeof(FakeInput) == 36, "FakeInput is nine words on the wire");
    static_assert(offsetof(FakeInput, root) == 12 && offsetof(FakeInput, x) == 24, "FakeInput's fields");

    void fake(uint8_t type, uint8_t detail, const QPoint& pos)
    {
        const uint8_t kFakeInput = 2;
        FakeInput request{};
        request.minor = kFakeInput;
        request.type = type;
        request.detail = detail;
        request.root = m_root;
        request.x = int16_t(pos.x());
        request.y = int16_t(pos.y());
        // libxcb puts the opcode in the first byte and the length in the second word; the two
        // parts before the request are its own.
        const xcb_protocol_request_t protocol{1, nullptr, m_opcode, 1};
        iovec parts[3] = {};
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof(request);
        xcb_send_request(m_c, 0, parts + 2, &protocol);
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_opcode = 0;
    QPoint m_pos;
};

// Counts the presses and releases a widget gets, and where the application saw the mouse last.
class MouseLog : public QObject
{
public:
    explicit MouseLog(QWidget* widget) : m_widget(widget) { qApp->installEventFilter(this); }
    ~MouseLog() override { qApp->removeEventFilter(this); }

    int presses = 0;
    int releases = 0;
    QPoint lastSeen{-1, -1};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
            return false;
        // Each mouse event reaches the window first, then the widget under the mouse.
        if (!watched->isWidgetType())
            return false;
        lastSeen = static_cast<QMouseEvent*>(event)->globalPos();
        if (watched == m_widget && type == QEvent::MouseButtonPress)
            ++presses;
        if (watched == m_widget && type == QEvent::MouseButtonRelease)
            ++releases;
        return false;
    }

private:
    QWidget* m_widget;
};

void moveWithButtonHeld(QWidget* widget, const QPoint& pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// A click on the title bar is no move: the window manager is asked to move the window only
// when the mouse moves with the button held. Asked at the press, it took a click whose release
// came first as a move, and the window followed the mouse until the next click.
TEST(TitleBarScreenTest, OnlyADragAsksTheWindowManagerToMoveTheWindow)
{
    DORV_REQUIRE_SCREEN();
    DORV_REQUIRE_WINDOW_MANAGER();
    RootListener listener;
    ASSERT_TRUE(listener.ok()) << "no second connection to the X server";

    JUXCustomDialog dialog;
    dialog.SetTitleText(QStringLiteral("Title bar"));
    dialog.resize(400, 200);
    dialog.show();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); }));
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
}

// A drag moves the window with the spot the user pressed staying under the pointer, however far
// the mouse went before the move began (the drag distance), and the window stays where the drag
// left it. A click and a mouse moving on without a button after each drag move nothing.
TEST(TitleBarScreenTest, ADraggedWindowKeepsThePressedSpotUnderThePointer)
{
    DORV_REQUIRE_SCREEN();
    DORV_REQUIRE_WINDOW_MANAGER();
    RootListener listener;
    ASSERT_TRUE(listener.ok()) << "no second connection to the X server";
    ServerMouse mouse;
    ASSERT_TRUE(mouse.ok()) << "the X server has no XTEST extension";

    JUXCustomDialog dialog;
    dialog.SetTitleText(QStringLiteral("Title bar"));
    dialog.resize(400, 200);
    dialog.move(520, 380);
    dialog.show();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); }));
    JUXCustomTitleBar* bar = dialog.TitleBar();
    const uint32_t window = uint32_t(dialog.windowHandle()->winId());
    const QPoint spot(bar->width() / 2, bar->height() / 2);
    ASSERT_EQ(bar->childAt(spot), nullptr) << "the spot is on a control of the bar";
    const QPoint spotInWindow = bar->mapTo(&dialog, spot);
    MouseLog log(bar);
    ASSERT_TRUE(listener.windowManagerCaughtUp()) << "the window manager does not answer";

    // The first step is where the mouse passes the drag distance; the end is where the drag
    // leaves the mouse. Both from the press.
    const int far = QApplication::startDragDistance();
    struct Drag
    {
        QPoint firstStep;
        QPoint end;
    };
    const Drag drags[] = {
        {QPoint(far + 6, 0), QPoint(170, 90)},
        {QPoint(0, -(far + 3)), QPoint(-260, -150)},
        {QPoint(-(far + 1), far + 1), QPoint(-40, 210)},
    };
    for (const Drag& drag : drags) {
        SCOPED_TRACE(testing::Message() << "drag by " << drag.end.x() << "," << drag.end.y());
        const QPoint start = listener.windowOrigin(window);
        const QPoint pressed = start + spotInWindow;
        mouse.moveTo(pressed);
        const int presses = log.presses;
        mouse.press();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return log.presses > presses; })) << "the bar saw no press";
        const int requests = listener.moveRequestsSeen();
        mouse.moveTo(pressed + drag.firstStep);
        ASSERT_TRUE(listener.waitForMoveRequests(window, requests + 1))
            << "a drag did not ask the window manager to move the window";
        ASSERT_TRUE(listener.windowManagerCaughtUp());
        mouse.moveTo(pressed + drag.end);
        ASSERT_TRUE(listener.windowManagerCaughtUp());
        mouse.release();
        ASSERT_TRUE(listener.windowManagerCaughtUp());
        const QPoint moved = listener.windowOrigin(window) - start;
        EXPECT_LE((moved - drag.end).manhattanLength(), 1)
            << "the window moved by " << moved.x() << "," << moved.y() << ": the pressed spot slipped from the pointer";
        EXPECT_TRUE(dorvtest::waitUntil([&] { return dialog.pos() == listener.windowOrigin(window); }))
            << "the dialog does not know where it is";

        // The release went to the window manager, yet the dialog knows the button is up once
        // the mouse moves on: the close button lights up under it.
        JUXCustomTitleButton* close = dialog.GetCloseBtn();
        const QPoint onClose = listener.windowOrigin(window) + close->mapTo(&dialog, close->rect().center());
        mouse.moveTo(onClose + QPoint(1, 0));
        mouse.moveTo(onClose);
        EXPECT_TRUE(dorvtest::waitUntil([&] {
            const QImage shown = dorvtest::grabWidgetArea(close);
            return !shown.isNull() && QColor(shown.pixel(2, 2)) == QColor(0xE8, 0x4A, 0x4F);
        })) << "no hover on the close button after a drag: the dialog believes the button still held";

        // A click where the drag ended, then the mouse moving on with no button held.
        const QPoint rest = listener.windowOrigin(window);
        const int releases = log.releases;
        mouse.moveTo(rest + spotInWindow);
        mouse.press();
        mouse.release();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return log.releases > releases; })) << "the bar saw no release";
        const QPoint away = rest + spotInWindow + QPoint(60, 45);
        mouse.moveTo(away);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return log.lastSeen == away; })) << "the dialog saw no mouse move";
        EXPECT_EQ(listener.moveRequestsFor(window), 0) << "a click asked the window manager to move the window";
        ASSERT_TRUE(listener.windowManagerCaughtUp());
        EXPECT_EQ(listener.windowOrigin(window), rest) << "the window followed the mouse after a click";
    }
}

}  // namespace
