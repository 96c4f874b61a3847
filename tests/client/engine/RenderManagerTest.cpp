// QRenderManager: its rules as tables, and its threads drawing frames of a frame source
// into real (offscreen) windows through both display libraries.
#include "QRenderManager.h"

#include "HyperBlit.h"
#include "JUXCustomTestResponder.h"
#include "LogCapture.h"
#include "QFunction.h"
#include "QImageCodecProc.h"
#include "TestEnvironment.h"
#include "WoxRender.h"

#include <QApplication>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct QRenderManagerTestAccess {
    static bool portThreadRunning(QRenderManager& m)
    {
        std::lock_guard<std::mutex> guard(m.m_threadLock);
        return m.m_portThread.joinable();
    }
    static bool anyThreadRunning(QRenderManager& m)
    {
        std::lock_guard<std::mutex> guard(m.m_threadLock);
        return m.m_portThread.joinable() || m.m_renderThread.joinable() || m.m_rateThread.joinable();
    }
    static bool hasHandle(QRenderManager& m) { return m.m_hbHandle.load() || m.m_woxrHandle.load(); }
    static bool hasHyperBlitHandle(QRenderManager& m) { return m.m_hbHandle.load() != nullptr; }
    static bool engineSetUp(QRenderManager& m) { return m.m_engineSetUp.load(); }
};

using Access = QRenderManagerTestAccess;

