// Live display cost: a 1920x1080 stream shown in a 1280x720 window at 60 frames per second,
// on a private Xvfb (the program starts its own, so the pictures really travel to an X server).
// Bayer frames reach the display library already converted to 32-bit BGRX by the codec, so
// that is what is pushed here. Measured: CPU time per frame on the display thread (push and
// display) and on the GUI thread (everything it does while the stream runs, divided by the
// pictures the window put on screen), and the whole process (Qt spreads smooth scaling over
// helper threads). The GUI thread's share must stay under 2 ms a picture.
// Reference, measured in the same run: one plain copy of a window-sized picture.
#include "DisplayWindow.h"
#include "HyperBlit.h"
#include "WoxRender.h"
#include "XvfbServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;
constexpr int kFrames = 180;  // three seconds at 60 frames per second
constexpr double kGuiBudgetMs = 2.0;

double cpuMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double threadCpuMs()
{
    return cpuMs(CLOCK_THREAD_CPUTIME_ID);
}

// All threads, Qt's own helper threads included.
double processCpuMs()
{
    return cpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

// A camera-like picture: gradients and some noise, so that nothing compresses or repeats.
std::vector<std::uint8_t> makeFrames(int count)
{
    std::vector<std::uint8_t> frames(size_t(count) * kFrameWidth * kFrameHeight * 4);
    std::mt19937 random(7);
    for (int f = 0; f < count; ++f) {
        std::uint8_t* p = &frames[size_t(f) * kFrameWidth * kFrameHeight * 4];
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x, p += 4) {
                const int noise = int(random() & 15);
                p[0] = std::uint8_t((x + f * 8) & 255);
                p[1] = std::uint8_t((y + noise) & 255);
                p[2] = std::uint8_t(((x ^ y) + f) & 255);
                p[3] = 0;
            }
    }
    return frames;
}

struct Api {
    const char* name;
    std::function<void()> setUp;  // on the GUI thread: handle, format, main port
    std::function<int(const void*)> push;
    std::function<int(std::uintptr_t)> display;
    std::function<void()> tearDown;
};

struct Result {
    double displayMs = 0;
    double guiMs = 0;
    double processMs = 0;
    std::uint64_t shown = 0;  // pictures the window put on screen
    int late = 0;  // frames whose push and display ran past their 60 fps slot
};

