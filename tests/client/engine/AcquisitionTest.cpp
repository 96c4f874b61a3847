// Acquisition of QCameraTask against the simulated cameras: start and stop, the grab
// thread's renderer set-up, statistics, start failures, the embedded-information masks
// and frame growth while frames are queued and drawn.
#include "QCameraTask.h"

#include "AppErrorCode.h"
#include "QCameraControl.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "QRenderManager.h"
#include "ThreadPriority.h"
#include "SimCameraFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

struct QCameraTaskTestAccess {
    static QRenderManager* renderer(QCameraTask& t) { return t.m_renderer; }
    static void setSaving(QCameraTask& t, bool on) { t.m_savingPictures = on; }
    static size_t queueNodeSize(QCameraTask& t)
    {
        std::lock_guard<std::mutex> guard(t.m_saveLock);
        return t.m_frameQueue ? t.m_frameQueue->NodeSize() : 0;
    }
    // What the save thread does with a queued frame: take its node under the save lock,
    // read it, give it back.
    static bool popLikeTheSaveThread(QCameraTask& t)
    {
        std::lock_guard<std::mutex> guard(t.m_saveLock);
        if (!t.m_frameQueue)
            return false;
        JuxNode* node = t.m_frameQueue->TakeFrame();
        if (!node)
            return false;
        volatile uint8_t last = node->buffer.get()[node->length - 1];
        (void)last;
        t.m_frameQueue->ReturnFrame(node);
        return true;
    }
    static bool threadsRunning(QCameraTask& t)
    {
        std::lock_guard<std::mutex> guard(t.m_threadLock);
        return t.m_grabThread.joinable() || t.m_saveThread.joinable() || t.m_pusher;
    }
    // The thread that made the copy thread of the frame queue, and the grab thread's id; a
    // default id where there is none.
    static std::pair<std::thread::id, std::thread::id> pusherCreatorAndGrabThread(QCameraTask& t)
    {
        std::lock_guard<std::mutex> guard(t.m_threadLock);
        return {t.m_pusher ? t.m_pusherCreator : std::thread::id(), t.m_grabThread.get_id()};
    }
    // The frame buffers of the task (its threads stopped): the newest frame's, the grab
    // thread's and the spares.
    static std::set<const uint8_t*> frameBuffers(QCameraTask& t)
    {
        std::lock_guard<std::mutex> guard(t.m_frameLock);
        std::set<const uint8_t*> buffers;
        for (const auto& buffer : t.m_spareBuffers)
            buffers.insert(buffer->bytes.get());
        for (const auto* buffer : {&t.m_frameBuffer, &t.m_grabBuffer})
            if (*buffer)
                buffers.insert((*buffer)->bytes.get());
        return buffers;
    }
    // How many frame buffers of the task (its threads stopped) ever held a frame: their frame
    // record, behind the payload, is still all zero in one the grab thread never fetched into.
    static std::pair<size_t, size_t> buffersWrittenAndAll(QCameraTask& t)
    {
        std::lock_guard<std::mutex> guard(t.m_frameLock);
        std::vector<const QCameraTask::FrameBuffer*> all;
        for (const auto& buffer : t.m_spareBuffers)
            all.push_back(buffer.get());
        all.push_back(t.m_frameBuffer.get());
        all.push_back(t.m_grabBuffer.get());
        size_t written = 0;
        for (const auto* buffer : all) {
            const uint8_t* record = buffer->bytes.get() + t.m_payloadSize.load();
            written += std::any_of(record, record + QCameraTask::kFrameRecordSize, [](uint8_t b) { return b != 0; });
        }
        return {written, all.size()};
    }
    // How the display and a snapshot read the newest frame.
    static bool readNewest(QCameraTask& t, const std::function<void(const uint8_t*, size_t)>& copy)
    {
        return t.ReadNewestFrame(true, copy);
    }
};

struct QRenderManagerTestAccess {
    static bool frameReady(QRenderManager& m) { return m.m_frameReady.load(); }
    // Held by a draw from its first library call to its last.
    static std::mutex& engineLock(QRenderManager& m) { return m.m_engineLock; }
    // The threads that made (and cleared) a source buffer, in order.
    static std::vector<std::thread::id> sourceGrowers(QRenderManager& m)
    {
        std::lock_guard<std::mutex> guard(m.m_sourceLock);
        return m.m_sourceGrowers;
    }
    static void format(QRenderManager& m, uint32_t* pixelType, uint32_t* width, uint32_t* height)
    {
        std::lock_guard<std::mutex> guard(m.m_sourceLock);
        *pixelType = m.m_pixelType;
        *width = m.m_width;
        *height = m.m_height;
    }
};

using enginetest::SimCameraTest;
using enginetest::countCalls;
using enginetest::serialOf;
using TaskAccess = QCameraTaskTestAccess;
using RenderAccess = QRenderManagerTestAccess;

namespace {

constexpr uint32_t kAccessControl = 3;
constexpr uint32_t kMono8 = 0x01080001;

struct SizeNotices {
    std::mutex lock;  // guards sizes
    std::vector<std::pair<int, int>> sizes;

