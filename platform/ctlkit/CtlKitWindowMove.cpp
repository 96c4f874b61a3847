#include "CtlKitWindowMove.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#if defined(DORV_CTLKIT_XCB)
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

#if defined(DORV_CTLKIT_XCB)
namespace CtlKitWindowMove {
namespace {

// The window manager's verbs for _NET_WM_MOVERESIZE (EWMH).
const uint32_t kMoveResizeMove = 8;
const uint32_t kMoveResizeCancel = 11;
const uint32_t kLeftButton = 1;
const uint32_t kSourceApplication = 1;
// The server stamps every event of its own with its clock, never with CurrentTime.
const xcb_timestamp_t kOwnReleaseTime = XCB_CURRENT_TIME;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t* appConnection(const QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->windowHandle()
        || !window->testAttribute(Qt::WA_WState_Created))
        return nullptr;
    return QX11Info::connection();
}

xcb_atom_t moveResizeAtom(xcb_connection_t* c)
{
    const char name[] = "_NET_WM_MOVERESIZE";
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether the running window manager says it moves windows for clients.
bool windowManagerMoves(xcb_connection_t* c, xcb_window_t root, xcb_atom_t moveResize)
{
    const char name[] = "_NET_SUPPORTED";
    Reply<xcb_intern_atom_reply_t> supported(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    if (!supported || supported->atom == XCB_ATOM_NONE)
        return false;
    Reply<xcb_get_property_reply_t> list(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported->atom, XCB_ATOM_ATOM, 0, 4096), nullptr),
        &std::free);
    if (!list || list->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(list.get()));
    const int count = xcb_get_property_value_length(list.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i)
        if (atoms[i] == moveResize)
            return true;
    return false;
}

void sendMoveResize(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t moveResize,
                    const QPoint& grab, uint32_t verb)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = moveResize;
    message.data.data32[0] = uint32_t(grab.x());
    message.data.data32[1] = uint32_t(grab.y());
    message.data.data32[2] = verb;
    message.data.data32[3] = kLeftButton;
    message.data.data32[4] = kSourceApplication;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

// A release of the left button where the pointer is, sent to the window itself: it reaches
// only the application, as the server's own would have, and the toolkit's idea of the buttons,
// its mouse grab and the widgets all learn it.
void deliverRelease(xcb_connection_t* c, xcb_window_t window)
{
    Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, xcb_query_pointer(c, window), nullptr),
                                             &std::free);
    if (!pointer)
        return;
    xcb_button_release_event_t release{};
    release.response_type = XCB_BUTTON_RELEASE;
    release.detail = XCB_BUTTON_INDEX_1;
    release.time = kOwnReleaseTime;
    release.root = pointer->root;
    release.event = window;
    release.child = XCB_NONE;
    release.root_x = pointer->root_x;
    release.root_y = pointer->root_y;
    release.event_x = pointer->win_x;
    release.event_y = pointer->win_y;
    release.state = uint16_t(pointer->mask | XCB_BUTTON_MASK_1);
    release.same_screen = 1;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&release));
    xcb_flush(c);
}

}  // namespace
}  // namespace CtlKitWindowMove
#endif

namespace CtlKitWindowMove {

bool start(QWidget* window, const QPointF& pressedInWindow)
{
#if defined(DORV_CTLKIT_XCB)
    xcb_connection_t* c = appConnection(window);
    if (!c)
        return false;
    const xcb_window_t root = xcb_window_t(QX11Info::appRootWindow());
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_atom_t moveResize = moveResizeAtom(c);
    if (moveResize == XCB_ATOM_NONE || !windowManagerMoves(c, root, moveResize))
        return false;
    // The window has not moved since the press, so the press is where it lies on the screen
    // now, in the server's pixels. The window manager moves the window by the pointer's way
    // from this point (or keeps this point's offset in the window): the spot stays under it.
    Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr), &std::free);
    if (!origin)
        return false;
    const qreal ratio = window->windowHandle()->devicePixelRatio();
    const QPoint grab = QPoint(origin->dst_x, origin->dst_y) + (pressedInWindow * ratio).toPoint();
    // The press gave the application the pointer; the window manager cannot take it while it
    // is held.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    sendMoveResize(c, root, id, moveResize, grab, kMoveResizeMove);
    deliverRelease(c, id);
    return true;
#else
    Q_UNUSED(window);
    Q_UNUSED(pressedInWindow);
    return false;
#endif
}

void cancel(QWidget* window)
{
#if defined(DORV_CTLKIT_XCB)
    xcb_connection_t* c = appConnection(window);
    if (!c)
        return;
    const xcb_atom_t moveResize = moveResizeAtom(c);
    if (moveResize != XCB_ATOM_NONE)
        sendMoveResize(c, xcb_window_t(QX11Info::appRootWindow()), xcb_window_t(window->winId()), moveResize,
                       QPoint(), kMoveResizeCancel);
#else
    Q_UNUSED(window);
#endif
}

bool isUsersRelease(const QMouseEvent* event)
{
#if defined(DORV_CTLKIT_XCB)
    return event->timestamp() != kOwnReleaseTime;
#else
    Q_UNUSED(event);
    return true;
#endif
}

}  // namespace CtlKitWindowMove
