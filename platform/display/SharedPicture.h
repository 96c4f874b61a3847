// Pictures in memory shared with the X server (MIT-SHM). A display thread draws into one as into
// any QImage; the GUI thread then has the server copy it into the window (one ShmPutImage), so
// the picture's pixels are never copied in this process. Everything here falls back quietly:
// without the xcb platform, the extension or a window of the root's depth the callers use the
// toolkit's backing store as before.
//
// The requests go over the toolkit's own connection, so they keep their order with its drawing
// and its reading of the screen. A picture freed after the application is gone only gives its
// memory back.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QSize>

#include <cstddef>
#include <cstdint>

namespace dorvdisplay {
namespace sharedpicture {

// Whether pictures can be shared with the server (decided by the first call, which must be made
// on the GUI thread; false off the xcb platform, or with DORV_DISPLAY_NO_SHM set). Any thread after.
bool available();

// Any thread: a Format_RGB32 picture of `pixels` in shared memory, or a null image when none can
// be had. Its memory is given back to the system when the last copy of the image is gone.
QImage allocate(const QSize& pixels);

// Any thread: whether `picture` lives in shared memory.
bool isShared(const QImage& picture);

// GUI thread: has the server copy `picture`, whose top-left corner lies at `at` in native window
// `window`, into that window within `clip` (window coordinates). False, with nothing sent, when
// the picture is not shared or the window cannot take it (then the caller draws it itself).
bool put(const QImage& picture, std::uint32_t window, const QPoint& at, const QRegion& clip);

// GUI thread: forgets what was learnt of native window `window` (it goes away, or its pictures
// go elsewhere). The next put into a window of that id asks the server again.
void forgetWindow(std::uint32_t window);

// How many windows the module keeps an answer about. For tests of the display path.
std::size_t knownWindows();

// How many pictures the server was asked to copy from shared memory so far. For tests and
// measurements of the display path.
std::uint64_t puts();

// How many pictures were made in shared memory so far. For tests and measurements of the
// display path (a picture made afresh faults in every page of it).
std::uint64_t allocations();

// GUI thread: returns once the server has read every picture put before, so a picture may be
// drawn into again. Cheap when the server is done already.
void waitForPuts();

}  // namespace sharedpicture
}  // namespace dorvdisplay