    static void CallBack(int width, int height, void* user)
    {
        auto* self = static_cast<SizeNotices*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->sizes.emplace_back(width, height);
    }
    size_t count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return sizes.size();
    }
    std::pair<int, int> last()
    {
        std::lock_guard<std::mutex> guard(lock);
        return sizes.empty() ? std::make_pair(0, 0) : sizes.back();
    }
};

class AcquisitionTest : public SimCameraTest
{
protected:
    void SetUp() override
    {
        SimCameraTest::SetUp();
        if (HasFatalFailure())
            return;
        // An SDK build whose cameras cannot stream yet has nothing to acquire.
        WOX_HANDLE h = nullptr;
        ASSERT_EQ(WOX_CC_CreateHandle(&h, &gige), 0);
        ASSERT_EQ(WOX_CC_OpenDevice(h, kAccessControl, 0), 0);
        const int started = WOX_CC_StartGrabbing(h);
        if (started == 0)
            WOX_CC_StopGrabbing(h);
        WOX_CC_CloseDevice(h);
        WOX_CC_DestroyHandle(h);
        WOXSIM_ClearCallList();
        if (started == int(WOX_E_SUPPORT))
            GTEST_SKIP() << "the simulated cameras do not stream in this build";
        ASSERT_EQ(started, 0);
    }
    void TearDown() override
    {
        m_task.reset();
        QFunction::ReleaseInstance();
        SimCameraTest::TearDown();
    }

    // An open camera streaming Mono8 frames of the size at the rate (0: as fast as it can).
    QCameraTask& open(const CameraDeviceInfo& info, uint32_t width, uint32_t height, double rate)
    {
        m_task = std::make_unique<QCameraTask>(9, info);
        EXPECT_EQ(m_task->ConnectCamera(kAccessControl), 0);
        m_serial = serialOf(info);
        setFormat(width, height);
        EXPECT_TRUE(m_task->SetEnumNodeValue("PixelFormat", kMono8));
        EXPECT_TRUE(m_task->SetBoolNodeValue("AcquisitionFrameRateEnable", rate > 0));
        if (rate > 0) {
            WOX_CC_FLOATVALUE exposure{};
            EXPECT_TRUE(m_task->GetFloatNodeValue("ExposureTime", &exposure));
            EXPECT_TRUE(m_task->SetFloatNodeValue("ExposureTime", exposure.fMin));
            EXPECT_TRUE(m_task->SetFloatNodeValue("AcquisitionFrameRate", float(rate)));
        }
        WOXSIM_ClearCallList();
        return *m_task;
    }

    void setFormat(uint32_t width, uint32_t height)
    {
        EXPECT_TRUE(m_task->SetIntegerNodeValue("OffsetX", 0));
        EXPECT_TRUE(m_task->SetIntegerNodeValue("OffsetY", 0));
        EXPECT_TRUE(m_task->SetIntegerNodeValue("Width", width));
        EXPECT_TRUE(m_task->SetIntegerNodeValue("Height", height));
    }

    uint32_t readInt(const char* node)
    {
        WOX_CC_INTVALUE value{};
        EXPECT_TRUE(m_task->GetIntegerNodeValue(node, &value)) << node;
        return value.nCurValue;
    }

    std::unique_ptr<QCameraTask> m_task;
    QByteArray m_serial;
};

// ---- Start, stop and the renderer -----------------------------------------------------

TEST_F(AcquisitionTest, FirstFrameAfterEachStartConfiguresAndStartsTheRenderer)
{
    QCameraTask& task = open(gige, 320, 240, 30);
    SizeNotices notices;
    task.SetImageSizeCallBack(&SizeNotices::CallBack, &notices);
    QRenderManager* renderer = TaskAccess::renderer(task);
    ASSERT_TRUE(renderer);
    EXPECT_FALSE(task.IsRenderStarted());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(task.StartGrabbing(), 0);
        EXPECT_EQ(task.GetState(), CAMERA_STATE_GRABBING);
        EXPECT_EQ(readInt("TLParamsLocked"), 1u);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return notices.count() == size_t(round + 1); }));
        EXPECT_EQ(notices.last(), std::make_pair(320, 240));
        EXPECT_TRUE(task.IsRenderStarted());
        EXPECT_TRUE(RenderAccess::frameReady(*renderer));
        uint32_t pixelType = 0, width = 0, height = 0;
        RenderAccess::format(*renderer, &pixelType, &width, &height);
        EXPECT_EQ(pixelType, kMono8);
        EXPECT_EQ(width, 320u);
        EXPECT_EQ(height, 240u);
        uint32_t w = 0, h = 0;
        task.GetImageSize(w, h);
        EXPECT_EQ(w, 320u);
        EXPECT_EQ(h, 240u);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameCount() >= 5; }));
        EXPECT_TRUE(task.HasFrame());
        EXPECT_EQ(notices.count(), size_t(round + 1)) << "one notice per format";

        ASSERT_EQ(task.StopGrabbing(), 0);
        EXPECT_EQ(task.GetState(), CAMERA_STATE_OPEN);
        EXPECT_FALSE(TaskAccess::threadsRunning(task));
        EXPECT_EQ(readInt("TLParamsLocked"), 0u);
        EXPECT_FALSE(RenderAccess::frameReady(*renderer));
        EXPECT_TRUE(task.IsRenderStarted()) << "the display keeps showing the last frame";
        EXPECT_TRUE(task.HasFrame());
    }
    EXPECT_EQ(task.StopGrabbing(), CAMERA_NOT_GRABBING);
}

