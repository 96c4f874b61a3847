// Frames kept raw (Bayer mosaics, Mono8) are converted only where a port shows them and at the
// size it shows them; YUV frames are converted whole, by the codec. What reaches the screen must be what the same port shows of the frame
// converted whole first (by the codec, as saving converts it) and pushed as BGRX32: for every
// Bayer pattern and interpolation, Mono8, every filter, zoom, pan, rotation and window size.
//
// The tolerance is zero: both paths interpolate the same converted pixels with the same
// weights, so any difference is a pixel converted wrongly or read from the wrong place.
#include "DisplayTestSupport.h"
#include "DisplayTypes.h"
#include "DisplayWindow.h"
#include "HyperBlit.h"
#include "ImgCodec.h"
#include "ScreenTest.h"
#include "SharedPicture.h"
#include "WoxRender.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <atomic>
#include <cmath>
#include <functional>
#include <cstring>
#include <sstream>
#include <thread>

using namespace displaytest;

namespace {

struct FrameSize {
    int width;
    int height;
};

// Odd sizes: the last column and row sit on the mosaic's borders. The small frame is what the
// WoxRender case shows; the larger one gives rows long enough for the wide loops at scales from
// a heavy shrink to an enlargement, with periods (3:2, 2:1) and without.
constexpr FrameSize kSmall{91, 67};
constexpr FrameSize kLarge{403, 211};
constexpr int kWidth = kSmall.width;
constexpr int kHeight = kSmall.height;

struct Pattern {
    const char* name;
    unsigned int format;  // HyperBlit
    unsigned int woxr;    // WoxRender
    std::uint32_t codec;  // the codec's pixel type
};

const Pattern kPatterns[] = {
    {"BayerGR8", HB_FORMAT_BAYER_GR8, WOXR_FORMAT_BAYER_GR8, WOX_IC_PIXEL_BAYER_GR8},
    {"BayerRG8", HB_FORMAT_BAYER_RG8, WOXR_FORMAT_BAYER_RG8, WOX_IC_PIXEL_BAYER_RG8},
    {"BayerGB8", HB_FORMAT_BAYER_GB8, WOXR_FORMAT_BAYER_GB8, WOX_IC_PIXEL_BAYER_GB8},
    {"BayerBG8", HB_FORMAT_BAYER_BG8, WOXR_FORMAT_BAYER_BG8, WOX_IC_PIXEL_BAYER_BG8},
    {"Mono8", HB_FORMAT_MONO8, WOXR_FORMAT_MONO8, WOX_IC_PIXEL_MONO8},
};

// Detail at every scale: neighbouring pixels differ, so a sample read one pixel off shows.
std::vector<std::uint8_t> mosaic(FrameSize size = kSmall)
{
    std::vector<std::uint8_t> bytes(size_t(size.width) * size.height);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            bytes[size_t(y) * size.width + x] =
                std::uint8_t((x * 37 + y * 101 + (x * y) % 53 + ((x / 8 + y / 8) % 2) * 90) & 0xFF);
    return bytes;
}

// The whole frame in the display format, as the codec converts it for saving.
std::vector<std::uint8_t> convertedWhole(const std::vector<std::uint8_t>& raw, std::uint32_t pixelType,
                                         unsigned int method, FrameSize size = kSmall)
{
    std::vector<std::uint8_t> out(size_t(size.width) * size.height * 4);
    WOX_IC_HANDLE codec = WOX_IC_CreateHandle();
    WOX_IC_PixelConvertParam param;
    std::memset(&param, 0, sizeof param);
    param.width = std::uint16_t(size.width);
    param.height = std::uint16_t(size.height);
    param.srcPixelType = pixelType;
    param.srcData = const_cast<std::uint8_t*>(raw.data());
    param.srcLength = std::uint32_t(raw.size());
    param.dstPixelType = WOX_IC_PIXEL_DISPLAY32;
    param.dstData = out.data();
    param.dstBufferSize = std::uint32_t(out.size());
    param.bayerMethod = method;
    const int status = WOX_IC_ConvertPixelType(codec, &param);
    WOX_IC_DestroyHandle(codec);
    return status == WOX_IC_OK ? out : std::vector<std::uint8_t>();
}

struct View {
    const char* name;
    HB_RECTF display;
    HB_RECTF target;
    float angle;
    int windowWidth;
    int windowHeight;
};

const View kSmallViews[] = {
    {"whole, shrunk", {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, 57, 41},
    {"whole, enlarged", {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, 200, 150},
    {"zoomed, panned to an odd corner", {0.37f, 0.71f, 0.23f, 0.6f}, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, 150, 110},
    {"zoomed to the bottom-right edge", {0.8f, 1.0f, 0.85f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, 120, 90},
    {"turned left, shrunk", {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 90.0f, 50, 70},
    {"upside down, zoomed", {0.1f, 0.6f, 0.2f, 0.9f}, {0.0f, 1.0f, 0.0f, 1.0f}, 180.0f, 130, 100},
    {"turned right, zoomed, in part of the window", {0.2f, 0.9f, 0.0f, 0.5f}, {0.1f, 0.8f, 0.25f, 0.9f}, 270.0f,
     160, 120},
    {"one pixel wide, at an odd column", {0.31f, 0.33f, 0.1f, 0.9f}, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, 1, 60},
};

const View kLargeViews[] = {
    {"whole, three to two", {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, 269, 141},
    {"whole, halved", {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, 201, 105},
    {"whole, a grid cell's scale", {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, 156, 82},
    {"turned left, a grid cell's scale", {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 90.0f, 82, 156},
    {"narrowed and stretched", {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, 300, 260},
    {"whole, shrunk to a sixth", {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, 67, 35},
    {"whole, shrunk eighteenfold", {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, 22, 12},
    {"zoomed thrice, panned to the right edge", {0.7f, 1.0f, 0.3f, 0.6f}, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, 363, 190},
    {"turned left, three to two", {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 90.0f, 141, 269},
    {"upside down, cell-like, in part of the window", {0.05f, 0.95f, 0.1f, 1.0f}, {0.05f, 0.9f, 0.0f, 0.8f},
     180.0f, 180, 120},
    {"turned right, zoomed to the left edge", {0.0f, 0.2f, 0.0f, 0.4f}, {0.0f, 1.0f, 0.0f, 1.0f}, 270.0f, 170,
     170},
};

const struct {
    FrameSize size;
    const View* views;
    size_t count;
} kFrames[] = {
    {kSmall, kSmallViews, sizeof kSmallViews / sizeof kSmallViews[0]},
    {kLarge, kLargeViews, sizeof kLargeViews / sizeof kLargeViews[0]},
};

struct Filter {
    const char* name;
    unsigned int value;
};

const Filter kFilters[] = {{"nearest", HB_FILTER_NONE}, {"linear", HB_FILTER_LINEAR}, {"area", HB_FILTER_GAUSSIAN}};

class ShownPartTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_window.reset();
        m_raw = makeWindow(10, 10);
        m_whole = makeWindow(10, 10);
    }
    void TearDown() override
    {
        m_raw.reset();
        m_whole.reset();
        WindowTest::TearDown();
    }

    // Shows the frame through a HyperBlit port set up as `view` into `window`; false with a
    // reason when a call fails.
    static std::string show(unsigned int format, unsigned int method, const std::uint8_t* bytes, const Filter& filter,
                            const View& view, QWidget* window, FrameSize size = kSmall)
    {
        HB_HANDLE handle = HB_CreateHandle();
        std::string failure;
        float angle = view.angle;
        HB_ROTATION rotation{&angle, view.angle != 0.0f ? 1u : 0u, {0, 0, 1}, 0};
        if (HB_Init(handle, format, 1, 1) != HB_OK)
            failure = "HB_Init";
        else if (HB_SetBayerInterpolation(handle, method) != HB_OK)
            failure = "HB_SetBayerInterpolation";
        else if (HB_AddSubPortEx(handle, 0, 0, filter.value) != HB_OK)
            failure = "HB_AddSubPortEx";
        else if (HB_SetDisplayRect(handle, 0, &view.display, &view.target) != HB_OK)
            failure = "HB_SetDisplayRect";
        else if (HB_Rotate(handle, 0, &rotation) != HB_OK)
            failure = "HB_Rotate";
        else if (HB_UpdateFrameData(handle, bytes, size.width, size.height, 0) != HB_OK)
            failure = "HB_UpdateFrameData";
        else if (HB_Display(handle, 0, std::uintptr_t(window->winId())) != HB_OK)
            failure = "HB_Display";
        HB_DestroyHandle(handle);
        return failure;
    }

    // Waits until the windows put a new picture on the screen (the second only when `both`).
    bool waitForPictures(std::uint64_t rawBefore, std::uint64_t wholeBefore, bool both = true)
    {
        return waitUntil([&] {
            return dorvdisplay::presentedPictures(m_raw.get()) > rawBefore &&
                   (!both || dorvdisplay::presentedPictures(m_whole.get()) > wholeBefore);
        });
    }

    // Calls `check` with every frame size, pattern, method below `methods` (Mono8: the first
    // alone) and view, the frame converted whole and the two windows side by side at the view's
    // size; stops at a fatal failure.
    void forEveryView(unsigned int methods,
                      const std::function<void(FrameSize size, const std::vector<std::uint8_t>& raw,
                                               const Pattern& pattern, unsigned int method,
                                               const std::vector<std::uint8_t>& whole, const View& view)>& check)
    {
        for (const auto& frame : kFrames) {
            const std::vector<std::uint8_t> raw = mosaic(frame.size);
            for (const Pattern& pattern : kPatterns) {
                const bool bayer = pattern.codec != WOX_IC_PIXEL_MONO8;
                for (unsigned int method = 0; method < (bayer ? methods : 1u); ++method) {
                    const std::vector<std::uint8_t> whole = convertedWhole(raw, pattern.codec, method, frame.size);
                    ASSERT_FALSE(whole.empty()) << pattern.name;
                    for (const View* view = frame.views; view != frame.views + frame.count; ++view) {
                        m_raw->setGeometry(0, 0, view->windowWidth, view->windowHeight);
                        m_whole->setGeometry(view->windowWidth + 20, 0, view->windowWidth, view->windowHeight);
                        // The exposes of being shown and resized are handled before anything is
                        // drawn: the toolkit answers a late one by putting its own picture of the
                        // window over the one drawn into it.
                        ASSERT_TRUE(waitUntil([&] {
                            return m_raw->windowHandle() && m_raw->windowHandle()->isExposed() &&
                                   m_whole->windowHandle() && m_whole->windowHandle()->isExposed();
                        }));
                        QApplication::sync();
                        QApplication::processEvents();
                        QApplication::processEvents();
                        check(frame.size, raw, pattern, method, whole, *view);
                        if (HasFatalFailure())
                            return;
                    }
                }
            }
        }
    }

    bool waitUntil(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 5000 * dorvtest::waitScale())
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QApplication::processEvents();
        QApplication::sync();
        return true;
    }

    std::unique_ptr<QWidget> m_raw;
    std::unique_ptr<QWidget> m_whole;
};

// The first pixel where the two pictures differ, described; empty when they are equal.
std::string firstDifference(const QImage& shown, const QImage& expected)
{
    if (shown.size() != expected.size())
        return "sizes differ";
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if ((shown.pixel(x, y) & 0xFFFFFFu) != (expected.pixel(x, y) & 0xFFFFFFu)) {
                std::ostringstream s;
                s << "pixel (" << x << ", " << y << ") shows " << describe(shown.pixel(x, y)) << " instead of "
                  << describe(expected.pixel(x, y));
                return s.str();
            }
    return std::string();
}

TEST_F(ShownPartTest, EveryViewOfARawFrameShowsWhatTheWholeConvertedFrameShows)
{
    DORV_REQUIRE_SCREEN();
    forEveryView(3, [&](FrameSize size, const std::vector<std::uint8_t>& raw, const Pattern& pattern,
                        unsigned int method, const std::vector<std::uint8_t>& whole, const View& view) {
        for (const Filter& filter : kFilters) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " + pattern.name +
                         ", method " + std::to_string(method) + ", " + view.name + ", " + filter.name);
            const std::uint64_t rawBefore = dorvdisplay::presentedPictures(m_raw.get());
            const std::uint64_t wholeBefore = dorvdisplay::presentedPictures(m_whole.get());
            ASSERT_EQ(show(pattern.format, method, raw.data(), filter, view, m_raw.get(), size), "");
            ASSERT_EQ(show(HB_FORMAT_BGRX32, method, whole.data(), filter, view, m_whole.get(), size), "");
            ASSERT_TRUE(waitForPictures(rawBefore, wholeBefore));
            const QImage shown = dorvtest::grabWidgetArea(m_raw.get());
            const QImage expected = dorvtest::grabWidgetArea(m_whole.get());
            ASSERT_FALSE(shown.isNull());
            ASSERT_EQ(firstDifference(shown, expected), "");
        }
    });
}

// The vector loops of every level below the processor's own (which the test above runs) show
// the same pictures: Nearest, where the columns of a raw frame are converted by those loops
// alone, for every Bayer pattern with both methods they take and Mono8, in every view.
TEST_F(ShownPartTest, EveryVectorLevelShowsWhatTheWholeConvertedFrameShows)
{
    DORV_REQUIRE_SCREEN();
    using dorvdisplay::VectorLevel;
    struct Restore {
        ~Restore() { dorvdisplay::limitVectorLevel(VectorLevel::Avx2); }
    } restore;
    const int levels = int(dorvdisplay::processorVectorLevel());
    if (levels == 0)
        GTEST_SKIP() << "this processor runs the scalar loops alone";
    forEveryView(2, [&](FrameSize size, const std::vector<std::uint8_t>& raw, const Pattern& pattern,
                        unsigned int method, const std::vector<std::uint8_t>& whole, const View& view) {
        const std::uint64_t wholeBefore = dorvdisplay::presentedPictures(m_whole.get());
        ASSERT_EQ(show(HB_FORMAT_BGRX32, method, whole.data(), kFilters[0], view, m_whole.get(), size), "");
        ASSERT_TRUE(waitUntil([&] { return dorvdisplay::presentedPictures(m_whole.get()) > wholeBefore; }));
        const QImage expected = dorvtest::grabWidgetArea(m_whole.get());
        ASSERT_FALSE(expected.isNull());
        for (int level = 0; level < levels; ++level) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " + pattern.name +
                         ", method " + std::to_string(method) + ", " + view.name + ", vector level " +
                         std::to_string(level));
            dorvdisplay::limitVectorLevel(VectorLevel(level));
            const std::uint64_t rawBefore = dorvdisplay::presentedPictures(m_raw.get());
            ASSERT_EQ(show(pattern.format, method, raw.data(), kFilters[0], view, m_raw.get(), size), "");
            ASSERT_TRUE(waitForPictures(rawBefore, 0, false));
            ASSERT_EQ(firstDifference(dorvtest::grabWidgetArea(m_raw.get()), expected), "");
        }
    });
}

// One port kept across changes mid-stream, as the live view keeps it: every picture after a
// change of zoom, pan, rotation, window size, interpolation (the edge-aware one among them) or
// frame size is what a fresh port shows of the whole converted frame, never the sampling of the
// picture before. Every other frame is lent (read in place, as the client lends its buffer)
// instead of copied, and a lent frame is shown once more after a change of view alone.
TEST_F(ShownPartTest, APortKeptAcrossChangesShowsEachNewViewCorrectly)
{
    DORV_REQUIRE_SCREEN();
    const struct Step {
        FrameSize size;
        unsigned int method;
        const View* view;
    } steps[] = {
        {kLarge, 0, &kLargeViews[0]}, {kLarge, 0, &kLargeViews[1]}, {kLarge, 1, &kLargeViews[1]},
        {kLarge, 1, &kLargeViews[5]}, {kSmall, 1, &kLargeViews[5]}, {kSmall, 0, &kSmallViews[2]},
        {kLarge, 0, &kLargeViews[4]}, {kLarge, 0, &kLargeViews[6]}, {kLarge, 1, &kLargeViews[6]},
        {kLarge, 2, &kLargeViews[6]}, {kLarge, 2, &kLargeViews[2]}, {kLarge, 2, &kLargeViews[9]},
        {kSmall, 2, &kLargeViews[9]}, {kSmall, 2, &kSmallViews[1]}, {kLarge, 1, &kLargeViews[7]},
        {kLarge, 2, &kLargeViews[7]},
    };
    for (const Filter& filter : kFilters) {
        HB_HANDLE kept = HB_CreateHandle();
        ASSERT_EQ(HB_Init(kept, HB_FORMAT_BAYER_GB8, 1, 1), HB_OK);
        ASSERT_EQ(HB_AddSubPortEx(kept, 0, 0, filter.value), HB_OK);
        std::vector<std::uint8_t> lentFrame;  // held as long as the handle may read it
        // Sets the kept port to `view`, takes a frame with `push` (none: the one it has) and
        // shows it beside what a fresh port shows of the whole converted frame.
        const auto showsTheWholeFramesView = [&](const View& view, const std::vector<std::uint8_t>& whole,
                                                 unsigned int method, FrameSize size, const std::function<int()>& push) {
            m_raw->setGeometry(0, 0, view.windowWidth, view.windowHeight);
            m_whole->setGeometry(view.windowWidth + 20, 0, view.windowWidth, view.windowHeight);
            QApplication::processEvents();
            float angle = view.angle;
            const HB_ROTATION rotation{&angle, view.angle != 0.0f ? 1u : 0u, {0, 0, 1}, 0};
            const std::uint64_t rawBefore = dorvdisplay::presentedPictures(m_raw.get());
            const std::uint64_t wholeBefore = dorvdisplay::presentedPictures(m_whole.get());
            ASSERT_EQ(HB_SetDisplayRect(kept, 0, &view.display, &view.target), HB_OK);
            ASSERT_EQ(HB_Rotate(kept, 0, &rotation), HB_OK);
            ASSERT_EQ(HB_SetBayerInterpolation(kept, method), HB_OK);
            if (push) {
                ASSERT_EQ(push(), HB_OK);
            }
            ASSERT_EQ(HB_Display(kept, 0, std::uintptr_t(m_raw->winId())), HB_OK);
            ASSERT_EQ(show(HB_FORMAT_BGRX32, method, whole.data(), filter, view, m_whole.get(), size), "");
            ASSERT_TRUE(waitForPictures(rawBefore, wholeBefore));
            ASSERT_EQ(firstDifference(dorvtest::grabWidgetArea(m_raw.get()), dorvtest::grabWidgetArea(m_whole.get())),
                      "");
        };
        for (size_t s = 0; s < std::size(steps); ++s) {
            const Step& step = steps[s];
            const bool lend = s % 2 == 1;
            SCOPED_TRACE(std::string(filter.name) + ", " + std::to_string(step.size.width) + " wide, method " +
                         std::to_string(step.method) + ", " + step.view->name + (lend ? ", lent" : ", copied"));
            const std::vector<std::uint8_t> raw = mosaic(step.size);
            const std::vector<std::uint8_t> whole = convertedWhole(raw, WOX_IC_PIXEL_BAYER_GB8, step.method, step.size);
            ASSERT_FALSE(whole.empty());
            if (lend)
                lentFrame = raw;  // not lent now: the copied frame of the step before replaced it
            showsTheWholeFramesView(*step.view, whole, step.method, step.size, [&] {
                return lend ? HB_LendFrameData(kept, lentFrame.data(), step.size.width, step.size.height, 0)
                            : HB_UpdateFrameData(kept, raw.data(), step.size.width, step.size.height, 0);
            });
            if (HasFatalFailure())
                return;
            if (lend) {
                // The view of the step before, from the lent frame alone.
                SCOPED_TRACE(std::string("then ") + steps[s - 1].view->name);
                showsTheWholeFramesView(*steps[s - 1].view, whole, step.method, step.size, nullptr);
                if (HasFatalFailure())
                    return;
            }
        }
        HB_DestroyHandle(kept);
    }
}

// A stream into a window of video size, as a camera's frames reach a large live view: its
// pictures are written past the caches and handed to the X server in shared memory, and two of
// them take turns. Every picture after a change mid-stream (window size, rotation, upside down,
// a zoom into part of the window) is what a fresh port shows of the whole converted frame, a
// burst drawn on a thread of its own while the window shows them ends on its last frame exactly,
// and a picture is made anew only when the window's size changes, never per picture.
TEST_F(ShownPartTest, AStreamIntoAVideoSizedWindowReusesItsPicturesAndShowsEveryChangeExactly)
{
    DORV_REQUIRE_SCREEN();
    ASSERT_TRUE(dorvdisplay::sharedpicture::available()) << "the X server takes no shared pictures";
    constexpr FrameSize kVideo{1171, 659};  // odd, about three to two above the window
    // Window sizes that fit twice side by side on the test screen, each picture well beyond a
    // core's own cache (written past the caches), and the views a live view changes to.
    const View views[] = {
        {"whole, three to two", {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, 781, 439},
        {"upside down", {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 180.0f, 781, 439},
        {"turned left", {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 90.0f, 781, 439},
        {"zoomed, in part of the window", {0.3f, 0.8f, 0.2f, 0.7f}, {0.1f, 0.9f, 0.05f, 0.8f}, 0.0f, 781, 439},
        {"the window resized", {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, 743, 501},
        {"turned right, resized back", {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 270.0f, 781, 439},
    };
    // Nearest and Linear (the default of the GDI engine): the samplings that write their rows
    // straight into the picture.
    const Filter* const filters[] = {&kFilters[0], &kFilters[1]};
    // Frames that differ from one to the next, each with its whole conversion.
    const std::vector<std::uint8_t> first = mosaic(kVideo);
    const auto frameOf = [&](int n) {
        std::vector<std::uint8_t> raw = first;
        for (std::uint8_t& b : raw)
            b = std::uint8_t(b + 29 * n);
        return raw;
    };
    // Bayer nearest (bilinear makes its rows with the same stores).
    const unsigned int method = 0;
    int n = 0;
    for (const Filter* filter : filters) {
        SCOPED_TRACE(filter->name);
        HB_HANDLE kept = HB_CreateHandle();
        ASSERT_EQ(HB_Init(kept, HB_FORMAT_BAYER_RG8, 1, 1), HB_OK);
        ASSERT_EQ(HB_AddSubPortEx(kept, 0, 0, filter->value), HB_OK);
        ASSERT_EQ(HB_SetBayerInterpolation(kept, method), HB_OK);
        const std::uintptr_t rawId = std::uintptr_t(m_raw->winId());
        for (const View& view : views) {
            SCOPED_TRACE(view.name);
            if (m_raw->size() != QSize(view.windowWidth, view.windowHeight)) {
                m_raw->setGeometry(0, 0, view.windowWidth, view.windowHeight);
                m_whole->setGeometry(view.windowWidth + 20, 0, view.windowWidth, view.windowHeight);
                ASSERT_TRUE(waitUntil([&] {
                    return m_raw->windowHandle()->isExposed() && m_whole->windowHandle()->isExposed();
                }));
            }
            float angle = view.angle;
            const HB_ROTATION rotation{&angle, view.angle != 0.0f ? 1u : 0u, {0, 0, 1}, 0};
            ASSERT_EQ(HB_SetDisplayRect(kept, 0, &view.display, &view.target), HB_OK);
            ASSERT_EQ(HB_Rotate(kept, 0, &rotation), HB_OK);
            // Frames one after another, each put on screen before the next: from the third on,
            // the picture the window showed before is drawn into again.
            std::uint64_t madeBefore = 0;
            std::vector<std::uint8_t> raw;
            for (int i = 0; i < 4; ++i, ++n) {
                if (i == 2)
                    madeBefore = dorvdisplay::sharedpicture::allocations();
                raw = frameOf(n);
                const std::uint64_t before = dorvdisplay::presentedPictures(m_raw.get());
                ASSERT_EQ(HB_UpdateFrameData(kept, raw.data(), kVideo.width, kVideo.height, 0), HB_OK);
                ASSERT_EQ(HB_Display(kept, 0, rawId), HB_OK);
                ASSERT_TRUE(waitForPictures(before, 0, false));
            }
            EXPECT_EQ(dorvdisplay::sharedpicture::allocations(), madeBefore)
                << "pictures made while the window kept up with the frames";
            const std::vector<std::uint8_t> whole = convertedWhole(raw, WOX_IC_PIXEL_BAYER_RG8, method, kVideo);
            ASSERT_FALSE(whole.empty());
            const std::uint64_t wholeBefore = dorvdisplay::presentedPictures(m_whole.get());
            ASSERT_EQ(show(HB_FORMAT_BGRX32, method, whole.data(), *filter, view, m_whole.get(), kVideo), "");
            ASSERT_TRUE(waitForPictures(0, wholeBefore));
            ASSERT_EQ(firstDifference(dorvtest::grabWidgetArea(m_raw.get()), dorvtest::grabWidgetArea(m_whole.get())),
                      "");
        }

        // A burst from a thread of its own, lent frame after lent frame as fast as it draws,
        // while the GUI thread puts them on screen: however far it runs ahead of the window, it
        // never makes more than a third picture, and the window ends on its last frame.
        constexpr int kBurst = 12;
        std::vector<std::vector<std::uint8_t>> frames;
        for (int i = 0; i < kBurst; ++i)
            frames.push_back(frameOf(n + i));
        const std::uint64_t madeBefore = dorvdisplay::sharedpicture::allocations();
        std::atomic<bool> done{false};
        std::atomic<int> failures{0};
        std::thread drawer([&] {
            for (int i = 0; i < kBurst; ++i)
                if (HB_LendFrameData(kept, frames[size_t(i)].data(), kVideo.width, kVideo.height, 0) != HB_OK ||
                    HB_Display(kept, 0, rawId) != HB_OK)
                    ++failures;
            done = true;
        });
        waitUntil([&] { return done.load(); });
        drawer.join();
        ASSERT_EQ(failures.load(), 0);
        EXPECT_LE(dorvdisplay::sharedpicture::allocations() - madeBefore, 1u) << "pictures made during the burst";
        const std::vector<std::uint8_t> whole =
            convertedWhole(frames.back(), WOX_IC_PIXEL_BAYER_RG8, method, kVideo);
        const View& last = views[std::size(views) - 1];
        const std::uint64_t wholeBefore = dorvdisplay::presentedPictures(m_whole.get());
        ASSERT_EQ(show(HB_FORMAT_BGRX32, method, whole.data(), *filter, last, m_whole.get(), kVideo), "");
        ASSERT_TRUE(waitForPictures(0, wholeBefore));
        ASSERT_TRUE(waitUntil([&] {
            return firstDifference(dorvtest::grabWidgetArea(m_raw.get()), dorvtest::grabWidgetArea(m_whole.get()))
                .empty();
        })) << firstDifference(dorvtest::grabWidgetArea(m_raw.get()), dorvtest::grabWidgetArea(m_whole.get()));
        HB_DestroyHandle(kept);
    }
}

// Area shrinking shows on screen the mean of the frame pixels each screen pixel covers, weighted
// by the share it covers: at a cell's scale, at three to two, upside down, for a Mono8 frame and
// for the same frame pushed as BGRX32.
TEST_F(ShownPartTest, AreaShowsTheMeanOfTheFramePixelsEachScreenPixelCovers)
{
    DORV_REQUIRE_SCREEN();
    const std::vector<std::uint8_t> grey = mosaic(kLarge);
    std::vector<std::uint8_t> bgrx(grey.size() * 4);
    for (size_t i = 0; i < grey.size(); ++i) {
        std::fill(bgrx.begin() + std::ptrdiff_t(4 * i), bgrx.begin() + std::ptrdiff_t(4 * i + 3), grey[i]);
        bgrx[4 * i + 3] = 0;
    }
    const struct {
        const char* name;
        int width, height;
        float angle;
    } views[] = {{"a cell's scale", 156, 82, 0.0f}, {"three to two", 269, 141, 0.0f}, {"upside down", 190, 100, 180.0f}};
    const View whole{"", {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, 0, 0};
    for (const auto& v : views) {
        for (const bool raw : {true, false}) {
            SCOPED_TRACE(std::string(v.name) + (raw ? ", Mono8" : ", BGRX32"));
            m_raw->setGeometry(0, 0, v.width, v.height);
            m_whole->setGeometry(v.width + 20, 0, 10, 10);  // not over the picture
            QApplication::processEvents();
            View view = whole;
            view.angle = v.angle;
            const std::uint64_t before = dorvdisplay::presentedPictures(m_raw.get());
            ASSERT_EQ(show(raw ? HB_FORMAT_MONO8 : HB_FORMAT_BGRX32, 0, raw ? grey.data() : bgrx.data(), kFilters[2],
                           view, m_raw.get(), kLarge),
                      "");
            ASSERT_TRUE(waitForPictures(before, 0, false));
            const QImage shown = dorvtest::grabWidgetArea(m_raw.get());
            ASSERT_EQ(shown.size(), QSize(v.width, v.height));
            const double sx = double(kLarge.width) / v.width;
            const double sy = double(kLarge.height) / v.height;
            for (int j = 0; j < v.height; ++j)
                for (int i = 0; i < v.width; ++i) {
                    // The upright picture pixel shown here, and the frame area it covers.
                    const int ui = v.angle != 0.0f ? v.width - 1 - i : i;
                    const int uj = v.angle != 0.0f ? v.height - 1 - j : j;
                    const double ax = ui * sx, bx = ax + sx, ay = uj * sy, by = ay + sy;
                    double sum = 0;
                    for (int y = int(ay); y < std::min(kLarge.height, int(std::ceil(by))); ++y)
                        for (int x = int(ax); x < std::min(kLarge.width, int(std::ceil(bx))); ++x)
                            sum += (std::min(bx, x + 1.0) - std::max(ax, double(x))) *
                                   (std::min(by, y + 1.0) - std::max(ay, double(y))) *
                                   grey[size_t(y) * kLarge.width + size_t(x)];
                    const double mean = sum / (sx * sy);
                    const QRgb p = shown.pixel(i, j);
                    ASSERT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << describe(p);
                    ASSERT_LE(std::fabs(qRed(p) - mean), 1.5)
                        << "pixel (" << i << ", " << j << ") shows " << qRed(p) << " for a mean of " << mean;
                }
        }
    }
}

// A YUV 4:2:2 frame on screen shows the colours a picture saved from it holds: the live view
// and the codec read the camera's bytes alike (BT.601 over the full range of a byte), whole,
// enlarged and turned, with every filter. An odd width runs pixel pairs across row ends.
TEST_F(ShownPartTest, YuvFramesShowWhatAPictureSavedFromThemHolds)
{
    DORV_REQUIRE_SCREEN();
    const struct {
        const char* name;
        unsigned int format;
        std::uint32_t codec;
    } kYuv[] = {{"YUV422 UYVY", HB_FORMAT_YUV422_UYVY, WOX_IC_PIXEL_YUV422_UYVY},
                {"YUV422 YUYV", HB_FORMAT_YUV422_YUYV, WOX_IC_PIXEL_YUV422_YUYV}};
    // Dark and light lumas and strong chroma both ways: a studio-range reading crushes the
    // first and shifts the rest.
    std::vector<std::uint8_t> raw(size_t(kWidth) * kHeight * 2);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = std::uint8_t((i * 37 + (i / 7) * 11 + (i % 4 == 1 ? 0 : 90)) & 0xFF);
    const View oneToOne{"whole, one to one", {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, kWidth,
                        kHeight};
    const View* views[] = {&oneToOne, &kSmallViews[1], &kSmallViews[4]};
    for (const auto& yuv : kYuv) {
        const std::vector<std::uint8_t> whole = convertedWhole(raw, yuv.codec, 0);
        ASSERT_FALSE(whole.empty()) << yuv.name;
        for (const View* view : views) {
            m_raw->setGeometry(0, 0, view->windowWidth, view->windowHeight);
            m_whole->setGeometry(view->windowWidth + 20, 0, view->windowWidth, view->windowHeight);
            ASSERT_TRUE(waitUntil([&] {
                return m_raw->windowHandle() && m_raw->windowHandle()->isExposed() && m_whole->windowHandle() &&
                       m_whole->windowHandle()->isExposed();
            }));
            QApplication::sync();
            QApplication::processEvents();
            for (const Filter& filter : kFilters) {
                SCOPED_TRACE(std::string(yuv.name) + ", " + view->name + ", " + filter.name);
                const std::uint64_t rawBefore = dorvdisplay::presentedPictures(m_raw.get());
                const std::uint64_t wholeBefore = dorvdisplay::presentedPictures(m_whole.get());
                ASSERT_EQ(show(yuv.format, 0, raw.data(), filter, *view, m_raw.get()), "");
                ASSERT_EQ(show(HB_FORMAT_BGRX32, 0, whole.data(), filter, *view, m_whole.get()), "");
                ASSERT_TRUE(waitForPictures(rawBefore, wholeBefore));
                ASSERT_EQ(firstDifference(dorvtest::grabWidgetArea(m_raw.get()),
                                          dorvtest::grabWidgetArea(m_whole.get())),
                          "");
            }
        }
    }
}

// The GDI library takes the mosaics too, with its fixed bilinear scaling; an unknown
// interpolation is refused and leaves the method in use.
TEST_F(ShownPartTest, WoxRenderShowsRawMosaicsAsTheWholeConvertedFrame)
{
    DORV_REQUIRE_SCREEN();
    const std::vector<std::uint8_t> raw = mosaic();
    m_raw->setGeometry(0, 0, 70, 50);
    m_whole->setGeometry(90, 0, 70, 50);
    for (const Pattern& pattern : kPatterns) {
        SCOPED_TRACE(pattern.name);
        const std::vector<std::uint8_t> whole = convertedWhole(raw, pattern.codec, 1);
        const std::uint64_t rawBefore = dorvdisplay::presentedPictures(m_raw.get());
        const std::uint64_t wholeBefore = dorvdisplay::presentedPictures(m_whole.get());
        WOXR_HANDLE a = WOXR_CreateHandle();
        WOXR_HANDLE b = WOXR_CreateHandle();
        ASSERT_EQ(WOXR_Init(a, pattern.woxr, 1, 1), WOXR_OK);
        ASSERT_EQ(WOXR_SetBayerInterpolation(a, 1), WOXR_OK);
        EXPECT_EQ(WOXR_SetBayerInterpolation(a, 3), WOXR_E_INVALID_ARGUMENT);
        ASSERT_EQ(WOXR_Init(b, WOXR_FORMAT_BGRX32, 1, 1), WOXR_OK);
        ASSERT_EQ(WOXR_AddSubPort(a, 0), WOXR_OK);
        ASSERT_EQ(WOXR_AddSubPort(b, 0), WOXR_OK);
        ASSERT_EQ(WOXR_UpdateFrameData(a, raw.data(), kWidth, kHeight, 0), WOXR_OK);
        ASSERT_EQ(WOXR_UpdateFrameData(b, whole.data(), kWidth, kHeight, 0), WOXR_OK);
        ASSERT_EQ(WOXR_Display(a, 0, std::uintptr_t(m_raw->winId())), WOXR_OK);
        ASSERT_EQ(WOXR_Display(b, 0, std::uintptr_t(m_whole->winId())), WOXR_OK);
        WOXR_DestroyHandle(a);
        WOXR_DestroyHandle(b);
        ASSERT_TRUE(waitForPictures(rawBefore, wholeBefore));
        ASSERT_EQ(firstDifference(dorvtest::grabWidgetArea(m_raw.get()), dorvtest::grabWidgetArea(m_whole.get())), "");
    }
}

}  // namespace
