/*
 * Finds where a window lies on the screen and places other windows by it. With X support built in
 * and in use, the position queries wait for the server's reply; otherwise they take the toolkit's
 * geometry. centredOver() joins the rest: it takes the host's frame, picks the screen under its
 * centre and moves the new box into that screen's available area. An empty frame means no known
 * place, and the middle of the screen is used.
 */
#include "CtlKitPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#if defined(DORV_CTLKIT_XCB)
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace CtlKitPlace {
namespace {

#if defined(DORV_CTLKIT_XCB)
// xcb hands out replies allocated with malloc(), which the receiver must release with free().
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A window manager's frame is a child of the root window; nothing nests deeper than a few levels.
const int kMostFrameLevels = 16;

// The application's connection, for a top-level window that has its native window.
xcb_connection_t* connectionFor(const QWidget* window)
{
    // internalWinId() only reads the id, where winId() would create the native window as a side
    // effect.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->testAttribute(Qt::WA_WState_Created) ||
        !window->internalWinId())
        return nullptr;
    return QX11Info::connection();
}
#endif

}  // namespace

QPoint contentsPosition(const QWidget* window)
{
#if defined(DORV_CTLKIT_XCB)
    if (xcb_connection_t* c = connectionFor(window)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        Reply<xcb_translate_coordinates_reply_t> reply(
            xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, xcb_window_t(window->internalWinId()), screen->root, 0, 0), nullptr),
            &std::free);
        if (reply)
            return QPoint(reply->dst_x, reply->dst_y);
    }
#endif
    return window->mapToGlobal(QPoint(0, 0));
}

QRect frameOnScreen(const QWidget* window)
{
    if (!window || !window->isVisible())
        return QRect();
#if defined(DORV_CTLKIT_XCB)
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        xcb_connection_t* c = connectionFor(window);
        // Unlike contentsPosition(), this does not fall back on the toolkit's geometry: empty
        // tells the caller that the place is not known.
        if (!c)
            return QRect();
        xcb_window_t top = xcb_window_t(window->internalWinId());
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, top), nullptr), &std::free);
        // A window the window manager has not mapped yet is not where it asked to be, not yet.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return QRect();
        // Climbs until the parent is the root: for a window inside two nested frames, top ends at
        // the outer one, and an unframed window stays itself.
        for (int level = 0; level < kMostFrameLevels; ++level) {
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr), &std::free);
            if (!tree)
                return QRect();
            if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
                break;
            top = tree->parent;
        }
        Reply<xcb_get_geometry_reply_t> frame(xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr),
                                              &std::free);
        if (!frame)
            return QRect();
        // The frame's position is its outer corner on the root; its border lies around its size.
        return QRect(frame->x, frame->y, frame->width + 2 * frame->border_width,
                     frame->height + 2 * frame->border_width);
    }
#endif
    return window->frameGeometry();
}

QRect keptWithin(QRect box, const QRect& room)
{
    if (room.isEmpty())
        return box;
    // Left and top come last, so the top-left corner wins when the box is too large: 150 wide at x
    // 20 in a room from 0 to 99 goes to -50, then back to 0.
    box.moveRight(std::min(box.right(), room.right()));
    box.moveBottom(std::min(box.bottom(), room.bottom()));
    box.moveLeft(std::max(box.left(), room.left()));
    box.moveTop(std::max(box.top(), room.top()));
    return box;
}

QRect centredOver(const QWidget* host, const QSize& size)
{
    QRect over = frameOnScreen(host);
    // screenAt() gives null when the centre lies on no screen; the host's own screen then stands
    // in.
    QScreen* screen = over.isEmpty() ? nullptr : QGuiApplication::screenAt(over.center());
    if (!screen)
        screen = host ? host->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    if (over.isEmpty())
        over = room;
    QRect box(QPoint(0, 0), size);
    box.moveCenter(over.center());
    return keptWithin(box, room);
}

}  // namespace CtlKitPlace