// At full rate with one SDK buffer a frame waits two periods at most (3.6 ms at 550 fps);
// the display's buffer of a 1080p frame takes longer to make and clear where its pages are
// fresh, and a thread takes a tenth of a millisecond to start on a busy machine. Both are
// made by the thread that starts acquisition, before the camera sends: the grab thread only
// hands the format over at the first frame, and starts no thread, neither for the display
// nor for the copy of the frames into the recording's queue.
TEST_F(AcquisitionTest, TheDisplayBufferAndTheQueueCopyThreadAreMadeByTheStartNotByTheGrabThread)
{
    QCameraTask& task = open(gige, 640, 480, 30);
    QRenderManager* renderer = TaskAccess::renderer(task);
    ASSERT_TRUE(renderer);
    const std::thread::id starter = std::this_thread::get_id();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(task.StartGrabbing(), 0);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return task.IsRenderStarted() && task.GetFrameCount() >= 3; }));
        const std::vector<std::thread::id> growers = RenderAccess::sourceGrowers(*renderer);
        ASSERT_FALSE(growers.empty());
        for (const std::thread::id& grower : growers)
            EXPECT_EQ(grower, starter) << "a source buffer was made by another thread than the start's";
        const auto made = TaskAccess::pusherCreatorAndGrabThread(task);
        EXPECT_NE(made.second, std::thread::id()) << "the grab thread runs";
        EXPECT_EQ(made.first, starter) << "the queue's copy thread was not made by the start";
        EXPECT_NE(made.first, made.second);
        ASSERT_EQ(task.StopGrabbing(), 0);
        EXPECT_FALSE(TaskAccess::threadsRunning(task)) << "the copy thread ends with the acquisition";
    }

    // A draw that goes on and on from the start on (the display of the frames before): the
    // grab thread hands the first frame's format over and goes on grabbing; it does not wait
    // for the draw to turn the picture upright, which the start has done.
    ASSERT_EQ(WOXSIM_SetFeature(m_serial.constData(), "TriggerMode", "On"), WOX_OK);
    ASSERT_EQ(WOXSIM_SetFeature(m_serial.constData(), "TriggerSource", "Software"), WOX_OK);
    ASSERT_EQ(task.StartGrabbing(), 0);
    {
        std::lock_guard<std::mutex> drawing(RenderAccess::engineLock(*renderer));
        for (uint32_t frame = 1; frame <= 3; ++frame) {
            ASSERT_TRUE(task.SetCommandNodeValue(QStringLiteral("TriggerSoftware")));
            ASSERT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameCount() >= frame; }))
                << "the grab thread waits for the draw after frame " << task.GetFrameCount();
        }
    }
    ASSERT_EQ(task.StopGrabbing(), 0);
}

namespace {

// The turn on a core (ns) the kernel gives the thread whose folder under /proc this is, where
// the kernel shows it; 0 where it does not.
long long turnIn(const QString& threadFolder)
{
    QFile sched(threadFolder + QStringLiteral("/sched"));
    if (!sched.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : sched.readAll().split('\n')) {
        if (line.startsWith("se.slice "))
            return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return 0;
}

// The turns of this process's threads by name.
std::map<QByteArray, long long> turnsByThreadName()
{
    std::map<QByteArray, long long> turns;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            turns[comm.readAll().trimmed()] = turnIn(tasks.filePath(tid));
    }
    return turns;
}

// Whether this kernel gives a normal thread the turn it asks for (sched_setattr's runtime),
// tried on a thread of the test's own.
bool kernelGivesChosenTurns()
{
    struct SchedAttr {  // the kernel's, for sched_setattr(2)
        uint32_t size, policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime, deadline, period;
    } attr{};
    static_assert(sizeof(SchedAttr) == 48, "the kernel's first published layout");
    bool given = false;
    std::thread probe([&] {
        if (syscall(SYS_sched_getattr, 0, &attr, unsigned(sizeof attr), 0u) != 0 || attr.policy != SCHED_OTHER)
            return;
        attr.size = sizeof attr;
        attr.runtime = 200000;
        if (syscall(SYS_sched_setattr, 0, &attr, 0u) == 0)
            given = turnIn(QStringLiteral("/proc/thread-self")) == 200000;
    });
    probe.join();
    return given;
}

}  // namespace

