#include "WindowManager.h"

#include "TestEnvironment.h"

#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

namespace dorvtest {

namespace {

constexpr int kStartTimeoutMs = 30000;

bool g_available = false;
QString g_reason = QStringLiteral("the test was not started by a screen test main with a window manager");

struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;

    explicit Connection(const char* display)
    {
        int number = 0;
        c = xcb_connect(display, &number);
        if (xcb_connection_has_error(c))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; it.rem && i < number; ++i)
            xcb_screen_next(&it);
        screen = it.rem ? it.data : nullptr;
    }
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
    bool ok() const { return c && !xcb_connection_has_error(c) && screen; }

    xcb_atom_t atom(const char* name) const
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
};

// The window manager has taken the screen once it owns the WM_S0 selection.
bool managed(const QByteArray& display)
{
    Connection x(display.constData());
    if (!x.ok())
        return false;
    const xcb_atom_t selection = x.atom("WM_S0");
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(x.c, xcb_get_selection_owner(x.c, selection), nullptr), &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

// Puts a request about a window to the window manager as the EWMH has it: a client message
// sent to the root window.
void sendToRoot(const Connection& x, xcb_window_t window, xcb_atom_t type, std::uint32_t first = 0,
                std::uint32_t second = 0)
{
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = first;
    message.data.data32[1] = second;
    xcb_send_event(x.c, 0, x.screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

// Openbox takes WM_S0 early in its start and only afterwards looks at the windows already
// there and enters its event loop; a map request that reaches it before then is lost and the
// window stays unmapped for good. It is ready once its event loop answers: asked for the frame
// extents of a window of ours (_NET_REQUEST_FRAME_EXTENTS), it sets _NET_FRAME_EXTENTS on it.
// Asked again on every look, as a request that came during its start may have been dropped too.
class EventLoopProbe
{
public:
    explicit EventLoopProbe(const QByteArray& display) : m_x(display.constData())
    {
        if (!m_x.ok())
            return;
        m_window = xcb_generate_id(m_x.c);
        xcb_create_window(m_x.c, XCB_COPY_FROM_PARENT, m_window, m_x.screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_x.screen->root_visual, 0, nullptr);
        m_request = m_x.atom("_NET_REQUEST_FRAME_EXTENTS");
        m_extents = m_x.atom("_NET_FRAME_EXTENTS");
    }

    bool answered()
    {
        if (!m_x.ok() || m_request == XCB_ATOM_NONE || m_extents == XCB_ATOM_NONE)
            return false;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                m_x.c, xcb_get_property(m_x.c, 0, m_window, m_extents, XCB_ATOM_CARDINAL, 0, 4), nullptr),
            &std::free);
        if (reply && reply->type == XCB_ATOM_CARDINAL)
            return true;
        sendToRoot(m_x, m_window, m_request);
        xcb_flush(m_x.c);
        return false;
    }

private:
    Connection m_x;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_request = XCB_ATOM_NONE;
    xcb_atom_t m_extents = XCB_ATOM_NONE;
};

// A window list the window manager keeps on the root window.
QVector<std::uint32_t> rootWindowList(const char* property)
{
    QVector<std::uint32_t> windows;
    Connection x(nullptr);
    if (!x.ok())
        return windows;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            x.c, xcb_get_property(x.c, 0, x.screen->root, x.atom(property), XCB_ATOM_WINDOW, 0, 4096), nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32)
        return windows;
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_window_t));
    for (int i = 0; i < count; ++i)
        windows.append(ids[i]);
    return windows;
}

// Sends the window manager a request about a top-level window, as a pager or task bar does
// (EWMH), and returns once the X server has passed it on.
bool sendRequest(std::uint32_t window, const char* type, std::uint32_t first, std::uint32_t second)
{
    Connection x(nullptr);
    if (!x.ok() || window == 0)
        return false;
    sendToRoot(x, window, x.atom(type), first, second);
    // The server drops what it has not yet read from a connection that has closed, and a busy
    // server often finds the message and the close at once: the message would never reach the
    // window manager. The answer to a request sent after it shows the server has taken it.
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> taken(
        xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr), &std::free);
    return taken != nullptr;
}

// Where a request says it comes from: a pager or task bar, i.e. the user.
constexpr std::uint32_t kSourceUser = 2;

}  // namespace

WindowManager::~WindowManager()
{
    stop();
}

bool WindowManager::start(const QByteArray& display)
{
    stop();
    m_error.clear();
    m_missing = false;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (program.isEmpty()) {
        m_missing = true;
        m_error = QStringLiteral("openbox is not installed (Debian package openbox)");
        return false;
    }
    const QByteArray path = program.toLocal8Bit();
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        m_error = QStringLiteral("fork: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        setenv("DISPLAY", display.constData(), 1);
        execl(path.constData(), "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    m_pid = pid;
    EventLoopProbe probe(display);
    const bool up = waitUntil(
        [&] {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return true;  // ended: reported below
            }
            return managed(display) && probe.answered();
        },
        kStartTimeoutMs);
    if (!up || m_pid <= 0) {
        m_error = QStringLiteral("openbox did not take the screen");
        stop();
        return false;
    }
    return true;
}

void WindowManager::stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

bool windowManagerAvailable()
{
    return g_available;
}

QString windowManagerUnavailableReason()
{
    return g_reason;
}

void setWindowManagerAvailable(bool available, const QString& reason)
{
    g_available = available;
    g_reason = reason;
}

std::uint32_t nativeParentOf(std::uint32_t window)
{
    Connection x(nullptr);
    if (!x.ok() || window == 0)
        return 0;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(x.c, xcb_query_tree(x.c, window), nullptr), &std::free);
    return tree ? tree->parent : 0;
}

std::uint32_t nativeRoot()
{
    Connection x(nullptr);
    return x.ok() ? x.screen->root : 0;
}

bool requestWindowClose(std::uint32_t window)
{
    return sendRequest(window, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, kSourceUser);
}

bool requestWindowActivation(std::uint32_t window)
{
    return sendRequest(window, "_NET_ACTIVE_WINDOW", kSourceUser, XCB_CURRENT_TIME);
}

std::uint32_t activeWindow()
{
    return rootWindowList("_NET_ACTIVE_WINDOW").value(0, 0);
}

QVector<std::uint32_t> stackingOrder()
{
    return rootWindowList("_NET_CLIENT_LIST_STACKING");
}

QRect nativeGeometry(std::uint32_t window)
{
    Connection x(nullptr);
    if (!x.ok() || window == 0)
        return QRect();
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, window), nullptr), &std::free);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return QRect();
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, window), nullptr), &std::free);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
        xcb_translate_coordinates_reply(x.c, xcb_translate_coordinates(x.c, window, x.screen->root, 0, 0), nullptr),
        &std::free);
    if (!geometry || !origin)
        return QRect();
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

}  // namespace dorvtest