Result run(const Api& api, QWidget& window, const std::vector<std::uint8_t>& frames)
{
    const std::uintptr_t id = std::uintptr_t(window.winId());
    const size_t frameBytes = size_t(kFrameWidth) * kFrameHeight * 4;
    const int frameCount = int(frames.size() / frameBytes);
    api.setUp();
    // One display from the GUI thread attaches the window at once.
    api.push(frames.data());
    api.display(id);
    QApplication::processEvents();
    // The display window draws straight into the window's backing store and flushes it to
    // the X server, without paint events: its own count of pictures put on screen is the
    // measure.
    const std::uint64_t shownBefore = dorvdisplay::presentedPictures(&window);

    std::atomic<bool> done{false};
    Result result;
    QEventLoop loop;
    std::thread displayThread([&] {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::microseconds(16667);
        auto next = Clock::now();
        double busy = 0;
        for (int i = 0; i < kFrames; ++i) {
            const double start = threadCpuMs();
            api.push(&frames[size_t(i % frameCount) * frameBytes]);
            api.display(id);
            busy += threadCpuMs() - start;
            next += period;
            if (Clock::now() > next)
                ++result.late;
            std::this_thread::sleep_until(next);
        }
        result.displayMs = busy / kFrames;
        done = true;
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    const double processStart = processCpuMs();
    const double guiStart = threadCpuMs();
    loop.exec();
    QApplication::processEvents();  // the last hand-over
    const double guiTotal = threadCpuMs() - guiStart;
    displayThread.join();
    result.processMs = (processCpuMs() - processStart) / kFrames;
    result.shown = dorvdisplay::presentedPictures(&window) - shownBefore;
    result.guiMs = result.shown ? guiTotal / double(result.shown) : guiTotal;
    api.tearDown();
    return result;
}

double referenceCopyMs()
{
    std::vector<std::uint8_t> from(size_t(kWindowWidth) * kWindowHeight * 4, 1);
    std::vector<std::uint8_t> to(from.size());
    const int rounds = 200;
    const double start = threadCpuMs();
    for (int i = 0; i < rounds; ++i) {
        from[size_t(i)] = std::uint8_t(i);
        std::memcpy(to.data(), from.data(), from.size());
    }
    volatile std::uint8_t sink = to[size_t(rounds / 2)];
    (void)sink;
    return (threadCpuMs() - start) / rounds;
}

// Every engine in turn into one window; 0 when the GUI thread stays within its budget.
int runAll()
{
    QWidget window;
    window.resize(kWindowWidth, kWindowHeight);
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!window.windowHandle() || !window.windowHandle()->isExposed()) {
        std::fprintf(stderr, "display_bench: the window is not shown on the X server\n");
        return 1;
    }

    const std::vector<std::uint8_t> frames = makeFrames(4);
    HB_HANDLE hb = nullptr;
    WOXR_HANDLE woxr = nullptr;
    const auto hyperBlit = [&](const char* name, unsigned int filter) {
        return Api{name,
                   [&hb, filter] {
                       hb = HB_CreateHandle();
                       HB_Init(hb, HB_FORMAT_BGRX32, 1, 1);
                       HB_AddSubPortEx(hb, 0, 0, filter);
                       HB_SetVerticalSyncPeriod(hb, 0, 0);
                   },
                   [&hb](const void* data) {
                       return HB_UpdateFrameData(hb, data, kFrameWidth, kFrameHeight, 0);
                   },
                   [&hb](std::uintptr_t id) { return HB_Display(hb, 0, id); },
                   [&hb] { HB_DestroyHandle(hb); }};
    };
    const std::vector<Api> apis = {
        hyperBlit("HyperBlit, no filter", HB_FILTER_NONE),
        hyperBlit("HyperBlit, bilinear", HB_FILTER_LINEAR),
        hyperBlit("HyperBlit, anisotropic", HB_FILTER_ANISOTROPIC),
        Api{"WoxRender",
            [&woxr] {
                woxr = WOXR_CreateHandle();
                WOXR_Init(woxr, WOXR_FORMAT_BGRX32, 1, 1);
                WOXR_AddSubPort(woxr, 0);
            },
            [&woxr](const void* data) {
                return WOXR_UpdateFrameData(woxr, data, kFrameWidth, kFrameHeight, 0);
            },
            [&woxr](std::uintptr_t id) { return WOXR_Display(woxr, 0, id); },
            [&woxr] { WOXR_DestroyHandle(woxr); }},
    };

    const double reference = referenceCopyMs();
    std::printf("display_bench: %dx%d BGRX32 frames into a %dx%d window, %d frames at 60 fps\n",
                kFrameWidth, kFrameHeight, kWindowWidth, kWindowHeight, kFrames);
    std::printf("reference: one copy of a window-sized picture = %.3f ms\n", reference);
    std::printf("%-24s %14s %14s %10s %14s %8s %8s\n", "engine", "display ms/fr", "GUI ms/fr",
                "GUI/ref", "process ms/fr", "shown", "overran");
    bool withinBudget = true;
    for (const Api& api : apis) {
        const Result r = run(api, window, frames);
        std::printf("%-24s %14.3f %14.3f %10.2f %14.3f %8llu %8d\n", api.name, r.displayMs, r.guiMs,
                    reference > 0 ? r.guiMs / reference : 0.0, r.processMs, (unsigned long long)r.shown, r.late);
        withinBudget = withinBudget && r.shown > 0 && r.guiMs < kGuiBudgetMs;
    }
    std::printf("GUI thread under %.1f ms a picture: %s\n", kGuiBudgetMs, withinBudget ? "yes" : "NO");
    return withinBudget ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    dorvtest::XvfbServer server;
    if (!server.start(1920, 1080)) {
        std::fprintf(stderr, "display_bench: %s\n", qPrintable(server.error()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", server.display());
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XAUTHORITY");
    int status = 0;
    {
        QApplication app(argc, argv);
        status = runAll();
    }
    server.stop();  // after the application has closed its connection
    return status;
}