// With one SDK buffer the grab thread must fetch each frame within about two frame periods
// (3.6 ms at a 10GigE link's full rate). A recording's threads keep the other cores busy; a
// thread woken on a core where one of them has just begun its turn waited for that turn to end
// (a tick and more). The grab thread asks for short turns, so that it takes the core as it
// wakes; the display's threads and the recording's keep the default, or they would take the
// grab thread's core as they wake.
TEST_F(AcquisitionTest, TheGrabThreadAloneTakesShortTurnsOnACore)
{
    if (!kernelGivesChosenTurns())
        GTEST_SKIP() << "this kernel gives a thread no turn of its choosing, or does not show it";
    const long long defaultTurn = turnIn(QStringLiteral("/proc/thread-self"));
    QCameraTask& task = open(gige, 320, 240, 30);
    ASSERT_TRUE(TaskAccess::renderer(task));
    ASSERT_EQ(task.StartGrabbing(), 0);
    std::map<QByteArray, long long> turns;
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        turns = turnsByThreadName();
        return task.IsRenderStarted() && task.GetFrameCount() >= 3 && turns.count("dorv-grab") &&
               turns.count("dorv-render") && turns.count("dorv-disprate");
    })) << "the grab thread or the display's threads are missing";
    EXPECT_EQ(turns["dorv-grab"], threadpriority::kShortTurnUs * 1000LL) << "the grab thread's turn (ns)";
    EXPECT_LT(turns["dorv-grab"], defaultTurn / 2) << "a turn that cuts a running thread's short";
    for (const char* name : {"dorv-render", "dorv-disprate", "dorv-push", "dorv-save"}) {
        EXPECT_TRUE(turns.count(name)) << name;
    }
    // Every thread but the grab thread, the display's and the recording's among them.
    for (const auto& thread : turns) {
        if (thread.first != "dorv-grab") {
            EXPECT_EQ(thread.second, defaultTurn) << thread.first.constData() << " takes short turns";
        }
    }
    ASSERT_EQ(task.StopGrabbing(), 0);
}

TEST_F(AcquisitionTest, SizeNoticeWaitsUntilACallbackIsSet)
{
    QCameraTask& task = open(usb, 256, 128, 50);
    ASSERT_EQ(task.StartGrabbing(), 0);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameCount() >= 3; }));
    SizeNotices notices;
    task.SetImageSizeCallBack(&SizeNotices::CallBack, &notices);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return notices.count() == 1; }));
    EXPECT_EQ(notices.last(), std::make_pair(256, 128));
    const uint32_t frames = task.GetFrameCount();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameCount() > frames + 3; }));
    EXPECT_EQ(notices.count(), 1u);
    task.SetImageSizeCallBack(nullptr, nullptr);
    EXPECT_EQ(task.StopGrabbing(), 0);
}

TEST_F(AcquisitionTest, StopGrabbingWhenIdleReturnsNotGrabbingAndChangesNothing)
{
    QCameraTask& task = open(gige, 320, 240, 30);
    EXPECT_EQ(task.StopGrabbing(), CAMERA_NOT_GRABBING);
    EXPECT_EQ(task.GetState(), CAMERA_STATE_OPEN);
    EXPECT_EQ(countCalls("WOX_CC_StopGrabbing"), 0);
    QCameraTask closed(3, gige);
    EXPECT_EQ(closed.StopGrabbing(), CAMERA_NOT_GRABBING);
}

// ---- Start failures -------------------------------------------------------------------

TEST_F(AcquisitionTest, StartFailuresLeaveTheCameraOpenAndNotGrabbing)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int expected;
    };
    const Case cases[] = {
        {"Width unreadable", [] { WOXSIM_FailNextCall("WOX_CC_GetIntValue", WOX_E_GC_ACCESS); },
         CAMEAR_OPERATE_ERROR},
        {"PayloadSize unreadable",
         [] {
             // Width and Height answer without a value (0); the payload read then fails.
             WOXSIM_FailNextCall("WOX_CC_GetIntValue", WOX_OK);
             WOXSIM_FailNextCall("WOX_CC_GetIntValue", WOX_OK);
             WOXSIM_FailNextCall("WOX_CC_GetIntValue", WOX_E_GC_ACCESS);
         },
         CAMERA_OPERATE_ERROR_PIXEL_TYPE},
        {"queue not created", [] { QLocalCfg::GetInstance()->SetImgSaveBufferSize(0); },
         CAMEAR_OPERATE_ERROE_NODE_BUFFER},
        {"SDK start failure", [] { WOXSIM_FailNextCall("WOX_CC_StartGrabbing", WOX_E_RESOURCE); },
         QFunction::SdkToAppError(WOX_E_RESOURCE)},
    };
    QCameraTask& task = open(gige, 320, 240, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QLocalCfg::GetInstance());
        QLocalCfg::GetInstance()->SetImgSaveBufferSize(3);
        c.arrange();
        EXPECT_EQ(task.StartGrabbing(), c.expected);
        EXPECT_EQ(task.GetState(), CAMERA_STATE_OPEN);
        EXPECT_TRUE(task.IsConnected());
        EXPECT_FALSE(TaskAccess::threadsRunning(task));
        EXPECT_EQ(readInt("TLParamsLocked"), 0u);
        EXPECT_EQ(task.StopGrabbing(), CAMERA_NOT_GRABBING);
    }
    QLocalCfg::GetInstance()->SetImgSaveBufferSize(3);
    EXPECT_EQ(task.StartGrabbing(), 0) << "a later start works";
    EXPECT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameCount() > 0; }));
    EXPECT_EQ(task.StopGrabbing(), 0);
}

