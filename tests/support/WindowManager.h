// A window manager on the private X server of the screen tests, for what only shows with one:
// windows framed, made full screen, activated and closed by it. Debian's openbox, started by
// the screen test main before the application connects (so the toolkit sees a managed desktop
// from its start) and ended with the object, or with the test process should that die first.
// Also a few questions to the X server itself, to compare with what the toolkit believes.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QVector>

#include <cstdint>
#include <sys/types.h>

namespace dorvtest {

class WindowManager
{
public:
    WindowManager() = default;
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Starts openbox on the display and waits until it manages the screen. False, with error()
    // saying why, when openbox is missing or does not take the screen.
    bool start(const QByteArray& display);
    void stop();

    bool running() const { return m_pid > 0; }
    QString error() const { return m_error; }
    // True when start() failed only because no openbox is installed.
    bool missing() const { return m_missing; }

private:
    pid_t m_pid = -1;
    QString m_error;
    bool m_missing = false;
};

// Set by the screen test main: whether a window manager runs on the tests' display.
bool windowManagerAvailable();
QString windowManagerUnavailableReason();
void setWindowManagerAvailable(bool available, const QString& reason);

// The X server's answers on the tests' display (DISPLAY), through a connection of their own.
// The parent of a window as the server has it (0 when unknown).
std::uint32_t nativeParentOf(std::uint32_t window);
// The root window of the first screen.
std::uint32_t nativeRoot();
// Asks the window manager to close a top-level window, as its close button does; returns once
// the X server has passed the request on (false when it could not be sent).
bool requestWindowClose(std::uint32_t window);
// Asks the window manager to activate a top-level window as the user does by clicking it (it
// focuses and raises it); returns once the X server has passed the request on.
bool requestWindowActivation(std::uint32_t window);
// The window the window manager has active (_NET_ACTIVE_WINDOW; 0 when none or unknown).
std::uint32_t activeWindow();
// The top-level windows the window manager manages, bottom to top (_NET_CLIENT_LIST_STACKING).
QVector<std::uint32_t> stackingOrder();
// Where the window is on the screen as the X server has it (empty when unknown or unmapped).
QRect nativeGeometry(std::uint32_t window);

}  // namespace dorvtest

#define DORV_REQUIRE_WINDOW_MANAGER()                                                                    \
    do {                                                                                                 \
        if (!dorvtest::windowManagerAvailable())                                                         \
            GTEST_SKIP() << "no window manager for this test: "                                          \
                         << dorvtest::windowManagerUnavailableReason().toStdString();                    \
    } while (false)
