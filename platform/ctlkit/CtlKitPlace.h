// Where a top-level window is on the screen, asked of the X server: until the window manager has
// placed a window and the toolkit has heard of it, the toolkit's geometry of the window is only
// where it asked the window to go. Windows of the kit open over the window they belong to.
#pragma once

#include "CtlKitExport.h"

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace CtlKitPlace {

// The top-left corner of the window's contents on the screen (the toolkit's idea of it where the
// platform is not X or the window has no native window yet).
CTLKIT_EXPORT QPoint contentsPosition(const QWidget* window);

// The window's frame on the screen: the window manager's frame around it, or the window itself
// where it has none. Empty while the window is not on the screen (hidden, or shown but not yet
// placed by the window manager).
QRect frameOnScreen(const QWidget* window);

// `box` moved as little as needed to lie whole within `room` (its top-left corner in `room` when
// it is the larger); unchanged when `room` is empty.
QRect keptWithin(QRect box, const QRect& room);

// A rectangle of `size` over the middle of `host`'s frame on the screen, whole on the screen;
// over the middle of the screen while the host is not on it, or when there is none.
QRect centredOver(const QWidget* host, const QSize& size);

}  // namespace CtlKitPlace