// ---- Statistics -----------------------------------------------------------------------

TEST(AcquisitionRules, FetchTimeoutAndBandwidth)
{
    const struct {
        float rate;
        uint32_t timeout;
    } timeouts[] = {{-1.0f, 100}, {0.0f, 100}, {5.0f, 100}, {9.99f, 100}, {10.0f, 1000}, {120.0f, 1000}};
    for (const auto& c : timeouts)
        EXPECT_EQ(QCameraTask::FetchTimeoutMs(c.rate), c.timeout) << c.rate;

    const uint32_t jpeg = QCameraTask::kPixelTypeJpeg;
    EXPECT_FLOAT_EQ(QCameraTask::ComputeBandwidth(jpeg, 100000, 6220800, 20.0f), 16.0f);
    EXPECT_FLOAT_EQ(QCameraTask::ComputeBandwidth(kMono8, 100000, 1000000, 20.0f), 160.0f);
    EXPECT_LT(QCameraTask::ComputeBandwidth(kMono8, 0, 1000000, -1.0f), 0.0f) << "negative until a rate exists";
}

TEST_F(AcquisitionTest, RateIsUnknownForTheFirstSecondThenMeasuredWithBandwidth)
{
    QCameraTask& task = open(gige, 320, 240, 20);
    ASSERT_EQ(task.StartGrabbing(), 0);
    EXPECT_EQ(task.GetFrameRate(), -1.0f);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameCount() >= 5; }));
    EXPECT_EQ(task.GetFrameRate(), -1.0f) << "the first second has not closed";
    EXPECT_LT(task.GetBandwidth(), 0.0f);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameRate() > 0.0f; }, 4000));
    // Each second is measured on its own: a second in which a busy machine held the fetch up
    // reads low, the next one reads the camera's pace again.
    const float payload = 320.0f * 240.0f;
    float rate = 0.0f, bandwidth = 0.0f;
    EXPECT_TRUE(dorvtest::waitUntil([&] {
        rate = task.GetFrameRate();
        bandwidth = task.GetBandwidth();
        return std::abs(rate - 20.0f) <= 4.0f && std::abs(bandwidth - payload * rate * 8.0f / 1e6f) <= 0.5f;
    }, 4000)) << "rate " << rate << " fps, bandwidth " << bandwidth << " Mbit/s";
    EXPECT_EQ(task.StopGrabbing(), 0);
}

// A few frames a second: a window of whole seconds holds three or four of them, so the rate
// must come from the frames' times, not from how many fell into a second.
TEST_F(AcquisitionTest, LowRateIsMeasuredFromTheFramesTimes)
{
    const double pace = 3.44;
    QCameraTask& task = open(gige, 320, 240, pace);
    ASSERT_EQ(task.StartGrabbing(), 0);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameRate() > 0.0f; }, 8000));
    // Three windows in a row read the camera's pace (a window disturbed by a busy machine
    // starts the count again).
    int inARow = 0;
    uint32_t sampledAt = task.GetFrameCount();
    QStringList seen;
    EXPECT_TRUE(dorvtest::waitUntil([&] {
        const uint32_t frames = task.GetFrameCount();
        if (frames < sampledAt + 5)
            return false;
        sampledAt = frames;
        const float rate = task.GetFrameRate();
        seen << QString::number(rate);
        inARow = std::abs(rate - pace) <= pace * 0.03 ? inARow + 1 : 0;
        return inARow >= 3;
    }, 30000)) << seen.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(task.StopGrabbing(), 0);
}

TEST_F(AcquisitionTest, SlowCameraIsFetchedWithShortTimeouts)
{
    QCameraTask& task = open(gige, 320, 240, 2);
    ASSERT_EQ(task.StartGrabbing(), 0);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameRate() > 0.0f; }, 4000));
    WOXSIM_ClearCallList();
    const uint32_t frames = task.GetFrameCount();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameCount() >= frames + 4; }, 4000));
    // A frame every 500 ms, fetched with 100 ms time-outs: about five rounds a frame, where
    // long time-outs would make one; a busy machine that wakes the fetch late still makes two.
    EXPECT_GE(countCalls("WOX_CC_GetOneFrameTimeout"), 8);
    EXPECT_EQ(task.StopGrabbing(), 0);
}

