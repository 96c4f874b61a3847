// Display threads drawing while the GUI thread paints, resizes, changes ports and deletes
// windows: the hand-over, and windows or handles that vanish mid-draw.
#include "DisplayTestSupport.h"
#include "DisplayWindow.h"
#include "HyperBlit.h"
#include "ScreenTest.h"

#include <QApplication>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace displaytest;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
const HB_RECTF kWhole = {0.0f, 1.0f, 0.0f, 1.0f};

// Waits on a plain thread (no event loop) until `done`, at most five seconds (stretched like
// the harness's waits).
template <typename Pred>
bool spinUntil(Pred done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5 * dorvtest::waitScale());
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class DisplayThreadTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_handle = HB_CreateHandle();
        ASSERT_EQ(HB_Init(m_handle, HB_FORMAT_RGB24, 1, 1), HB_OK);
        ASSERT_EQ(HB_AddSubPortEx(m_handle, 0, 0, HB_FILTER_LINEAR), HB_OK);
        m_frame = quadrantFrame(Layout::Rgb24, kWidth, kHeight);
    }
    void TearDown() override
    {
        if (m_worker.joinable()) {
            m_stop = true;
            m_worker.join();
        }
        HB_DestroyHandle(m_handle);
        WindowTest::TearDown();
    }

    bool showsQuadrants(QWidget* widget)
    {
        const QImage image = shown(widget);
        return near(at(image, 0.25, 0.25), kQuadrantColours[0], 0) &&
               near(at(image, 0.75, 0.75), kQuadrantColours[3], 0);
    }

    HB_HANDLE m_handle = nullptr;
    std::vector<std::uint8_t> m_frame;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
};

