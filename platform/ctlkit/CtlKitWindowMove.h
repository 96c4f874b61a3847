// Moving a top-level window with the mouse through the X window manager, the grab point being the
// spot where the user pressed: the window manager's own move (screen edges, snapping, several
// screens) without the window slipping by the distance the mouse went before the move began.
#pragma once

#include <QPointF>

class QMouseEvent;
class QWidget;

namespace CtlKitWindowMove {

// Asks the window manager to move `window` with the pointer, the left button being held since
// it went down at `pressedInWindow` (the window's own logical coordinates). The window manager
// takes the pointer, and with it the button's release: the application is given a release of
// its own at once (else the toolkit would believe the button held after the move, and the
// widgets under the mouse would get neither hover nor presses of their own). False when the
// platform is not X or its window manager does not move windows for clients.
bool start(QWidget* window, const QPointF& pressedInWindow);

// Whether a release of the button came from the user, not from start().
bool isUsersRelease(const QMouseEvent* event);

// Withdraws the request: the button went up before the window manager took the pointer, which
// it would take for a move without a button, the window following the mouse until the next click.
void cancel(QWidget* window);

}  // namespace CtlKitWindowMove
