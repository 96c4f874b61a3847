// Pictures the X server copies into the window straight from memory shared with it: what reaches
// the screen is the picture, pixel for pixel, in every kind of window the live view uses, never
// drawn over a widget lying above the window, and still there after the toolkit repaints or the
// window is covered and shown again (the toolkit's backing store then flushes its own copy).
#include "DisplayTestSupport.h"
#include "DisplayWindow.h"
#include "HyperBlit.h"
#include "ScreenTest.h"
#include "SharedPicture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

using namespace displaytest;

namespace {

constexpr int kWidth = 173;  // odd: no row is a multiple of a wide loop
constexpr int kHeight = 117;

// Every pixel differs from its neighbours, so a picture put one pixel off or with its colours
// swapped shows.
// `shift` makes another picture of the same kind.
QRgb patternPixel(int x, int y, int shift = 0)
{
    return qRgb((x * 7 + y + shift) & 0xFF, (y * 5 + x / 3 + shift) & 0xFF, (x * 3 + y * 11 + shift) & 0xFF);
}

std::vector<std::uint8_t> patternFrame(int shift)
{
    std::vector<std::uint8_t> bytes(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const QRgb p = patternPixel(x, y, shift);
            std::uint8_t* out = &bytes[(size_t(y) * kWidth + x) * 4];
            out[0] = std::uint8_t(qBlue(p));
            out[1] = std::uint8_t(qGreen(p));
            out[2] = std::uint8_t(qRed(p));
            out[3] = 0;
        }
    return bytes;
}

const QColor kCover(255, 0, 255);  // the widget lying over part of the video window

// How the video window sits: alone, inside a top-level, as a native child (the grid's cells),
// and partly covered by an opaque sibling, or by a native sibling coloured by a style sheet (the
// cross lines over a cell), which the toolkit does not take for opaque.
enum class Cover { None, Opaque, StyledNative };

struct WindowSetup {
    const char* name;
    bool child;
    bool native;
    Cover cover;
};

const WindowSetup kSetups[] = {
    {"a top-level window", false, true, Cover::None},
    {"a child widget", true, false, Cover::None},
    {"a native child window", true, true, Cover::None},
    {"a child widget partly covered by a sibling", true, false, Cover::Opaque},
    {"a native child window partly covered by a sibling", true, true, Cover::Opaque},
    {"a native child window partly covered by a styled native sibling", true, true, Cover::StyledNative},
};

class SharedPictureTest : public WindowTest
{
protected:
    void TearDown() override
    {
        m_top.reset();
        WindowTest::TearDown();
    }

    // Builds the setup; returns the video window.
    QWidget* build(const WindowSetup& setup)
    {
        m_top = std::make_unique<QWidget>();
        QWidget* video = m_top.get();
        if (setup.child) {
            m_top->resize(kWidth + 40, kHeight + 30);
            video = new QWidget(m_top.get());
            video->setGeometry(25, 15, kWidth, kHeight);
            if (setup.native)
                video->setAttribute(Qt::WA_NativeWindow);
            if (setup.cover != Cover::None) {
                auto* cover = new QWidget(m_top.get());
                if (setup.cover == Cover::Opaque) {
                    cover->setAutoFillBackground(true);
                    QPalette palette = cover->palette();
                    palette.setColor(QPalette::Window, kCover);
                    cover->setPalette(palette);
                } else {
                    cover->setAttribute(Qt::WA_StyledBackground);
                    cover->setStyleSheet(QStringLiteral("QWidget{background-color:%1}").arg(kCover.name()));
                    cover->setAttribute(Qt::WA_NativeWindow);
                }
                cover->setGeometry(60, 40, 50, 30);  // over the video window's middle
                cover->raise();
                m_cover = QRect(cover->geometry().topLeft() - video->geometry().topLeft(), cover->size());
            }
        } else {
            m_top->resize(kWidth, kHeight);
        }
        m_top->winId();
        m_top->show();
        waitFor([&] { return m_top->windowHandle() && m_top->windowHandle()->isExposed(); });
        return video;
    }