TEST_F(DisplayThreadTest, PicturesMadeOnTheDisplayThreadReachTheWindowOnTheGuiThread)
{
    const std::uintptr_t window = idOf(m_window.get());
    std::atomic<int> firstStatus{0};
    std::atomic<bool> drawn{false};
    m_worker = std::thread([&] {
        while (!m_stop) {
            HB_UpdateFrameData(m_handle, m_frame.data(), kWidth, kHeight, 0);
            const int status = HB_Display(m_handle, 0, window);
            int expected = 0;
            firstStatus.compare_exchange_strong(expected, status);
            if (status == HB_OK) {
                drawn = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // The first display off the GUI thread only asks the GUI thread to attach the window.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return drawn.load(); }));
    EXPECT_EQ(firstStatus.load(), HB_E_WINDOW_PENDING);
    m_worker.join();
    // The window shows it once its paint event ran; grab() only reads what it paints.
    EXPECT_TRUE(dorvtest::waitUntil([&] { return showsQuadrants(m_window.get()); }));
}

// The live view switches the toolkit's repaints of its video window off while frames flow, so
// that its own background never covers the video: the pictures must reach the screen anyway,
// inside a window that sits among other widgets, and come back when the window is uncovered.
TEST_F(DisplayThreadTest, PicturesReachTheScreenWhileTheWindowsRepaintsAreOff)
{
    QWidget frame;
    frame.resize(200, 150);
    auto* video = new QWidget(&frame);
    video->setGeometry(30, 20, 128, 96);
    frame.show();
    const std::uintptr_t id = idOf(video);
    ASSERT_NE(dorvdisplay::attachDisplayWindow(video), nullptr);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return frame.windowHandle() && frame.windowHandle()->isExposed(); }));
    video->setUpdatesEnabled(false);

    const auto screenShowsQuadrants = [&] {
        const QImage screen = dorvtest::grabWidgetArea(video);
        return !screen.isNull() && near(at(screen, 0.25, 0.25), kQuadrantColours[0], 0) &&
               near(at(screen, 0.75, 0.25), kQuadrantColours[1], 0) &&
               near(at(screen, 0.25, 0.75), kQuadrantColours[2], 0) &&
               near(at(screen, 0.75, 0.75), kQuadrantColours[3], 0);
    };
    m_worker = std::thread([&] {
        while (!m_stop) {
            HB_UpdateFrameData(m_handle, m_frame.data(), kWidth, kHeight, 0);
            HB_Display(m_handle, 0, id);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    EXPECT_TRUE(dorvtest::waitUntil(screenShowsQuadrants));
    m_stop = true;
    m_worker.join();

    // The frame paints itself again (a dialog went away over it): the video stays on screen.
    frame.repaint();
    QApplication::processEvents();
    EXPECT_TRUE(screenShowsQuadrants());
}

TEST_F(DisplayThreadTest, WindowIdNoWidgetHasIsReportedOnceTheGuiThreadLookedItUp)
{
    HB_UpdateFrameData(m_handle, m_frame.data(), kWidth, kHeight, 0);
    const std::uintptr_t unknown = 0x7FFFFFF1;
    const auto displayFromThread = [&] {
        int status = 0;
        m_worker = std::thread([&] { status = HB_Display(m_handle, 0, unknown); });
        m_worker.join();
        return status;
    };
    EXPECT_EQ(displayFromThread(), HB_E_WINDOW_PENDING);
    QApplication::processEvents();  // the GUI thread looks the id up and finds no widget
    EXPECT_EQ(displayFromThread(), HB_E_NO_WINDOW);
}

TEST_F(DisplayThreadTest, WindowAttachedBeforehandTakesTheFirstPictureAtOnce)
{
    auto window = makeWindow(64, 48);
    ASSERT_NE(dorvdisplay::attachDisplayWindow(window.get()), nullptr);
    const std::uintptr_t id = idOf(window.get());
    int status = 0;
    m_worker = std::thread([&] {
        HB_UpdateFrameData(m_handle, m_frame.data(), kWidth, kHeight, 0);
        status = HB_Display(m_handle, 0, id);
    });
    m_worker.join();
    EXPECT_EQ(status, HB_OK);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return showsQuadrants(window.get()); }));
}

TEST_F(DisplayThreadTest, WindowDeletedWhileAThreadDrawsIntoItIsDropped)
{
    auto doomed = makeWindow(96, 64);
    const std::uintptr_t doomedId = idOf(doomed.get());
    const std::uintptr_t keptId = idOf(m_window.get());
    ASSERT_EQ(HB_AddSubPortEx(m_handle, 1, 0, HB_FILTER_NONE), HB_OK);

    // The draw callback of port 1 holds the display thread inside its drawing until the GUI
    // thread has deleted the window it draws for.
    struct Gate {
        std::atomic<bool> armed{false};
        std::atomic<bool> inside{false};
        std::atomic<bool> released{false};
    } gate;
    auto hold = [](HB_HANDLE, unsigned int, void* user) {
        auto* g = static_cast<Gate*>(user);
        if (!g->armed.exchange(false))
            return;
        g->inside = true;
        spinUntil([g] { return g->released.load(); });
    };
    ASSERT_EQ(HB_SetCallBack(m_handle, 1, HB_CALLBACK_DRAW, hold, &gate), HB_OK);

    std::atomic<int> doomedOk{0};
    std::atomic<int> heldStatus{0};
    std::atomic<int> laterFailures{0};
    std::atomic<int> keptOkAfter{0};
    m_worker = std::thread([&] {
        bool held = false;
        while (!m_stop) {
            HB_UpdateFrameData(m_handle, m_frame.data(), kWidth, kHeight, 0);
            const int doomedStatus = HB_Display(m_handle, 1, doomedId);
            // The gate opens inside exactly one call, this thread's own: the first call after
            // which it stands open is the held one, whenever the GUI thread armed it.
            if (!held && gate.inside) {
                heldStatus = doomedStatus;
                held = true;
            } else if (doomedStatus == HB_OK) {
                ++doomedOk;
            } else if (held) {
                ++laterFailures;
            }
            if (HB_Display(m_handle, 0, keptId) == HB_OK && held)
                ++keptOkAfter;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    ASSERT_TRUE(dorvtest::waitUntil([&] { return doomedOk > 2; }));
    gate.armed = true;
    ASSERT_TRUE(dorvtest::waitUntil([&] { return gate.inside.load(); }));
    doomed.reset();  // deleted while the display thread is drawing its picture
    QApplication::processEvents();
    gate.released = true;

    ASSERT_TRUE(dorvtest::waitUntil([&] { return laterFailures > 3 && keptOkAfter > 3; }));
    m_stop = true;
    m_worker.join();
    EXPECT_EQ(heldStatus.load(), HB_E_NO_WINDOW);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return showsQuadrants(m_window.get()); }));
}

// A lent frame is read in place by the displays of every port; the call that replaces it (the
// next frame, lent or copied, HB_Init or HB_DestroyHandle) returns only once no display reads it
// any more, so that its owner may then reuse the buffer. A lend from a draw callback, which
// would wait for its own display, is refused.
TEST_F(DisplayThreadTest, ALentFrameIsHeldUntilNoDisplayReadsIt)
{
    const HB_HANDLE handle = m_handle;
    ASSERT_EQ(HB_Init(handle, HB_FORMAT_MONO8, 1, 1), HB_OK);
    ASSERT_EQ(HB_AddSubPortEx(handle, 1, 0, HB_FILTER_POINT), HB_OK);
    std::vector<std::uint8_t> lent = quadrantFrame(Layout::Mono8, kWidth, kHeight);
    const std::vector<std::uint8_t> next(lent.size(), 77);
    auto overview = makeWindow(48, 36);
    const std::uintptr_t overviewId = idOf(overview.get());
    ASSERT_NE(dorvdisplay::attachDisplayWindow(overview.get()), nullptr);

    struct Gate {
        HB_HANDLE handle;
        std::atomic<bool> armed{false};
        std::atomic<bool> inside{false};
        std::atomic<bool> released{false};
        std::atomic<int> lendInside{0};
    } gate;
    gate.handle = handle;
    auto hold = [](HB_HANDLE h, unsigned int, void* user) {
        auto* g = static_cast<Gate*>(user);
        if (!g->armed.exchange(false))
            return;
        g->lendInside = HB_LendFrameData(h, g, 4, 4, 0);
        g->inside = true;
        spinUntil([g] { return g->released.load(); });
    };
    ASSERT_EQ(HB_SetCallBack(handle, 1, HB_CALLBACK_DRAW, hold, &gate), HB_OK);

    for (const char* replacement : {"a copied frame", "a lent frame", "HB_Init", "HB_DestroyHandle"}) {
        SCOPED_TRACE(replacement);
        gate.inside = false;
        gate.released = false;
        ASSERT_EQ(HB_LendFrameData(handle, lent.data(), kWidth, kHeight, 0), HB_OK);
        gate.armed = true;
        std::atomic<int> displayed{0};
        std::thread port([&] { displayed = HB_Display(handle, 1, overviewId); });
        ASSERT_TRUE(dorvtest::waitUntil([&] { return gate.inside.load(); }));
        EXPECT_EQ(gate.lendInside.load(), HB_E_INVALID_ARGUMENT);

        std::atomic<bool> returned{false};
        std::thread replacing([&] {
            const std::string which = replacement;
            if (which == "a copied frame")
                HB_UpdateFrameData(handle, next.data(), kWidth, kHeight, 0);
            else if (which == "a lent frame")
                HB_LendFrameData(handle, next.data(), kWidth, kHeight, 0);
            else if (which == "HB_Init")
                HB_Init(handle, HB_FORMAT_MONO8, 1, 1);
            else
                HB_DestroyHandle(handle);
            returned = true;
        });
        // However long the display is held, the replacing call waits for it (a call that
        // returned early is caught here whenever it is quick enough, never a false alarm).
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(returned.load());
        gate.released = true;
        ASSERT_TRUE(dorvtest::waitUntil([&] { return returned.load(); }));
        // Its owner may free the buffer now: the display on its way out reads it no more.
        lent.clear();
        lent.shrink_to_fit();
        replacing.join();
        port.join();
        EXPECT_EQ(displayed.load(), HB_OK);
        lent = quadrantFrame(Layout::Mono8, kWidth, kHeight);
    }
    m_handle = HB_CreateHandle();  // the fixture's own, destroyed in TearDown
}

// A frame that comes while no display reads the newest one is written into that one's own
// buffer. Displays of another port that start meanwhile must show one whole frame or the
// other, never rows of both, and never a frame that was not the newest when they started.
TEST_F(DisplayThreadTest, FramesRewrittenInPlaceAreNeverShownHalfWritten)
{
    constexpr int kBigWidth = 640;  // a copy long enough for displays to start during it
    constexpr int kBigHeight = 480;
    const HB_HANDLE handle = m_handle;
    ASSERT_EQ(HB_Init(handle, HB_FORMAT_MONO8, 1, 1), HB_OK);
    ASSERT_EQ(HB_AddSubPortEx(handle, 1, 0, HB_FILTER_POINT), HB_OK);
    const std::uint8_t greys[2] = {40, 200};
    const std::vector<std::uint8_t> frames[2] = {std::vector<std::uint8_t>(size_t(kBigWidth) * kBigHeight, greys[0]),
                                                 std::vector<std::uint8_t>(size_t(kBigWidth) * kBigHeight, greys[1])};
    auto overview = makeWindow(48, 36);
    const std::uintptr_t mainId = idOf(m_window.get());
    const std::uintptr_t overviewId = idOf(overview.get());
    ASSERT_NE(dorvdisplay::attachDisplayWindow(m_window.get()), nullptr);
    ASSERT_NE(dorvdisplay::attachDisplayWindow(overview.get()), nullptr);

    std::atomic<int> updates{0};
    std::atomic<int> overviewPictures{0};
    std::atomic<bool> failedUpdate{false};
    // The render thread takes frame after frame and shows some of them; the overview's port
    // thread draws whenever it can.
    m_worker = std::thread([&] {
        for (int i = 0; !m_stop; ++i) {
            if (HB_UpdateFrameData(handle, frames[i % 2].data(), kBigWidth, kBigHeight, 0) != HB_OK)
                failedUpdate = true;
            ++updates;
            if (i % 16 == 0)
                HB_Display(handle, 0, mainId);
        }
    });
    std::thread portThread([&] {
        while (!m_stop) {
            if (HB_Display(handle, 1, overviewId) == HB_OK)
                ++overviewPictures;
        }
    });

    // Every picture the GUI thread finds on either window is one grey all over.
    const auto wholeFrame = [&](QWidget* widget, std::string* seen) {
        if (dorvdisplay::presentedPictures(widget) == 0)
            return true;  // the window shows its own background until the first picture
        const QImage image = shown(widget);
        const QRgb first = image.pixel(0, 0);
        if (qRed(first) != greys[0] && qRed(first) != greys[1]) {
            *seen = describe(first);
            return false;
        }
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != first) {
                    *seen = describe(first) + " beside " + describe(image.pixel(x, y));
                    return false;
                }
        return true;
    };
    int checked = 0;
    bool whole = true;
    std::string seen;
    const bool enough = dorvtest::waitUntil(
        [&] {
            whole = whole && wholeFrame(overview.get(), &seen) && wholeFrame(m_window.get(), &seen);
            ++checked;
            return !whole || (checked >= 100 && updates >= 2000 && overviewPictures >= 200);
        },
        30000);
    m_stop = true;
    m_worker.join();
    portThread.join();
    EXPECT_TRUE(whole) << "a picture showed " << seen;
    EXPECT_TRUE(enough) << updates.load() << " frames, " << overviewPictures.load() << " overview pictures, "
                        << checked << " checked";
    EXPECT_FALSE(failedUpdate.load());

    // Once the frames stop, both windows show the last one.
    const std::uint8_t last = greys[(updates.load() - 1) % 2];
    ASSERT_EQ(HB_Display(handle, 1, overviewId), HB_OK);
    ASSERT_EQ(HB_Display(handle, 0, mainId), HB_OK);
    EXPECT_TRUE(dorvtest::waitUntil([&] {
        return qRed(shown(overview.get()).pixel(10, 10)) == last && qRed(shown(m_window.get()).pixel(10, 10)) == last;
    }));
}