namespace {

constexpr uint32_t kMono8 = 0x01080001;
constexpr uint32_t kMono10 = 0x01100003;
constexpr uint32_t kMono10Packed = 0x010C0004;
constexpr uint32_t kMono12 = 0x01100005;
constexpr uint32_t kMono12Packed = 0x010C0006;
constexpr uint32_t kBayerRG8 = 0x01080009;
constexpr uint32_t kBayerGB12Packed = 0x010C002C;
constexpr uint32_t kBayerBG16 = 0x01100031;
constexpr uint32_t kRgb8 = 0x02180014;
constexpr uint32_t kBgr8 = 0x02180015;
constexpr uint32_t kYuv422 = 0x0210001F;
constexpr uint32_t kYuyv = 0x02100032;
constexpr uint32_t kJpeg = 0x80180001;

// ---- Rules ------------------------------------------------------------------------------

TEST(RenderManagerRules, DisplayIntervalFollowsRateCapTriggerAndMeasuredRate)
{
    struct Case {
        float cameraRate;
        uint32_t cap;
        uint32_t trigger;
        float displayRate;
        int correctionIn;
        int interval;
        int correctionOut;
    };
    const Case cases[] = {
        {100.0f, 30, 0, 30.0f, 0, 33, 0},   // mode 14 caps at 30 per second
        {100.0f, 60, 0, 60.0f, 0, 16, 0},   // mode 15 at 60
        {5.0f, 30, 0, 5.0f, 0, 200, 0},     // a slow camera is drawn at its own pace
        {5.0f, 30, 1, 5.0f, 0, 30, 0},      // in trigger mode never above 30 ms
        {-1.0f, 30, 0, 0.0f, 0, 30, 0},     // rate not measured yet: the default
        {-1.0f, 60, 0, 45.0f, 3, 27, 3},    // ... and the correction stays as it is
        {0.0f, 30, 0, 0.0f, 0, 30, 0},
        {0.5f, 30, 0, 0.0f, 0, 30, 0},      // below one frame a second: no target
        {30.0f, 30, 0, 20.0f, 0, 32, 1},    // drawn too slowly: shorter interval
        {30.0f, 30, 0, 40.0f, 0, 34, -1},   // too fast: longer
        {30.0f, 30, 0, 29.0f, 0, 33, 0},    // within one frame: unchanged
        {1000.0f, 60, 0, 10.0f, 20, 1, 21}, // never below 1 ms
        {1.0f, 30, 0, 3.0f, -5, 1000, -6},  // never above 1000 ms
    };
    for (const Case& c : cases) {
        int correction = c.correctionIn;
        EXPECT_EQ(QRenderManager::ComputeDisplayInterval(c.cameraRate, c.cap, c.trigger, c.displayRate, &correction),
                  c.interval)
            << "rate " << c.cameraRate << " cap " << c.cap << " trigger " << c.trigger;
        EXPECT_EQ(correction, c.correctionOut) << "rate " << c.cameraRate;
    }
}

TEST(RenderManagerRules, RenderModesGiveFiltersAndVerticalSync)
{
    const struct {
        int mode;
        uint32_t filter;
    } filters[] = {{17, 0}, {18, 1}, {19, 2}, {20, 3}, {21, 6}, {22, 7}};
    for (const auto& c : filters) {
        uint32_t filter = 99;
        EXPECT_TRUE(QRenderManager::FilterOfRenderMode(c.mode, &filter)) << c.mode;
        EXPECT_EQ(filter, c.filter) << c.mode;
        EXPECT_FALSE(QRenderManager::VerticalSyncOfRenderMode(c.mode, nullptr)) << c.mode;
    }
    uint32_t sync = 99;
    EXPECT_TRUE(QRenderManager::VerticalSyncOfRenderMode(23, &sync));
    EXPECT_EQ(sync, 1u);
    EXPECT_TRUE(QRenderManager::VerticalSyncOfRenderMode(24, &sync));
    EXPECT_EQ(sync, 0u);
    for (int other : {14, 16, 25, -1}) {
        EXPECT_FALSE(QRenderManager::FilterOfRenderMode(other, nullptr)) << other;
        EXPECT_FALSE(QRenderManager::VerticalSyncOfRenderMode(other, nullptr)) << other;
    }
}

TEST(RenderManagerRules, AnglePredicatesWorkOnWholeDegreesOfAnyTurn)
{
    const struct {
        float angle;
        bool none, quarter, half, threeQuarter;
    } cases[] = {
        {0, true, false, false, false},     {90, false, true, false, false},
        {180, false, false, true, false},   {270, false, true, false, true},
        {360, true, false, false, false},   {450, false, true, false, false},
        {630, false, true, false, true},    {-90, false, true, false, true},
        {720.2f, true, false, false, false}, {89.6f, false, true, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QRenderManager::IsRotateNone(c.angle), c.none) << c.angle;
        EXPECT_EQ(QRenderManager::IsRotate90(c.angle), c.quarter) << c.angle;
        EXPECT_EQ(QRenderManager::IsRotate180(c.angle), c.half) << c.angle;
        EXPECT_EQ(QRenderManager::IsRotate270(c.angle), c.threeQuarter) << c.angle;
    }
}

TEST(RenderManagerRules, OverviewOutlineTurnsCounterClockwiseWithThePicture)
{
    // The upper-left quarter of the frame; turned a quarter counter-clockwise it lies
    // lower left, upside down lower right, three quarters upper right.
    const RenderRect upperLeft = {0.0f, 0.5f, 0.0f, 0.5f};
    const struct {
        float angle;
        RenderRect expected;
    } cases[] = {
        {0, {0.0f, 0.5f, 0.0f, 0.5f}},
        {90, {0.0f, 0.5f, 0.5f, 1.0f}},
        {180, {0.5f, 1.0f, 0.5f, 1.0f}},
        {270, {0.5f, 1.0f, 0.0f, 0.5f}},
    };
    for (const auto& c : cases) {
        const RenderRect r = QRenderManager::RotatedRect(upperLeft, c.angle);
        EXPECT_FLOAT_EQ(r.left, c.expected.left) << c.angle;
        EXPECT_FLOAT_EQ(r.right, c.expected.right) << c.angle;
        EXPECT_FLOAT_EQ(r.top, c.expected.top) << c.angle;
        EXPECT_FLOAT_EQ(r.bottom, c.expected.bottom) << c.angle;
    }
}

TEST(RenderManagerRules, EngineInitFormatsByPixelFormat)
{
    const struct {
        uint32_t pixelType;
        bool d3dOk;
        uint32_t d3d;
        bool gdiOk;
        uint32_t gdi;
    } cases[] = {
        {kMono8, true, 0x40000, true, 3},          {kMono10, true, 0x40002, true, 3},
        {kMono12, true, 0x40004, true, 3},         {kMono10Packed, true, 0x40006, true, 3},
        {kMono12Packed, true, 0x40008, true, 3},   {kBayerRG8, true, 0x50001, true, 5},
        {kBayerGB12Packed, true, 0x1000, true, 2}, {kBayerBG16, true, 0x1000, true, 2},
        {kYuv422, true, 8, true, 1},               {kYuyv, true, 0x22000, true, 1},
        {kRgb8, true, 0x2000, true, 1},            {kJpeg, true, 0x2000, true, 1},
        {kBgr8, false, 0, false, 0},               {0xFFFFFFFFu, false, 0, false, 0},
    };
    for (const auto& c : cases) {
        uint32_t format = 0;
        EXPECT_EQ(QRenderManager::Direct3DInitFormat(c.pixelType, &format), c.d3dOk) << std::hex << c.pixelType;
        if (c.d3dOk) {
            EXPECT_EQ(format, c.d3d) << std::hex << c.pixelType;
        }
        format = 0;
        EXPECT_EQ(QRenderManager::GDIInitFormat(c.pixelType, &format), c.gdiOk) << std::hex << c.pixelType;
        if (c.gdiOk) {
            EXPECT_EQ(format, c.gdi) << std::hex << c.pixelType;
        }
    }
}

TEST(RenderManagerRules, SourceAndDisplaySizesByFormatAndEngine)
{
    const uint32_t w = 100, h = 10;
    const struct {
        uint32_t pixelType;
        size_t source, gdi, d3d;
    } cases[] = {
        {kMono8, 1000, 1000, 1000},       {kBayerRG8, 1000, 4000, 4000},
        {kMono10Packed, 1500, 1000, 1500}, {kBayerGB12Packed, 1500, 4000, 4000},
        {kMono12, 2000, 1000, 2000},      {kYuv422, 2000, 3000, 2000},
        {kRgb8, 3000, 3000, 3000},        {kJpeg, 3000, 3000, 3000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QRenderManager::SourceSize(c.pixelType, w, h), c.source) << std::hex << c.pixelType;
        EXPECT_EQ(QRenderManager::DisplaySize(QRenderManager::kEngineGDI, c.pixelType, w, h), c.gdi)
            << std::hex << c.pixelType;
        EXPECT_EQ(QRenderManager::DisplaySize(QRenderManager::kEngineDirect3D, c.pixelType, w, h), c.d3d)
            << std::hex << c.pixelType;
    }
    // Sizes are computed wide: no 32-bit wrap for the largest formats.
    EXPECT_EQ(QRenderManager::SourceSize(kRgb8, 65535, 65535), size_t(65535) * 65535 * 3);
}

// ---- Threads drawing into windows ------------------------------------------------------

// A camera stand-in for the frame callback: uniform frames of one byte value, copied over
// the whole destination (as the camera task's copy does), with a settable rate.
struct FrameSource {
    std::mutex lock;  // guards bytes and value
    std::vector<uint8_t> bytes;
    std::atomic<int> calls{0};
    std::atomic<size_t> largestRequest{0};
    std::atomic<float> rate{25.0f};
    std::atomic<bool> deliver{true};