TEST_F(AcquisitionTest, JpegBandwidthCountsTheCompressedBytes)
{
    QCameraTask& task = open(gige, 640, 480, 20);
    ASSERT_TRUE(task.SetEnumNodeValue("ImageCompressionMode", 1));
    uint32_t pixelType = 0;
    ASSERT_TRUE(task.GetPixelFormat(pixelType));
    ASSERT_EQ(pixelType, QCameraTask::kPixelTypeJpeg);
    ASSERT_EQ(task.StartGrabbing(), 0);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameRate() > 0.0f && task.GetBandwidth() > 0.0f; }, 4000));
    const float raw = 640.0f * 480.0f * 3.0f * task.GetFrameRate() * 8.0f / 1e6f;
    EXPECT_LT(task.GetBandwidth(), raw / 2) << "compressed frames, not the decoded size";
    EXPECT_EQ(task.StopGrabbing(), 0);
}

TEST_F(AcquisitionTest, CompressedFramesLongerThanTheirPictureAreDrawnAndKeepBeingDrawn)
{
    // A 16 x 8 region: each JPEG frame is longer than the 384 bytes of its decoded picture,
    // and the lengths vary with the moving picture, so the buffers grow while frames flow.
    QCameraTask& task = open(gige, 16, 8, 30);
    ASSERT_TRUE(task.SetEnumNodeValue("ImageCompressionMode", 1));
    auto window = std::make_unique<QWidget>();
    window->resize(160, 80);
    window->winId();
    window->show();
    task.SetDisplayWindow(window->winId());
    ASSERT_EQ(task.StartGrabbing(), 0);

    const auto picture = [&] { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    EXPECT_TRUE(dorvtest::waitUntil([&] { return task.RefreshDisplay(); }, 8000)) << "no frame was ever drawn";
    QImage first = picture();
    EXPECT_TRUE(dorvtest::waitUntil([&] { return picture() != first; }, 8000)) << "the picture froze";
    // Later frames are still drawn after every growth.
    const uint32_t frames = task.GetFrameCount();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameCount() > frames + 10; }, 8000));
    first = picture();
    EXPECT_TRUE(dorvtest::waitUntil([&] { return picture() != first; }, 8000)) << "the picture froze";
    EXPECT_TRUE(RenderAccess::frameReady(*TaskAccess::renderer(task)));
    EXPECT_EQ(task.StopGrabbing(), 0);
    EXPECT_EQ(task.DisConnectCamera(), 0);
    m_task.reset();
    window.reset();
    QApplication::processEvents();
}

// ---- Embedded information -------------------------------------------------------------

TEST_F(AcquisitionTest, ChunkMaskFollowsChunkModeAndChunkEnable)
{
    QCameraTask& task = open(usb, 320, 240, 30);
    ASSERT_TRUE(task.IsChunkModeActive()) << "the simulated USB3 camera has chunk data";

    struct Case {
        const char* name;
        bool active;
        uint32_t enable;
        bool failModeRead;
        uint32_t expectedMask;
    };
    const Case cases[] = {
        {"chunk mode off", false, 0x6, false, 1},
        {"chunk mode on", true, (1u << 5) | (1u << 21), false, (1u << 5) | (1u << 21)},
        {"mode unreadable keeps the mask", false, 0x6, true, (1u << 5) | (1u << 21)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(task.SetIntegerNodeValue("ChunkEnable_Reg", c.enable));
        ASSERT_TRUE(task.SetBoolNodeValue("ChunkModeActive", c.active));
        if (c.failModeRead)
            WOXSIM_FailNextCall("WOX_CC_GetBoolValue", WOX_E_GC_ACCESS);
        ASSERT_EQ(task.StartGrabbing(), 0);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameCount() >= 2; }));
        uint32_t mask = 0;
        EmbeddedFrameInfo info{};
        task.GetEmbeddedInfo(mask, info);
        EXPECT_EQ(mask, c.expectedMask);
        EXPECT_EQ(info.width, 320u);
        EXPECT_EQ(info.height, 240u);
        EXPECT_EQ(info.exposureScale, 1.0f);
        ASSERT_EQ(task.StopGrabbing(), 0);
    }
}

TEST_F(AcquisitionTest, FrameSpecMaskAndHeaderWithoutChunkData)
{
    // The simulated colour GigE camera has no chunk data: it reports through the frame header.
    QCameraTask& task = open(gige, 320, 240, 30);
    ASSERT_FALSE(task.IsChunkModeActive());
    ASSERT_TRUE(task.SetIntegerNodeValue("FrameSpecInfo_Reg", 0x121));  // time stamp, counter, region
    ASSERT_EQ(task.StartGrabbing(), 0);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameCount() >= 3; }));
    uint32_t mask = 0;
    EmbeddedFrameInfo info{};
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        task.GetEmbeddedInfo(mask, info);
        return info.frameCounter > 0;
    }));
    EXPECT_EQ(mask, 0x121u);
    EXPECT_EQ(info.width, 320u);
    EXPECT_EQ(info.height, 240u);
    EXPECT_EQ(info.gain, 0.0f) << "not in the mask";
    ASSERT_EQ(task.StopGrabbing(), 0);
}

