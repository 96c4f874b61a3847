#include "SharedPicture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QX11Info>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace dorvdisplay {
namespace sharedpicture {

namespace {

// One piece of memory shared with the server; owned by the images made over it.
struct Segment {
    xcb_shm_seg_t seg = 0;
    void* address = nullptr;
    size_t bytes = 0;
};

// The toolkit's connection (requests on it keep their order with the toolkit's own drawing) and
// what the module knows of the server. Never destroyed (see the header).
struct Server {
    std::mutex lock;  // guards segments and windows
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    std::uint8_t depth = 0;
    xcb_gcontext_t gc = 0;
    std::unordered_map<const void*, xcb_shm_seg_t> segments;  // by picture address
    // Whether a window takes shared pictures; its painter forgets it when the window goes.
    std::unordered_map<std::uint32_t, bool> windows;

    // GUI thread only.
    bool replyPending = false;
    xcb_get_input_focus_cookie_t reply{};
};

std::atomic<bool> g_failed{false};  // the server refused once: the toolkit's path from then on
std::atomic<std::uint64_t> g_puts{0};
std::atomic<std::uint64_t> g_allocations{0};

// Whether the screen stores pixels as a Format_RGB32 image does: 32 bits, 8 per colour, little end.
bool rgb32Screen(const xcb_setup_t* setup, const xcb_screen_t* screen)
{
    if (screen->root_depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool bits32 = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == 24)
            bits32 = it.data->bits_per_pixel == 32;
    if (!bits32)
        return false;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual)
                return v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
    }
    return false;
}

std::atomic<bool> g_closed{false};  // the toolkit's connection is closed or about to be

Server* openServer()
{
    if (!QGuiApplication::instance() || !QX11Info::isPlatformX11() || qEnvironmentVariableIsSet("DORV_DISPLAY_NO_SHM"))
        return nullptr;
    xcb_connection_t* c = QX11Info::connection();
    if (!c || xcb_connection_has_error(c))
        return nullptr;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < QX11Info::appScreen() && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!shm || !shm->present || !screens.rem || !rgb32Screen(setup, screens.data))
        return nullptr;
    // The memory goes to the server as a file descriptor (MIT-SHM 1.2), which only a local
    // connection can pass: a server elsewhere never attaches memory of its own by mistake.
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    const bool passesFds =
        version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2));
    std::free(version);
    if (!passesFds)
        return nullptr;
    auto* server = new Server;
    server->connection = c;
    server->root = screens.data->root;
    server->depth = screens.data->root_depth;
    server->gc = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, server->gc, server->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    // Pictures that outlive the application only give their memory back.
    qAddPostRoutine([] { g_closed = true; });
    return server;
}

// The connection, whether or not the server refused a picture since. Decided on the first call
// made while there is an application; a picture freed after the application still finds it.
Server* opened()
{
    static std::once_flag once;
    static std::atomic<bool> decided{false};
    static Server* instance = nullptr;  // written once, before `decided`
    if (decided.load(std::memory_order_acquire))
        return instance;
    if (!QGuiApplication::instance())
        return nullptr;
    std::call_once(once, [] {
        instance = openServer();
        decided.store(true, std::memory_order_release);
    });
    return instance;
}

Server* server()
{
    Server* s = opened();
    return g_failed.load() || g_closed.load() ? nullptr : s;
}

void release(void* info)
{
    auto* segment = static_cast<Segment*>(info);
    Server* const s = opened();  // the segment came from it, so it exists
    if (s && !g_closed.load()) {
        std::lock_guard<std::mutex> guard(s->lock);
        s->segments.erase(segment->address);
        // Ordered after every put of the picture: the server reads it before letting go.
        xcb_shm_detach(s->connection, segment->seg);
        xcb_flush(s->connection);
    }
    munmap(segment->address, segment->bytes);
    delete segment;
}

// GUI thread: whether the window is on the module's server and has the screen's depth.
bool windowTakesPictures(Server* s, std::uint32_t window)
{
    {
        std::lock_guard<std::mutex> guard(s->lock);
        const auto known = s->windows.find(window);
        if (known != s->windows.end())
            return known->second;
    }
    xcb_generic_error_t* error = nullptr;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(s->connection, xcb_get_geometry(s->connection, window), &error);
    const bool takes = geometry && geometry->root == s->root && geometry->depth == s->depth;
    std::free(geometry);
    std::free(error);
    std::lock_guard<std::mutex> guard(s->lock);
    s->windows[window] = takes;
    return takes;
}

}  // namespace