    void set(size_t length, uint8_t value)
    {
        std::lock_guard<std::mutex> guard(lock);
        bytes.assign(length, value);
    }
    void set(std::vector<uint8_t> frame)
    {
        std::lock_guard<std::mutex> guard(lock);
        bytes = std::move(frame);
    }

    static void CallBack(void* dest, size_t destSize, float* frameRate, bool* success, void* user)
    {
        auto* self = static_cast<FrameSource*>(user);
        ++self->calls;
        if (destSize > self->largestRequest.load())
            self->largestRequest = destSize;
        std::lock_guard<std::mutex> guard(self->lock);
        *success = self->deliver.load() && !self->bytes.empty();
        if (!*success)
            return;
        // Writes every byte it is offered: a destination smaller than it says shows up
        // under AddressSanitizer.
        std::memset(dest, self->bytes[0], destSize);
        std::memcpy(dest, self->bytes.data(), std::min(destSize, self->bytes.size()));
        *frameRate = self->rate.load();
    }
};

class RenderManagerTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        ASSERT_EQ(m_codec.CreateHandle(), 0);
        m_window = makeWindow(96, 64);
        m_manager = std::make_unique<QRenderManager>(4);
        m_manager->SetFrameCallBack(&FrameSource::CallBack, &m_source);
        m_manager->SetCodec(&m_codec);
        m_manager->SetCameraNameSource([] { return QStringLiteral("Cam4"); });
    }
    void TearDown() override
    {
        m_manager.reset();
        m_window.reset();
        m_port.reset();
        QApplication::processEvents();
        QFunction::ReleaseInstance();
        dorvtest::IsolatedTest::TearDown();
    }

    static std::unique_ptr<QWidget> makeWindow(int width, int height)
    {
        auto widget = std::make_unique<QWidget>();
        widget->resize(width, height);
        widget->winId();
        widget->show();
        return widget;
    }

    static uintptr_t idOf(QWidget* widget) { return uintptr_t(widget->winId()); }

    static QRgb centre(QWidget* widget)
    {
        const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return image.pixel(image.width() / 2, image.height() / 2);
    }

    // Starts a format and waits until the window shows the source's grey value.
    void startShowing(uint32_t pixelType, uint32_t width, uint32_t height, int engine, uint8_t value)
    {
        m_source.set(QRenderManager::SourceSize(pixelType, width, height), value);
        m_manager->SetDisplayWindow(idOf(m_window.get()));
        m_manager->SetFrameReady(false);
        m_manager->SetImageFormat(pixelType, width, height, 0, engine);
        ASSERT_EQ(m_manager->Start(), 0);
        m_manager->SetFrameReady(true);
    }

    bool showsGrey(QWidget* widget, int grey, int tolerance = 2)
    {
        const QRgb pixel = centre(widget);
        return std::abs(qRed(pixel) - grey) <= tolerance && std::abs(qGreen(pixel) - grey) <= tolerance &&
               std::abs(qBlue(pixel) - grey) <= tolerance;
    }

    QImageCodecProc m_codec;
    FrameSource m_source;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QWidget> m_port;
    std::unique_ptr<QRenderManager> m_manager;
};

