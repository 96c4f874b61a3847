// The window side of the display libraries. Any QWidget becomes a display window: a small
// painter installed on it (an event filter, owned by the widget) puts the newest picture a
// display thread handed over on screen and tells those threads the widget's size. Display
// threads only ever hold a DisplayTarget; the widget itself is touched on the GUI thread alone,
// so a widget deleted while a thread draws for it is simply dropped.
//
// The painter puts a picture on screen at once, the way a native display library draws into its
// window: it does not wait for a paint event, so a view may switch the toolkit's repaints of the
// window off while video runs (the toolkit then never paints its own background over the video)
// and the frames still reach the screen. A picture the display thread drew in memory shared with
// the X server (SharedPicture.h) at the window's size is copied into the window by the server
// alone; any other is drawn into the window's part of the top-level backing store, which is
// flushed. The picture is put back when the window is exposed or resized, and whenever the
// toolkit does paint the window.
#pragma once

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace dorvdisplay {

class DisplayWindowPainter;

// Hand-over point between the display threads and one window.
// Screen refresh period assumed when the screen does not tell (60 Hz).
constexpr int kDefaultRefreshMs = 17;

class DisplayTarget : public std::enable_shared_from_this<DisplayTarget>
{
public:
    struct Geometry {
        QSize pixels;  // device pixels
        qreal ratio = 1.0;
        bool alive = false;
    };

    Geometry geometry() const;

    // Hands a finished picture to the window. With a vertical-sync period n > 0 it first waits
    // (at most n screen refreshes) until the previous picture was shown. `owner` says who drew
    // the picture. False when the window is gone. A picture handed over before and never taken
    // by the window is kept to be drawn into again (takeRecycled).
    bool handOver(QImage picture, unsigned int syncPeriod, std::uint64_t owner);

    // A picture the window no longer holds, to be drawn into next; a null image when there is
    // none: the newest of those it showed before the one it shows now (once the X server is done
    // reading it) and of those handed over but never shown. Taken just before a picture is
    // drawn, it lets two pictures take turns while the window keeps up: the one on screen and
    // the one drawn; a display thread running ahead of the window finds a third. They belong to
    // the window, so a port or handle made anew for it draws into them too.
    QImage takeRecycled();

    // Who drew the picture the window has now (0 when none).
    std::uint64_t owner() const;

private:
    friend class DisplayWindowPainter;

    void postPresent();  // asks the GUI thread to put the pending picture on screen
    // Under m_lock: keeps `picture` for takeRecycled; the oldest kept goes into `dropped`.
    void recycle(QImage& picture, QImage& dropped);

    mutable std::mutex m_lock;  // guards every field below
    std::condition_variable m_shown;  // signalled when the window takes a pending picture
    QSize m_pixels;
    qreal m_ratio = 1.0;
    int m_refreshMs = kDefaultRefreshMs;
    bool m_alive = true;
    QImage m_pending;  // handed over, not yet painted
    QImage m_current;  // on screen; put back on expose, resize and paint events
    // Pictures the window no longer holds, handed back to the display threads: the newest last.
    // Two at most (with the one on screen, all there are while a single thread draws).
    QImage m_recycled[2];
    bool m_presentPosted = false;
    std::uint64_t m_owner = 0;

    QPointer<DisplayWindowPainter> m_painter;  // GUI thread only
};

// Finds the display target of a native window id. From the GUI thread an unknown window is
// attached at once; from another thread its attachment is queued to the GUI thread and
// `status` becomes StatusWindowPending (StatusNoWindow for ids no widget has, StatusNoGui
// without an application).
std::shared_ptr<DisplayTarget> findDisplayTarget(std::uintptr_t window, int* status);

// GUI thread: makes `widget` a display window (again harmless) and returns its target. A view
// that attaches its video window when it creates it spares display threads the first
// StatusWindowPending.
std::shared_ptr<DisplayTarget> attachDisplayWindow(QWidget* widget);

// GUI thread: how many pictures the display window has put on screen (0 for a widget that is
// no display window). For measurements of the display path.
std::uint64_t presentedPictures(const QWidget* widget);

}  // namespace dorvdisplay