bool available()
{
    return server() != nullptr;
}

QImage allocate(const QSize& pixels)
{
    Server* s = server();
    if (!s || pixels.isEmpty())
        return QImage();
    const size_t bytesPerLine = size_t(pixels.width()) * 4;
    const size_t bytes = bytesPerLine * size_t(pixels.height());
    const int fd = memfd_create("dorv-picture", MFD_CLOEXEC);
    if (fd < 0)
        return QImage();
    void* address = ftruncate(fd, off_t(bytes)) == 0
                        ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                        : MAP_FAILED;
    if (address == MAP_FAILED) {
        close(fd);
        return QImage();
    }
    auto* segment = new Segment;
    segment->address = address;
    segment->bytes = bytes;
    segment->seg = xcb_generate_id(s->connection);
    // The connection sends the descriptor and closes it.
    xcb_generic_error_t* error =
        xcb_request_check(s->connection, xcb_shm_attach_fd_checked(s->connection, segment->seg, fd, 0));
    if (error) {
        std::free(error);
        g_failed = true;
        munmap(address, bytes);
        delete segment;
        return QImage();
    }
    {
        std::lock_guard<std::mutex> guard(s->lock);
        s->segments[address] = segment->seg;
    }
    ++g_allocations;
    return QImage(static_cast<uchar*>(address), pixels.width(), pixels.height(), int(bytesPerLine),
                  QImage::Format_RGB32, release, segment);
}

bool isShared(const QImage& picture)
{
    Server* s = server();
    if (!s || picture.isNull())
        return false;
    std::lock_guard<std::mutex> guard(s->lock);
    return s->segments.count(picture.constBits()) != 0;
}

bool put(const QImage& picture, std::uint32_t window, const QPoint& at, const QRegion& clip)
{
    Server* s = server();
    if (!s || picture.isNull() || picture.format() != QImage::Format_RGB32 ||
        picture.bytesPerLine() != picture.width() * 4)
        return false;
    xcb_shm_seg_t seg = 0;
    {
        std::lock_guard<std::mutex> guard(s->lock);
        const auto it = s->segments.find(picture.constBits());
        if (it == s->segments.end())
            return false;
        seg = it->second;
    }
    if (!windowTakesPictures(s, window))
        return false;
    const QRect bounds = clip.boundingRect() & QRect(at, picture.size());
    if (bounds.isEmpty())
        return true;  // nothing of it shows
    std::vector<xcb_rectangle_t> rects;
    rects.reserve(size_t(clip.rectCount()));
    for (const QRect& r : clip)
        rects.push_back(xcb_rectangle_t{std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()),
                                        std::uint16_t(r.height())});
    xcb_connection_t* c = s->connection;
    xcb_set_clip_rectangles(c, XCB_CLIP_ORDERING_UNSORTED, s->gc, 0, 0, std::uint32_t(rects.size()), rects.data());
    const QRect source = bounds.translated(-at);
    xcb_shm_put_image(c, window, s->gc, std::uint16_t(picture.width()), std::uint16_t(picture.height()),
                      std::uint16_t(source.x()), std::uint16_t(source.y()), std::uint16_t(source.width()),
                      std::uint16_t(source.height()), std::int16_t(bounds.x()), std::int16_t(bounds.y()), s->depth,
                      XCB_IMAGE_FORMAT_Z_PIXMAP, 0, seg, 0);
    // One reply marks the server done with every put so far: an older request for one goes.
    if (s->replyPending)
        xcb_discard_reply(c, s->reply.sequence);
    s->reply = xcb_get_input_focus(c);
    s->replyPending = true;
    xcb_flush(c);
    ++g_puts;
    return true;
}

void forgetWindow(std::uint32_t window)
{
    Server* s = opened();
    if (!s || window == 0)
        return;
    std::lock_guard<std::mutex> guard(s->lock);
    s->windows.erase(window);
}

std::size_t knownWindows()
{
    Server* s = opened();
    if (!s)
        return 0;
    std::lock_guard<std::mutex> guard(s->lock);
    return s->windows.size();
}

std::uint64_t puts()
{
    return g_puts.load();
}

std::uint64_t allocations()
{
    return g_allocations.load();
}

void waitForPuts()
{
    Server* s = opened();
    if (!s || !s->replyPending || g_closed.load())
        return;
    std::free(xcb_get_input_focus_reply(s->connection, s->reply, nullptr));
    s->replyPending = false;
}

}  // namespace sharedpicture
}  // namespace dorvdisplay