// The mask is read as acquisition starts, not by the grab thread at the first frame (on a
// real camera a register read is a round trip on its link, longer than a frame may wait at
// full rate): with the trigger on, no frame comes, and the mask is there all the same.
TEST_F(AcquisitionTest, TheEmbeddedInformationMaskIsReadBeforeTheFirstFrame)
{
    struct Case {
        const char* name;
        bool usbWithChunks;
        const char* node;
        uint32_t value;
    };
    const Case cases[] = {
        {"frame header (GigE)", false, "FrameSpecInfo_Reg", 0x121},
        {"chunk data (USB3)", true, "ChunkEnable_Reg", (1u << 5) | (1u << 21)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QCameraTask& task = c.usbWithChunks ? open(usb, 320, 240, 30) : open(gige, 320, 240, 30);
        ASSERT_EQ(task.IsChunkModeActive(), c.usbWithChunks);
        ASSERT_TRUE(task.SetIntegerNodeValue(c.node, c.value));
        if (c.usbWithChunks) {
            ASSERT_TRUE(task.SetBoolNodeValue("ChunkModeActive", true));
        }
        ASSERT_EQ(WOXSIM_SetFeature(m_serial.constData(), "TriggerMode", "On"), WOX_OK);
        ASSERT_EQ(task.StartGrabbing(), 0);
        uint32_t mask = 0;
        EmbeddedFrameInfo info{};
        task.GetEmbeddedInfo(mask, info);
        EXPECT_EQ(mask, c.value);
        EXPECT_EQ(task.GetFrameCount(), 0u) << "no frame came";
        ASSERT_EQ(task.StopGrabbing(), 0);
    }
}

// ---- Frame growth while frames are queued and drawn -----------------------------------

TEST_F(AcquisitionTest, FormatGrowthWhileSavingAndDrawing)
{
    QCameraTask& task = open(gige, 320, 240, 60);
    auto window = std::make_unique<QWidget>();
    window->resize(160, 120);
    window->winId();
    window->show();
    task.SetDisplayWindow(window->winId());
    task.SetDisplayMode(QRenderManager::kDisplayMode60);

    ASSERT_EQ(task.StartGrabbing(), 0);
    TaskAccess::setSaving(task, true);
    std::atomic<bool> stop{false};
    std::atomic<int> popped{0};
    std::thread saver([&] {
        while (!stop.load()) {
            if (TaskAccess::popLikeTheSaveThread(task))
                ++popped;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(dorvtest::waitUntil([&] { return popped.load() > 3 && task.IsRenderReady(); }));
    const size_t smallNode = TaskAccess::queueNodeSize(task);
    EXPECT_EQ(smallNode, size_t(320) * 240 + QCameraTask::kFrameRecordSize);

    // The camera changes its format by itself: frames outgrow the buffers.
    for (const char* size : {"640", "1280"}) {
        ASSERT_EQ(WOXSIM_SetFeature(m_serial.constData(), "Width", size), 0);
        ASSERT_EQ(WOXSIM_SetFeature(m_serial.constData(), "Height", size), 0);
        const uint32_t side = uint32_t(QByteArray(size).toUInt());
        ASSERT_TRUE(dorvtest::waitUntil([&] {
            uint32_t w = 0, h = 0;
            task.GetImageSize(w, h);
            return w == side && h == side;
        }));
        const int before = popped.load();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return popped.load() > before + 3; }));
        EXPECT_EQ(TaskAccess::queueNodeSize(task), size_t(side) * side + QCameraTask::kFrameRecordSize);
    }
    // Back to a smaller format: the buffers keep their size, frames keep flowing.
    ASSERT_EQ(WOXSIM_SetFeature(m_serial.constData(), "Width", "320"), 0);
    ASSERT_EQ(WOXSIM_SetFeature(m_serial.constData(), "Height", "240"), 0);
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        uint32_t w = 0, h = 0;
        task.GetImageSize(w, h);
        return w == 320 && h == 240;
    }));
    const uint32_t frames = task.GetFrameCount();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameCount() > frames + 5; }));
    stop = true;
    saver.join();
    TaskAccess::setSaving(task, false);
    EXPECT_EQ(task.StopGrabbing(), 0);
    EXPECT_EQ(task.DisConnectCamera(), 0);
    m_task.reset();
    window.reset();
    QApplication::processEvents();
}

// ---- Readers of the newest frame ------------------------------------------------------