class RenderManagerEngineTest : public RenderManagerTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(RenderManagerEngineTest, DrawsTheNewestFrameIntoTheWindowAndMeasuresTheRate)
{
    const int engine = GetParam();
    startShowing(kMono8, 64, 48, engine, 200);
    EXPECT_TRUE(m_manager->IsStarted());
    ASSERT_TRUE(dorvtest::waitUntil([&] { return showsGrey(m_window.get(), 200); }));
    EXPECT_TRUE(m_manager->IsEngineReady());
    EXPECT_TRUE(m_manager->RefreshDisplay());

    // An 8-bit Bayer frame is demosaiced where the window shows it; a flat mosaic stays grey.
    m_manager->SetFrameReady(false);
    m_source.set(64 * 48, 90);
    m_manager->SetImageFormat(kBayerRG8, 64, 48, 0, engine);
    ASSERT_EQ(m_manager->Start(), 0);
    m_manager->SetFrameReady(true);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return showsGrey(m_window.get(), 90, 3); }));

    // The display rate is measured over whole seconds of draws.
    EXPECT_TRUE(dorvtest::waitUntil([&] { return m_manager->GetActualRenderRate() > 5.0f; }, 4000));
}

// A camera switched mid-stream to a format neither engine takes, and back: the window keeps
// the last picture and the display rate says nothing is drawn, not the draws made before the
// switch; back at a format the engine takes, the new frames are shown again and the first
// rate measured counts only the draws made since.
TEST_P(RenderManagerEngineTest, TheDisplayRateAfterAFormatChangeCountsOnlyTheDrawsMadeSince)
{
    const int engine = GetParam();
    JUXCustomTestResponder boxes;
    startShowing(kMono8, 64, 48, engine, 200);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return showsGrey(m_window.get(), 200); }));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return m_source.calls.load() >= 25 && m_manager->GetActualRenderRate() > 0.0f; }));

    // BGR8: nothing drawn. Every round of the render thread still pulls a frame; sixty of them
    // take well over the second a measurement spans, however slowly they come.
    m_manager->SetFrameReady(false);
    m_source.set(QRenderManager::SourceSize(kBgr8, 64, 48), 40);
    m_manager->SetImageFormat(kBgr8, 64, 48, 0, engine);
    ASSERT_EQ(m_manager->Start(), 0);
    m_manager->SetFrameReady(true);
    // From the first round that meets the format on, nothing is drawn.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !m_manager->IsEngineReady(); }));
    const int undrawnFrom = m_source.calls.load();
    float shown = 0.0f;
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        shown = std::max(shown, m_manager->GetActualRenderRate());
        return m_source.calls.load() >= undrawnFrom + 60;
    }));
    EXPECT_EQ(shown, 0.0f) << "a display rate while nothing was drawn";
    EXPECT_TRUE(showsGrey(m_window.get(), 200)) << "the last picture is kept";

    // Mono8 again: its frames are shown and measured on their own.
    m_manager->SetFrameReady(false);
    m_source.set(QRenderManager::SourceSize(kMono8, 64, 48), 60);
    m_manager->SetImageFormat(kMono8, 64, 48, 0, engine);
    ASSERT_EQ(m_manager->Start(), 0);
    m_manager->SetFrameReady(true);
    const int drawnFrom = m_source.calls.load();
    EXPECT_TRUE(dorvtest::waitUntil([&] { return showsGrey(m_window.get(), 60); }));
    float rate = 0.0f;
    ASSERT_TRUE(dorvtest::waitUntil([&] { return (rate = m_manager->GetActualRenderRate()) > 0.0f; }, 4000));
    // A second or more of draws, each after a frame pulled (one may have been under way).
    EXPECT_LE(rate, float(m_source.calls.load() - drawnFrom + 1));
}