    static bool waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 5000 * dorvtest::waitScale())
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    // Shows frames 1:1 in `video` from a display thread of its own, as the live view does, the
    // last one with `shift`, each drawn into a picture the window gave back; waits until the last
    // is on screen.
    bool show(QWidget* video, int shift = 0, int pictures = 1)
    {
        const std::uintptr_t id = std::uintptr_t(video->winId());
        const std::uint64_t before = dorvdisplay::presentedPictures(video);
        std::atomic<bool> sent{false}, done{false};
        std::thread worker([&] {
            HB_HANDLE handle = HB_CreateHandle();
            bool ok = HB_Init(handle, HB_FORMAT_BGRX32, 1, 1) == HB_OK &&
                      HB_AddSubPortEx(handle, 0, 0, HB_FILTER_NONE) == HB_OK;
            for (int i = pictures - 1; ok && i >= 0; --i) {
                const std::vector<std::uint8_t> frame = patternFrame(shift + i * 40);
                ok = HB_UpdateFrameData(handle, frame.data(), kWidth, kHeight, 0) == HB_OK;
                int status = HB_E_WINDOW_PENDING;
                while (ok && (status = HB_Display(handle, 0, id)) == HB_E_WINDOW_PENDING)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ok = ok && status == HB_OK;
            }
            HB_DestroyHandle(handle);
            sent = ok;
            done = true;
        });
        waitFor([&] { return done.load(); });
        worker.join();
        const bool shown =
            sent && waitFor([&] { return dorvdisplay::presentedPictures(video) > before; }) &&
            waitFor([&] { return firstWrongPixel(video, shift).empty(); });
        settle();
        return shown;
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QApplication::sync();
        }
    }

    // The first screen pixel of the video window that is not what it must show; empty when all are.
    std::string firstWrongPixel(const QWidget* video, int shift = 0) const
    {
        const QImage screen = dorvtest::grabWidgetArea(video);
        if (screen.size() != QSize(kWidth, kHeight))
            return "the screen could not be read";
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const QRgb expected = m_cover.contains(x, y) ? kCover.rgb() : patternPixel(x, y, shift);
                if ((screen.pixel(x, y) & 0xFFFFFFu) != (expected & 0xFFFFFFu)) {
                    std::ostringstream s;
                    s << "pixel (" << x << ", " << y << ") shows " << describe(screen.pixel(x, y)) << " instead of "
                      << describe(expected);
                    return s.str();
                }
            }
        return std::string();
    }

    std::unique_ptr<QWidget> m_top;
    QRect m_cover;  // in video window coordinates; empty when nothing covers it
};

TEST_F(SharedPictureTest, TheServerShowsThePictureExactlyAndItSurvivesRepaintsAndExposes)
{
    DORV_REQUIRE_SCREEN();
    ASSERT_TRUE(dorvdisplay::sharedpicture::available()) << "the X server takes no shared pictures";
    for (const WindowSetup& setup : kSetups) {
        SCOPED_TRACE(setup.name);
        m_cover = QRect();
        QWidget* video = build(setup);
        dorvdisplay::attachDisplayWindow(video);

        // The first picture reaches the backing store (the toolkit paints the window first);
        // the next ones go to the server alone.
        ASSERT_TRUE(show(video, 100));
        const std::uint64_t putsBefore = dorvdisplay::sharedpicture::puts();
        ASSERT_TRUE(show(video, 0, 5));
        EXPECT_GT(dorvdisplay::sharedpicture::puts(), putsBefore) << "the picture was copied in this process";
        ASSERT_EQ(firstWrongPixel(video), "") << "shown";

        // The live view switches the window's repaints off while video runs; the toolkit then
        // repaints everything else and flushes its backing store over the window.
        video->setUpdatesEnabled(false);
        m_top->repaint();
        settle();
        ASSERT_EQ(firstWrongPixel(video), "") << "after the top-level repainted";

        // Covered by another window and uncovered: the server asks for the area again.
        {
            QWidget over;
            over.setGeometry(QRect(video->mapToGlobal(QPoint(10, 10)), QSize(kWidth, kHeight)));
            over.show();
            waitFor([&] { return over.windowHandle() && over.windowHandle()->isExposed(); });
            settle();
        }
        settle();
        waitFor([&] { return firstWrongPixel(video).empty(); });
        ASSERT_EQ(firstWrongPixel(video), "") << "after being covered";
        video->setUpdatesEnabled(true);
        m_top.reset();
        QApplication::processEvents();
    }
}

// Every window the pictures went to is forgotten once it is closed: a session that opens and
// closes cells and windows for hours keeps no trace of them.
TEST_F(SharedPictureTest, ClosedWindowsAreForgotten)
{
    DORV_REQUIRE_SCREEN();
    ASSERT_TRUE(dorvdisplay::sharedpicture::available()) << "the X server takes no shared pictures";
    const std::size_t before = dorvdisplay::sharedpicture::knownWindows();
    for (int round = 0; round < 3; ++round) {
        for (const WindowSetup& setup : kSetups) {
            SCOPED_TRACE(setup.name);
            m_cover = QRect();
            QWidget* video = build(setup);
            dorvdisplay::attachDisplayWindow(video);
            const std::uint64_t putsBefore = dorvdisplay::sharedpicture::puts();
            ASSERT_TRUE(show(video, 0, 3));
            ASSERT_GT(dorvdisplay::sharedpicture::puts(), putsBefore) << "no picture went to the server";
            EXPECT_GT(dorvdisplay::sharedpicture::knownWindows(), before);
            m_top.reset();
            QApplication::processEvents();
            EXPECT_EQ(dorvdisplay::sharedpicture::knownWindows(), before) << "round " << round;
        }
    }
}

}  // namespace
