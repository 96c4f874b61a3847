// The kit's title bar under a real window manager: what it asks the window manager for, read
// off the X server by a client of the test's own that listens on the root window.
#include "JUXCustomDialog.h"
#include "JUXCustomTitleBar.h"
#include "ScreenTest.h"
#include "TestEnvironment.h"
#include "WindowManager.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <QX11Info>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Sees the requests that clients send to the window manager through the root window.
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
    }
    ~RootListener() { xcb_disconnect(m_c); }

    bool ok() const { return m_c && !xcb_connection_has_error(m_c) && m_moveResize != XCB_ATOM_NONE; }

    // The move or resize requests for `window` that the application sent before now. The
    // application's own connection sends a marker after them; the server keeps the order.
    int moveRequestsFor(uint32_t window)
    {
        xcb_connection_t* app = QX11Info::connection();
        xcb_client_message_event_t marker{};
        marker.response_type = XCB_CLIENT_MESSAGE;
        marker.format = 32;
        marker.window = m_root;
        marker.type = m_marker;
        xcb_send_event(app, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, reinterpret_cast<const char*>(&marker));
        xcb_flush(app);
        int requests = 0;
        while (xcb_generic_event_t* event = xcb_wait_for_event(m_c)) {
            bool done = false;
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (message->type == m_marker)
                    done = true;
                else if (message->type == m_moveResize && message->window == window)
                    ++requests;
            }
            std::free(event);
            if (done)
                return requests;
        }
        return -1;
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
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_moveResize = XCB_ATOM_NONE;
    xcb_atom_t m_marker = XCB_ATOM_NONE;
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

}  // namespace