INSTANTIATE_TEST_SUITE_P(BothEngines, RenderManagerEngineTest,
                         ::testing::Values(QRenderManager::kEngineGDI, QRenderManager::kEngineDirect3D));

TEST_F(RenderManagerTest, DisplayOffHiddenCellOrNoWindowStopsPulling)
{
    startShowing(kMono8, 32, 32, QRenderManager::kEngineGDI, 50);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return showsGrey(m_window.get(), 50); }));

    for (int step = 0; step < 3; ++step) {
        if (step == 0)
            m_manager->SetDisplayMode(QRenderManager::kDisplayModeOff);
        else if (step == 1)
            m_manager->SetRenderShow(false);
        else
            m_manager->SetDisplayWindow(0);
        // One round may be in flight; after it no further frame is asked for.
        const int before = m_source.calls.load();
        dorvtest::waitUntil([] { return false; }, 150);
        const int settled = m_source.calls.load();
        dorvtest::waitUntil([] { return false; }, 150);
        EXPECT_LE(settled - before, 1) << step;
        EXPECT_EQ(m_source.calls.load(), settled) << step;
        // The last frame stays in the window.
        EXPECT_TRUE(showsGrey(m_window.get(), 50)) << step;
        m_manager->SetDisplayMode(QRenderManager::kDisplayMode30);
        m_manager->SetRenderShow(true);
        m_manager->SetDisplayWindow(idOf(m_window.get()));
        const int resumed = m_source.calls.load();
        EXPECT_TRUE(dorvtest::waitUntil([&] { return m_source.calls.load() > resumed + 2; })) << step;
    }
    EXPECT_TRUE(m_manager->IsDisplayEnabled());
}

TEST_F(RenderManagerTest, RateThreadSetsTheIntervalFromTheCameraRate)
{
    m_source.rate = 5.0f;
    startShowing(kMono8, 32, 32, QRenderManager::kEngineGDI, 10);
    // 200 ms, give or take the correction of the first seconds' measured rate.
    EXPECT_TRUE(dorvtest::waitUntil([&] { return std::abs(m_manager->GetDisplayInterval() - 200) <= 3; }, 4000));
    m_manager->SetTriggerMode(1);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return m_manager->GetDisplayInterval() == 30; }, 4000));
}

TEST_F(RenderManagerTest, FormatGrowthWhileTheRenderThreadCopiesStaysInsideTheBuffer)
{
    // The source size and the buffer change together: every request the render thread
    // makes fits the buffer it passes (the source writes the whole request).
    startShowing(kMono8, 16, 16, QRenderManager::kEngineDirect3D, 1);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return m_source.calls.load() > 2; }));
    for (uint32_t side = 24; side <= 256; side += 29) {
        m_manager->SetFrameReady(false);
        m_source.set(QRenderManager::SourceSize(kRgb8, side, side), uint8_t(side));
        m_manager->SetImageFormat(kRgb8, side, side, 0, QRenderManager::kEngineDirect3D);
        ASSERT_EQ(m_manager->Start(), 0);
        m_manager->SetFrameReady(true);
        const int calls = m_source.calls.load();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return m_source.calls.load() > calls; }));
    }
    EXPECT_EQ(m_source.largestRequest.load(), size_t(256) * 256 * 3 + QRenderManager::kFrameRecordSize);
}