TEST_F(AcquisitionTest, ReadersOfTheNewestFrameHoldUpNeitherTheGrabThreadNorTheirFrame)
{
    QCameraTask& task = open(gige, 320, 240, 200);
    ASSERT_EQ(task.StartGrabbing(), 0);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameCount() > 2; }));

    // Two readers in the middle of their copies at once, as the display and a snapshot can
    // be: the grab thread goes on publishing frames, and writes into neither frame meanwhile.
    constexpr int kReaders = 2;
    std::atomic<int> inside{0};
    std::atomic<bool> release{false};
    std::atomic<int> unchanged{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.emplace_back([&] {
            const bool read = TaskAccess::readNewest(task, [&](const uint8_t* bytes, size_t payload) {
                const std::vector<uint8_t> first(bytes, bytes + payload + QCameraTask::kFrameRecordSize);
                ++inside;
                while (!release.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (std::memcmp(first.data(), bytes, first.size()) == 0)
                    ++unchanged;
            });
            EXPECT_TRUE(read);
        });
    }
    const bool bothInside = dorvtest::waitUntil([&] { return inside.load() == kReaders; });
    const uint32_t frames = task.GetFrameCount();
    const bool grabbing = bothInside && dorvtest::waitUntil([&] { return task.GetFrameCount() > frames + 20; });
    release = true;
    for (std::thread& reader : readers)
        reader.join();
    ASSERT_TRUE(bothInside);
    EXPECT_TRUE(grabbing) << "the grab thread waited for the readers: " << task.GetFrameCount() - frames
                          << " frames while they copied";
    EXPECT_EQ(unchanged.load(), kReaders) << "a frame changed under its reader";
    // Readers done, frames go on.
    const uint32_t after = task.GetFrameCount();
    EXPECT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameCount() > after + 20; }));
    EXPECT_EQ(task.StopGrabbing(), 0);
}

TEST_F(AcquisitionTest, TheDisplaysCopyTakesNoBufferTheGrabThreadMakes)
{
    // The display copies the newest frame all along. The frames published meanwhile go into
    // buffers made before the acquisition: one made by the grab thread costs it its fresh
    // pages' faults, milliseconds on a busy machine, while the SDK's ring fills.
    QCameraTask& task = open(gige, 320, 240, 200);
    ASSERT_EQ(task.StartGrabbing(), 0);
    ASSERT_EQ(task.StopGrabbing(), 0);
    const std::set<const uint8_t*> prepared = TaskAccess::frameBuffers(task);
    ASSERT_EQ(task.StartGrabbing(), 0);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameCount() > 2; }));

    std::atomic<bool> copying{false};
    std::atomic<bool> release{false};
    std::thread display([&] {
        TaskAccess::readNewest(task, [&](const uint8_t*, size_t) {
            copying = true;
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    });
    const bool inside = dorvtest::waitUntil([&] { return copying.load(); });
    const uint32_t frames = task.GetFrameCount();
    const bool grabbing = inside && dorvtest::waitUntil([&] { return task.GetFrameCount() > frames + 20; });
    release = true;
    display.join();
    ASSERT_TRUE(inside);
    EXPECT_TRUE(grabbing) << "the grab thread waited for the display";
    ASSERT_EQ(task.StopGrabbing(), 0);
    for (const uint8_t* buffer : TaskAccess::frameBuffers(task))
        EXPECT_EQ(prepared.count(buffer), 1u) << "the grab thread made a frame buffer while the display copied";
}

TEST_F(AcquisitionTest, EachFetchGoesIntoTheBufferLeftLongestAgo)
{
    // The pusher of the recording's queue reads every frame on another core as soon as it is
    // published. A fetch into the buffer published just before writes lines that core still
    // holds, which costs the grab thread about twice a fetch into lines no core holds: the
    // grab thread takes its buffers in turn, the one left longest ago first, so every buffer
    // made for the acquisition takes frames, with nobody reading them or not.
    QCameraTask& task = open(gige, 320, 240, 0);
    ASSERT_EQ(task.StartGrabbing(), 0);
    ASSERT_EQ(task.StopGrabbing(), 0);
    const auto before = TaskAccess::buffersWrittenAndAll(task);
    ASSERT_GT(before.second, 3u) << "spares are made beside the two buffers";
    ASSERT_EQ(task.StartGrabbing(), 0);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameCount() > 4 * before.second; }));
    ASSERT_EQ(task.StopGrabbing(), 0);
    const auto after = TaskAccess::buffersWrittenAndAll(task);
    EXPECT_EQ(after.second, before.second) << "the grab thread made or let go of buffers";
    EXPECT_EQ(after.first, after.second) << "frames went into " << after.first << " of the " << after.second
                                         << " buffers";
}

TEST_F(AcquisitionTest, DisconnectWithAnOpenOverviewPort)
{
    QCameraTask& task = open(gige, 320, 240, 30);
    auto window = std::make_unique<QWidget>();
    window->resize(160, 120);
    window->show();
    auto overview = std::make_unique<QWidget>();
    overview->resize(80, 60);
    overview->show();
    task.SetDisplayWindow(window->winId());
    ASSERT_EQ(task.StartGrabbing(), 0);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task.IsRenderReady() && task.GetActualRenderRate() >= 0.0f; }));
    EXPECT_TRUE(task.AddSubPort(1, overview->winId(), true));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task.GetFrameCount() > 5; }));
    EXPECT_EQ(task.DisConnectCamera(), 0);
    EXPECT_FALSE(task.IsRenderStarted());
    overview.reset();
    window.reset();
    QApplication::processEvents();
}

}  // namespace
