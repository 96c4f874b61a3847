// A private X server for the tests that read back what reaches the screen: Xvfb on a display
// number it picks itself (so tests running side by side never share one), ended with the
// object, or with the test process should that die first.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <sys/types.h>

namespace dorvtest {

class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts Xvfb with one screen of the size (24-bit colour), and an X screen more of each of
    // `moreScreens`. False, with error() saying why, when Xvfb is missing or does not come up.
    bool start(int width, int height, const QList<QSize>& moreScreens = {});
    void stop();

    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }  // -1 when not running
    QByteArray display() const { return m_display; }  // ":N"
    QString error() const { return m_error; }
    // True when start() failed only because no Xvfb is installed.
    bool missing() const { return m_missing; }

private:
    pid_t m_pid = -1;
    QByteArray m_display;
    QString m_error;
    bool m_missing = false;
};

}  // namespace dorvtest