TEST_F(RenderManagerTest, StopJoinsTheOverviewPortThreadBeforeReleasingTheHandles)
{
    startShowing(kMono8, 32, 32, QRenderManager::kEngineDirect3D, 120);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return showsGrey(m_window.get(), 120); }));
    m_port = makeWindow(48, 48);
    ASSERT_TRUE(m_manager->AddSubPort(1, idOf(m_port.get()), true));
    EXPECT_TRUE(Access::portThreadRunning(*m_manager));
    // The overview shows the picture with the outline of the main view along its edge.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return showsGrey(m_port.get(), 120); }));

    m_manager->Stop();
    EXPECT_FALSE(Access::anyThreadRunning(*m_manager));
    EXPECT_FALSE(Access::hasHandle(*m_manager));
    EXPECT_FALSE(m_manager->IsStarted());
    // The windows go away right after; nothing draws into them any more.
    m_port.reset();
    QApplication::processEvents();
    m_manager->DelSubPort(1);
    m_manager->Stop();
}

// Mosaics are lent to the display library, which reads them in place: the next frames go into
// the other source buffer, never into the one the main view and the overview's port thread may
// still be drawing from. Every picture on either window is one whole frame, and the windows end
// on the last one (run under ThreadSanitizer, a frame written into the lent buffer is a race).
TEST_F(RenderManagerTest, FramesKeepComingWhileTheLibraryReadsTheLentOne)
{
    constexpr uint32_t kSide = 64;
    const uint8_t greys[2] = {40, 200};
    startShowing(kBayerRG8, kSide, kSide, QRenderManager::kEngineDirect3D, greys[0]);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return showsGrey(m_window.get(), greys[0], 3); }));
    m_port = makeWindow(48, 48);
    ASSERT_TRUE(m_manager->AddSubPort(1, idOf(m_port.get()), false));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return showsGrey(m_port.get(), greys[0], 3); }));

    // One grey all over, the one or the other.
    const auto whole = [&](QWidget* widget) {
        const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb first = image.pixel(image.width() / 2, image.height() / 2);
        if (std::abs(qRed(first) - greys[0]) > 3 && std::abs(qRed(first) - greys[1]) > 3)
            return false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != first)
                    return false;
        return true;
    };
    const size_t bytes = QRenderManager::SourceSize(kBayerRG8, kSide, kSide);
    int frames = 0;
    const int callsBefore = m_source.calls.load();
    bool allWhole = true;
    // The frames change while the render thread takes them and both threads draw them.
    dorvtest::waitUntil([&] {
        m_source.set(bytes, greys[++frames % 2]);
        allWhole = allWhole && whole(m_window.get()) && whole(m_port.get());
        return !allWhole || (frames >= 60 && m_source.calls.load() >= callsBefore + 30);
    });
    EXPECT_TRUE(allWhole);
    EXPECT_GE(m_source.calls.load(), callsBefore + 30);
    const uint8_t last = greys[frames % 2];
    EXPECT_TRUE(dorvtest::waitUntil(
        [&] { return showsGrey(m_window.get(), last, 3) && showsGrey(m_port.get(), last, 3); }));
    m_manager->DelSubPort(1);
}

TEST_F(RenderManagerTest, OverviewPortAddedBeforeTheEngineJoinsItAtSetUp)
{
    m_port = makeWindow(48, 48);
    dorvtest::LogCapture log;
    // No engine yet: the port cannot be added to a library; the call still succeeds.
    EXPECT_TRUE(m_manager->AddSubPort(1, idOf(m_port.get()), false));
    EXPECT_TRUE(log.contains("AddSubPort Failed"));
    startShowing(kMono8, 32, 32, QRenderManager::kEngineGDI, 160);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return showsGrey(m_port.get(), 160); }));
    m_manager->DelSubPort(1);
    EXPECT_FALSE(Access::portThreadRunning(*m_manager));
}

TEST_F(RenderManagerTest, RotationKeepsAnglesInOneTurnAndNeedsTheDirect3DEngine)
{
    m_manager->RotateLeft();
    EXPECT_EQ(m_manager->GetRotateAngle(), 0.0f) << "nothing is shown yet";

    startShowing(kMono8, 32, 32, QRenderManager::kEngineDirect3D, 10);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return Access::engineSetUp(*m_manager); }));
    m_manager->RotateRight();
    EXPECT_EQ(m_manager->GetRotateAngle(), 270.0f);
    EXPECT_TRUE(m_manager->IsRotate270());
    EXPECT_TRUE(m_manager->IsRotate90());
    m_manager->RotateLeft();
    m_manager->RotateLeft();
    EXPECT_EQ(m_manager->GetRotateAngle(), 90.0f);
    for (int i = 0; i < 3; ++i)
        m_manager->RotateLeft();
    EXPECT_EQ(m_manager->GetRotateAngle(), 0.0f);
    EXPECT_TRUE(m_manager->IsRotateNone());

    // A filter change re-adds the main port and keeps the turn.
    m_manager->RotateLeft();
    dorvtest::LogCapture log;
    m_manager->SetHBMode(19);
    m_manager->SetHBMode(23);
    EXPECT_EQ(log.count("Failed"), 0);
    EXPECT_EQ(m_manager->GetRotateAngle(), 90.0f);

    // A new format starts upright.
    m_manager->SetImageFormat(kMono8, 40, 40, 0, QRenderManager::kEngineDirect3D);
    ASSERT_EQ(m_manager->Start(), 0);
    EXPECT_EQ(m_manager->GetRotateAngle(), 0.0f);
}

