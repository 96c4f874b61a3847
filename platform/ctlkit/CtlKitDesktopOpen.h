// Opening a file, a folder or a web address in the program the desktop chooses for it, with the
// answer of whether one took it. The toolkit's own opener reports success as soon as xdg-open
// has started, so "no program opens this" would never reach the user; here xdg-open runs as a
// child whose exit status is read when it ends, without holding up the caller.
#pragma once

#include "CtlKitExport.h"

#include <QUrl>

#include <functional>

class QObject;

namespace CtlKitDesktopOpen {

// Hands `url` to the desktop. `done` runs once, later, on the calling (GUI) thread with whether
// a program opened it, unless `context` is gone by then: when xdg-open ends, or as "opened"
// once it has run for about 10 s (DORV_DESKTOP_OPEN_WAIT_MS sets the wait), since an opener that
// waits for the browser it started runs as long as that does. The opener runs on: a dialog
// that closes meanwhile does not stop it. Without xdg-open on the path the toolkit's own
// opener decides, and `done` runs before this returns.
CTLKIT_EXPORT void open(const QUrl& url, QObject* context, std::function<void(bool opened)> done);

}  // namespace CtlKitDesktopOpen