TEST_F(DisplayThreadTest, PortsChangeAndHandlesDieWhileThreadsDisplay)
{
    const HB_HANDLE handle = m_handle;  // the threads' copy; the field is cleared below
    const std::uintptr_t window = idOf(m_window.get());
    auto overview = makeWindow(40, 40);
    const std::uintptr_t overviewId = idOf(overview.get());
    ASSERT_EQ(HB_AddSubPort(handle, 1, 0), HB_OK);
    ASSERT_EQ(HB_SetVerticalSyncPeriod(handle, 1, 1), HB_OK);

    std::atomic<int> rounds{0};
    std::atomic<bool> sawInvalidHandle{false};
    // The render thread and the overview's port thread of one camera.
    m_worker = std::thread([&] {
        while (!m_stop) {
            const int status = HB_UpdateFrameData(handle, m_frame.data(), kWidth, kHeight, 0);
            HB_Display(handle, 0, window);
            if (status == HB_E_INVALID_HANDLE) {
                sawInvalidHandle = true;
                return;
            }
            ++rounds;
        }
    });
    std::thread portThread([&] {
        while (!m_stop && !sawInvalidHandle) {
            if (HB_Display(handle, 1, overviewId) == HB_E_INVALID_HANDLE)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    // The GUI thread zooms, turns, re-adds the main port with another filter, resizes.
    const HB_RECTF zooms[] = {{0.5f, 1.0f, 0.0f, 0.5f}, {0.0f, 1.0f, 0.0f, 1.0f}};
    float angle = 0.0f;
    HB_ROTATION rotation{&angle, 1, {0, 0, 1}, 0};
    for (int i = 0; i < 40; ++i) {
        HB_SetDisplayRect(handle, 0, &zooms[i % 2], &kWhole);
        angle += 90.0f;
        HB_Rotate(handle, 0, &rotation);
        if (i % 10 == 0) {
            HB_DelSubPort(handle, 0);
            HB_AddSubPortEx(handle, 0, 0, (i / 10) % 2 ? HB_FILTER_GAUSSIAN : HB_FILTER_POINT);
        }
        m_window->resize(128 + i, 96);
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(dorvtest::waitUntil([&] { return rounds > 20; }));

    // The handle goes away under both threads: they are refused from then on.
    EXPECT_EQ(HB_DestroyHandle(handle), HB_OK);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return sawInvalidHandle.load(); }));
    m_stop = true;
    m_worker.join();
    portThread.join();
    m_handle = nullptr;
}

}  // namespace