// An RGB8 frame with a colour per quadrant: red, green / blue, white.
std::vector<uint8_t> quadrantFrame(int side)
{
    std::vector<uint8_t> bytes(size_t(side) * side * 3);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int quadrant = (y >= side / 2 ? 2 : 0) + (x >= side / 2 ? 1 : 0);
            static const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
            std::memcpy(&bytes[(size_t(y) * side + x) * 3], colours[quadrant], 3);
        }
    }
    return bytes;
}

// The colour in the window's top-left quadrant: 0 red, 1 green, 2 blue, 3 white, -1 other.
int topLeftQuadrant(QWidget* widget)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb p = image.pixel(image.width() / 4, image.height() / 4);
    const bool r = qRed(p) > 200, g = qGreen(p) > 200, b = qBlue(p) > 200;
    if (r && g && b)
        return 3;
    if (r && !g && !b)
        return 0;
    if (g && !r && !b)
        return 1;
    if (b && !r && !g)
        return 2;
    return -1;
}

TEST_F(RenderManagerTest, RestartTurnsTheKeptHandleUprightWithTheAngle)
{
    m_source.set(quadrantFrame(32));
    const auto start = [&] {
        // What the grab thread does with the first frame of every acquisition.
        m_manager->SetFrameReady(false);
        m_manager->SetImageFormat(kRgb8, 32, 32, 0, QRenderManager::kEngineDirect3D);
        ASSERT_EQ(m_manager->Start(), 0);
        m_manager->SetFrameReady(true);
    };
    m_manager->SetDisplayWindow(idOf(m_window.get()));
    start();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return topLeftQuadrant(m_window.get()) == 0; }));

    m_manager->RotateLeft();  // counter-clockwise: the top-right quadrant comes to the top left
    ASSERT_TRUE(dorvtest::waitUntil([&] { return topLeftQuadrant(m_window.get()) == 1; }));

    // Acquisition stopped and started again: same format, the handle is kept.
    start();
    EXPECT_EQ(m_manager->GetRotateAngle(), 0.0f);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return topLeftQuadrant(m_window.get()) == 0; }))
        << "the picture must be upright like the stored angle";
}

TEST_F(RenderManagerTest, ATurnAskedForBeforeTheFirstDrawingIsKeptAndShown)
{
    // Acquisition has started but the render thread has not made its handle yet (here: the
    // window comes later). The user's turn must not be dropped.
    m_source.set(quadrantFrame(32));
    m_manager->SetFrameReady(false);
    m_manager->SetImageFormat(kRgb8, 32, 32, 0, QRenderManager::kEngineDirect3D);
    ASSERT_EQ(m_manager->Start(), 0);
    m_manager->SetFrameReady(true);
    ASSERT_FALSE(Access::engineSetUp(*m_manager));
    m_manager->RotateLeft();
    EXPECT_EQ(m_manager->GetRotateAngle(), 90.0f);

    m_manager->SetDisplayWindow(idOf(m_window.get()));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return topLeftQuadrant(m_window.get()) == 1; }))
        << "the picture must show the stored turn";
}

TEST_F(RenderManagerTest, EngineSwitchDrawsEveryPortThroughTheNewEngineOnly)
{
    startShowing(kMono8, 32, 32, QRenderManager::kEngineDirect3D, 100);
    m_port = makeWindow(48, 48);
    ASSERT_TRUE(m_manager->AddSubPort(1, idOf(m_port.get()), false));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return showsGrey(m_window.get(), 100) && showsGrey(m_port.get(), 100); }));

    // Acquisition restarted after the user chose GDI: new frames, new engine.
    startShowing(kMono8, 32, 32, QRenderManager::kEngineGDI, 200);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return showsGrey(m_window.get(), 200); }));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return showsGrey(m_port.get(), 200); }))
        << "the overview must not keep showing the old engine's frozen frame";
    EXPECT_FALSE(Access::hasHyperBlitHandle(*m_manager));
    EXPECT_TRUE(m_manager->RefreshDisplay());
    m_manager->RotateLeft();
    EXPECT_EQ(m_manager->GetRotateAngle(), 0.0f) << "GDI does not rotate";
    m_manager->DelSubPort(1);
}

TEST_F(RenderManagerTest, SetDisplayRectResults)
{
    const RenderRect whole = {0.0f, 1.0f, 0.0f, 1.0f};
    const RenderRect zoom = {0.25f, 0.75f, 0.25f, 0.75f};
    const RenderRect broken = {0.75f, 0.25f, 0.0f, 1.0f};
    EXPECT_EQ(m_manager->SetDisplayRect(0, nullptr, &whole), -4);
    EXPECT_EQ(m_manager->SetDisplayRect(0, &zoom, nullptr), -4);
    EXPECT_EQ(m_manager->SetDisplayRect(0, &zoom, &whole), 0) << "no engine yet: stored only";

    for (int engine : {QRenderManager::kEngineDirect3D, QRenderManager::kEngineGDI}) {
        startShowing(kMono8, 32, 32, engine, 10);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return Access::engineSetUp(*m_manager) && Access::hasHandle(*m_manager); }));
        EXPECT_EQ(m_manager->SetDisplayRect(0, &zoom, &whole), 0) << engine;
        EXPECT_EQ(m_manager->SetDisplayRect(0, &broken, &whole), int(HB_E_INVALID_ARGUMENT)) << engine;
        EXPECT_EQ(m_manager->SetDisplayRect(7, &zoom, &whole), int(HB_E_NO_PORT)) << engine;
        m_manager->Stop();
    }
}

// A format neither engine draws (BGR8) is no failure of the engine: the message log says once per
// format and engine that the live view cannot show the pixel format and what brings a picture
// back; no box sends the user to the other engine, which would not draw it either.
TEST_F(RenderManagerTest, FormatNoEngineDrawsIsReportedOncePerFormatAsTheWayBack)
{
    QFunction* messages = QFunction::GetInstance();
    ASSERT_TRUE(messages);
    JUXCustomTestResponder boxes;
    QMutex lock;
    QStringList lines;  // guarded by lock: the render thread writes them
    QObject::connect(messages, &QFunction::SigShowMessage, messages,
                     [&](int level, QString source, QString text) {
                         QMutexLocker locked(&lock);
                         lines << QStringLiteral("%1 %2 %3").arg(level).arg(source, text);
                     },
                     Qt::DirectConnection);
    const auto reported = [&] {
        QMutexLocker locked(&lock);
        return lines;
    };
    const QString wayBack = QStringLiteral(
        "1 Cam4 The live view cannot show the camera's pixel format. Choose another pixel format to see live video.");

    startShowing(kBgr8, 16, 16, QRenderManager::kEngineDirect3D, 1);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return m_source.calls.load() > 5 && !reported().isEmpty(); }));
    EXPECT_FALSE(m_manager->IsEngineReady());

    m_manager->SetFrameReady(false);
    m_manager->SetImageFormat(kBgr8, 16, 16, 0, QRenderManager::kEngineGDI);
    ASSERT_EQ(m_manager->Start(), 0);
    m_manager->SetFrameReady(true);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return reported().size() >= 2; }));
    const int calls = m_source.calls.load();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return m_source.calls.load() > calls + 5; }));
    EXPECT_EQ(reported(), (QStringList{wayBack, wayBack}));
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(RenderManagerTest, WhiteBalanceIsOnlyStored)
{
    EXPECT_EQ(m_manager->GetWhiteBalanceMode(), 2);
    WOX_IC_WhiteBalanceGains gains{};
    gains.red = 1.5f;
    gains.green = 1.0f;
    gains.blue = 0.5f;
    m_manager->SetWhiteBalanceGains(gains);
    m_manager->SetWhiteBalanceMode(1);
    WOX_IC_WhiteBalanceGains read{};
    m_manager->GetWhiteBalanceGains(&read);
    EXPECT_EQ(read.red, 1.5f);
    EXPECT_EQ(read.blue, 0.5f);
    EXPECT_EQ(m_manager->GetWhiteBalanceMode(), 1);
}

}  // namespace
