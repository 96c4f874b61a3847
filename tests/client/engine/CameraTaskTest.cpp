// QCameraTask against the simulated cameras: connect and disconnect, typed access with
// the stale-flag side effects, named reads, the GenICam XML file, device events and
// device loss.
#include "TestEnvironment.h"
#include "QCameraTask.h"

#include "AppErrorCode.h"
#include "IZELEventMonitor.h"
#include "QCameraControl.h"
#include "SimCameraFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>


#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// Gives the tests the stale flags and thread state that they check after calling QCameraTask's
// public methods. The flags are cleared before an operation and read after it, so a set flag can
// be put down to that operation.
struct QCameraTaskTestAccess {
    static bool frameSpecStale(const QCameraTask& t) { return t.m_frameSpecStale.load(); }
    static bool chunkStale(const QCameraTask& t) { return t.m_chunkStale.load(); }
    static void clearStale(QCameraTask& t)
    {
        t.m_frameSpecStale = false;
        t.m_chunkStale = false;
    }
    // A std::thread stays joinable after its function returns, until someone joins it. False
    // therefore means that both threads were joined or never started, not merely that they ran
    // out. The lock keeps the check from overlapping a start or join made under the same mutex.
    static bool threadsRunning(QCameraTask& t)
    {
        std::lock_guard<std::mutex> guard(t.m_threadLock);
        return t.m_grabThread.joinable() || t.m_saveThread.joinable();
    }
};

using enginetest::SimCameraTest;
using enginetest::callList;
using enginetest::countCalls;
using enginetest::serialOf;

namespace {

constexpr uint32_t kAccessControl = 3;
constexpr uint32_t kAccessMonitor = 7;

class CameraTaskTest : public SimCameraTest
{
protected:
    // Returns a connected task with camera index 7, the index lookupMonitor answers to and the
    // device-loss test expects. The call list is emptied after the connect, so later counts cover
    // just what the test itself triggers. A failed connect is reported, but the task is still
    // returned.
    std::unique_ptr<QCameraTask> openTask(const CameraDeviceInfo& info, uint32_t access = kAccessControl)
    {
        auto task = std::make_unique<QCameraTask>(7, info);
        EXPECT_EQ(task->ConnectCamera(access), 0);
        WOXSIM_ClearCallList();
        return task;
    }
};

}  // namespace

TEST_F(CameraTaskTest, ConnectOpensOnceAndDisconnectCloses)
{
    QCameraTask task(3, gige);
    EXPECT_EQ(task.GetState(), CAMERA_STATE_CLOSED);
    EXPECT_FALSE(task.IsConnected());

    EXPECT_EQ(task.ConnectCamera(kAccessControl), 0);
    EXPECT_EQ(task.GetState(), CAMERA_STATE_OPEN);
    EXPECT_TRUE(task.IsConnected());
    EXPECT_FALSE(task.IsGrabbing());
    EXPECT_FALSE(task.HasFrame());
    const QStringList calls = callList();
    // Only the first two calls have a fixed order, since a device is opened through a handle that
    // must exist already. The callback registrations may come anywhere after them.
    EXPECT_EQ(calls.mid(0, 2), (QStringList{"WOX_CC_CreateHandle", "WOX_CC_OpenDevice"}));
    EXPECT_TRUE(calls.contains("WOX_CC_RegisterExceptionCallBack"));
    EXPECT_TRUE(calls.contains("WOX_CC_RegisterAllEventCallBack"));

    WOXSIM_ClearCallList();
    EXPECT_EQ(task.ConnectCamera(kAccessControl), 0) << "a second connect changes nothing";
    // A return value of 0 alone would not show that the second connect was a no-op; the empty call
    // list does.
    EXPECT_TRUE(callList().isEmpty());

    EXPECT_EQ(task.DisConnectCamera(), 0);
    EXPECT_EQ(task.GetState(), CAMERA_STATE_CLOSED);
    EXPECT_EQ(task.StopGrabbing(), CAMERA_NOT_GRABBING);
}

TEST_F(CameraTaskTest, FailuresOfTheOpenAreMappedAndLeaveTheCameraClosed)
{
    struct Case {
        const char* function;
        unsigned status;
        int expected;
    };
    const Case cases[] = {
        {"WOX_CC_CreateHandle", WOX_E_RESOURCE, -55},
        {"WOX_CC_OpenDevice", WOX_E_ACCESS_DENIED, -103},
        {"WOX_CC_OpenDevice", 0x80000005u, -105},
    };
    // Each case gets a fresh task, so no state carries over from the previous failure. The two
    // OpenDevice rows show that the SDK status decides the result and not just the function that
    // failed: access denied gives -103, 0x80000005 gives -105.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        QCameraTask task(1, gige);
        WOXSIM_FailNextCall(c.function, c.status);
        EXPECT_EQ(task.ConnectCamera(kAccessControl), c.expected);
        EXPECT_EQ(task.GetState(), CAMERA_STATE_CLOSED);
    }
    // An exception callback that cannot be registered fails the connect, the camera open.
    QCameraTask task(1, gige);
    // Here the device is already open when the registration fails, so the connect returns -50
    // while the state stays CAMERA_STATE_OPEN. A caller can't take an error from ConnectCamera to
    // mean that the camera is closed.
    WOXSIM_FailNextCall("WOX_CC_RegisterExceptionCallBack", WOX_E_HANDLE);
    EXPECT_EQ(task.ConnectCamera(kAccessControl), -50);
    EXPECT_EQ(task.GetState(), CAMERA_STATE_OPEN);
}

TEST_F(CameraTaskTest, AFailedCloseKeepsTheCameraOpen)
{
    auto task = openTask(gige);
    // The injected failure hits one call only. The first disconnect returns -53 and keeps the open
    // state, which is what lets the second one try again and succeed.
    WOXSIM_FailNextCall("WOX_CC_CloseDevice", WOX_E_CALLORDER);
    EXPECT_EQ(task->DisConnectCamera(), -53);
    EXPECT_EQ(task->GetState(), CAMERA_STATE_OPEN);
    EXPECT_EQ(task->DisConnectCamera(), 0);
    EXPECT_EQ(task->GetState(), CAMERA_STATE_CLOSED);
}

TEST_F(CameraTaskTest, MonitorAccessReadsButCannotWrite)
{
    auto control = openTask(gige);  // a controlling client holds the camera
    auto monitor = std::make_unique<QCameraTask>(8, gige);
    ASSERT_EQ(monitor->ConnectCamera(kAccessMonitor), 0);
    uint32_t width = 0;
    EXPECT_TRUE(monitor->GetWidth(width));
    int status = 0;
    // Writes back the width just read, so the value itself is acceptable and the refusal comes
    // from the access mode. The controlling task writes the same value below and succeeds.
    EXPECT_FALSE(monitor->SetIntegerNodeValue("Width", width, &status));
    EXPECT_NE(status, 0);
    EXPECT_TRUE(control->SetIntegerNodeValue("Width", width));
}

TEST_F(CameraTaskTest, FeatureAccessMarksTheDecoderMasksStale)
{
    auto task = openTask(gige);
    WOX_CC_INTVALUE intValue;
    bool boolValue = false;
    struct Case {
        const char* name;
        std::function<void(QCameraTask&)> op;
        bool frameSpec;
        bool chunk;
    };
    // Whether a flag is set depends on the node name, the direction and the accessor type
    // together. Reading FrameSpecInfo as a bool marks the frame spec stale, but writing it as a
    // bool does not; for FrameSpecInfo_Reg it is the integer write that marks and the read that
    // does not.
    const Case cases[] = {
        {"read FrameSpecInfo", [&](QCameraTask& t) { t.GetBoolNodeValue("FrameSpecInfo", &boolValue); }, true, false},
        {"read ChunkEnable", [&](QCameraTask& t) { t.GetBoolNodeValue("ChunkEnable", &boolValue); }, false, true},
        {"write ChunkModeActive", [&](QCameraTask& t) { t.SetBoolNodeValue("ChunkModeActive", false); }, false, true},
        {"write FrameSpecInfo_Reg", [&](QCameraTask& t) { t.SetIntegerNodeValue("FrameSpecInfo_Reg", 0x105); }, true,
         false},
        {"write ChunkEnable_Reg", [&](QCameraTask& t) { t.SetIntegerNodeValue("ChunkEnable_Reg", 1); }, false, true},
        {"read ChunkModeActive", [&](QCameraTask& t) { t.GetBoolNodeValue("ChunkModeActive", &boolValue); }, false,
         false},
        {"read FrameSpecInfo_Reg", [&](QCameraTask& t) { t.GetIntegerNodeValue("FrameSpecInfo_Reg", &intValue); },
         false, false},
        {"write FrameSpecInfo (bool)", [&](QCameraTask& t) { t.SetBoolNodeValue("FrameSpecInfo", true); }, false,
         false},
        {"write Width", [&](QCameraTask& t) { t.SetIntegerNodeValue("Width", 64); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flags are sticky, so without this a row that expects false would see what the
        // connect or an earlier row left behind.
        QCameraTaskTestAccess::clearStale(*task);
        c.op(*task);
        EXPECT_EQ(QCameraTaskTestAccess::frameSpecStale(*task), c.frameSpec);
        EXPECT_EQ(QCameraTaskTestAccess::chunkStale(*task), c.chunk);
    }
}

TEST_F(CameraTaskTest, ANodeWriteMarksStaleEvenWhenItFails)
{
    auto task = openTask(gige);
    QCameraTaskTestAccess::clearStale(*task);
    // The flag must not depend on the SDK status: the write returns false, yet the chunk mask
    // still counts as stale.
    WOXSIM_FailNextCall("WOX_CC_SetIntValue", WOX_E_GC_ACCESS);
    EXPECT_FALSE(task->SetIntegerNodeValue("ChunkEnable_Reg", 3));
    EXPECT_TRUE(QCameraTaskTestAccess::chunkStale(*task));
}

TEST_F(CameraTaskTest, WithoutAnOpenCameraEveryAccessFails)
{
    QCameraTask task(2, gige);
    WOX_CC_INTVALUE value;
    EXPECT_FALSE(task.GetIntegerNodeValue("Width", &value));
    // There is no separate error result here; 0 is what a caller gets when the mode can't be read.
    EXPECT_EQ(task.GetNodeAccessMode("Width"), 0u);
    uint32_t width = 0;
    dorvtest::LogCapture log;
    EXPECT_FALSE(task.GetWidth(width));
    EXPECT_TRUE(log.contains("GetWidth failed."));
    EXPECT_TRUE(task.IsGigabitLink()) << "an unknown link speed raises no warning";
    EXPECT_FALSE(task.SaveGenICamXml(tempPath("none.xml")));
    EXPECT_FALSE(QFile::exists(tempPath("none.xml")));
}

TEST_F(CameraTaskTest, NamedReads)
{
    auto task = openTask(gige);
    uint32_t width = 0, height = 0, pixel = 0, payload = 0, trigger = 99;
    ASSERT_TRUE(task->GetWidth(width));
    ASSERT_TRUE(task->GetHeight(height));
    ASSERT_TRUE(task->GetPixelFormat(pixel));
    ASSERT_TRUE(task->GetPayloadSize(payload));
    ASSERT_TRUE(task->GetTriggerMode(trigger));
    EXPECT_GT(width, 0u);
    EXPECT_GT(height, 0u);
    EXPECT_NE(pixel, QCameraTask::kPixelTypeJpeg);
    // Holds when a pixel takes at least one byte: a 640 x 480 image then needs a payload of 307200
    // or more.
    EXPECT_GE(payload, width * height);

    // A camera that streams JPEG reports the JPEG pixel type whatever PixelFormat holds.
    WOX_CC_ENUMVALUE compression;
    // The node is optional, so a camera without it skips this part. The mode is changed through
    // the simulator, behind the task's back, so GetPixelFormat has to ask the camera again to
    // notice it.
    if (task->GetEnumNodeValue("ImageCompressionMode", &compression)) {
        ASSERT_EQ(WOXSIM_SetFeature(serialOf(gige).constData(), "ImageCompressionMode", "1"), WOX_OK);
        ASSERT_TRUE(task->GetPixelFormat(pixel));
        EXPECT_EQ(pixel, QCameraTask::kPixelTypeJpeg);
    }
}

TEST_F(CameraTaskTest, GigabitLinkFromTheLinkSpeed)
{
    auto task = openTask(gige);
    const QByteArray serial = serialOf(gige);
    struct Case {
        const char* speed;
        bool gigabit;
    };
    for (const Case& c : {Case{"1000", true}, Case{"10000", true}, Case{"100", false}}) {
        SCOPED_TRACE(c.speed);
        if (WOXSIM_SetFeature(serial.constData(), "DeviceLinkSpeed", c.speed) != WOX_OK)
            GTEST_SKIP() << "the simulated camera has no DeviceLinkSpeed";
        EXPECT_EQ(task->IsGigabitLink(), c.gigabit);
    }
    // The loop leaves the speed at 100, for which the answer was false. A true result now can only
    // come from the failed read, which counts as an unknown speed.
    WOXSIM_FailNextCall("WOX_CC_GetIntValue", WOX_E_GC_ACCESS);
    EXPECT_TRUE(task->IsGigabitLink());
}

TEST_F(CameraTaskTest, CameraOperationsMapSdkStatuses)
{
    auto task = openTask(gige);
    dorvtest::LogCapture log;
    // The two outputs differ on purpose in what they carry: the caller gets the mapped code -51,
    // while the log keeps the raw SDK status in hex, 80000001.
    WOXSIM_FailNextCall("WOX_GIGE_SetResend", WOX_E_SUPPORT);
    EXPECT_EQ(task->setResendInfo(true, 10, 50), -51);
    EXPECT_TRUE(log.contains("Set Resend Info Failed [Error Code : 80000001]"));

    WOX_TRANSMISSION_TYPE type;
    std::memset(&type, 0, sizeof type);
    WOXSIM_FailNextCall("WOX_GIGE_SetTransmissionType", WOX_E_PARAMETER);
    EXPECT_EQ(task->SetTransmissionType(type), -54);
    EXPECT_TRUE(log.contains("SetTransmissionType Failed [Error Code : 80000004]"));

    WOXSIM_FailNextCall("WOX_CC_SetImageNodeNum", WOX_E_PARAMETER);
    EXPECT_EQ(task->SetImageNodeNum(3), -54);
    // The same call with the same argument now succeeds, so the -54 above came from the injected
    // status and left nothing behind.
    EXPECT_EQ(task->SetImageNodeNum(3), 0);

    WOX_MATCH_INFO_NET_DETECT detect;
    WOXSIM_FailNextCall("WOX_CC_GetAllMatchInfo", WOX_E_CALLORDER);
    EXPECT_EQ(task->GetMatchInfoNetDetect(&detect), -53);

    QCameraTask closed(2, gige);
    // The task was never connected, so no SDK status exists to map. It returns -50, the same code
    // that WOX_E_HANDLE gives when a connect fails.
    EXPECT_EQ(closed.GetMatchInfoNetDetect(&detect), -50) << "no handle";
}

TEST_F(CameraTaskTest, SoftwareTriggerTimerExecutesTriggerSoftware)
{
    auto task = openTask(gige);
    task->SetSoftTriggerTimer(true, 10);
    bool on = false;
    int interval = 0;
    task->GetSoftTriggerTimer(on, interval);
    EXPECT_TRUE(on);
    EXPECT_EQ(interval, 10);
    // Two executions are required because one would not show that the timer repeats.
    EXPECT_TRUE(dorvtest::waitUntil([] { return countCalls("WOX_CC_SetCommandValue") >= 2; }, 3000));
    task->SetSoftTriggerTimer(false, 10);
    // Lets a tick that was already queued when the timer stopped run before the list is cleared.
    // After that, the sleep and the second processEvents give a timer left running the chance to
    // fire and be counted.
    QCoreApplication::processEvents();
    WOXSIM_ClearCallList();
    QThread::msleep(40);
    QCoreApplication::processEvents();
    EXPECT_EQ(countCalls("WOX_CC_SetCommandValue"), 0);
}

// ---- The camera's GenICam XML file ------------------------------------------------------

TEST_F(CameraTaskTest, SaveGenICamXmlWritesTheDocument)
{
    auto task = openTask(gige);
    const QString path = tempPath("camera.xml");
    ASSERT_TRUE(task->SaveGenICamXml(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument saved;
    ASSERT_TRUE(saved.setContent(&file));
    QDomDocument original;
    task->GetGenICamXml(original);
    // Both documents are parsed and written out with the same indent, so the comparison is about
    // XML content and not about the file's own layout.
    EXPECT_EQ(saved.toByteArray(2), original.toByteArray(2));
}

TEST_F(CameraTaskTest, SaveGenICamXmlFailsCleanly)
{
    auto task = openTask(gige);
    dorvtest::LogCapture log;
    // The parent folder is not created on the caller's behalf; a missing one is a plain failure
    // with a log line.
    EXPECT_FALSE(task->SaveGenICamXml(tempPath("missing-folder/camera.xml")));
    EXPECT_TRUE(log.contains("Open SaveGenICamXml pfile Failed."));

    // A write that runs out of room: no success, and neither a partial file nor the
    // temporary copy stays behind; an older file at the path is left as it was.
    const QString path = tempPath("full/camera.xml");
    QDir().mkpath(tempPath("full"));
    {
        // The inner scope closes the file, so "previous" is on disk before the save starts.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous");
    }
    bool written;
    {
        // The limit has to be smaller than the XML document, or the write would succeed. It ends
        // with this scope, before the results are checked, so it can't disturb the reads that
        // follow.
        dorvtest::FileSizeLimit limit(512);
        written = task->SaveGenICamXml(path);
    }

    EXPECT_FALSE(written);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("previous"));
    // Hidden files are listed too, so a leftover temporary copy with a dot name would also be
    // found.
    EXPECT_EQ(QDir(tempPath("full")).entryList(QDir::Files | QDir::Hidden), QStringList{"camera.xml"});
}

// ---- Device events ----------------------------------------------------------------------

namespace {

// Copies the name and id out of the record, so nothing kept here points into it after the call.
// onGuiThread turns false on the first call from another thread and stays false. It also stays
// true when no call came at all, so it means something only once names is not empty.
struct RecordingMonitor : IZELEventMonitor {
    void AddEventLog(const WOX_EVENT_OUT_INFO* record) override
    {
        names.push_back(QString::fromLatin1(record->EventName));
        ids.push_back(record->nEventID);
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    std::vector<QString> names;
    std::vector<int> ids;
    bool onGuiThread = true;
};

RecordingMonitor* g_monitor = nullptr;
std::atomic<int> g_lookups{0};
std::atomic<bool> g_lookupOffGui{false};

// The lookup is a plain function without a user pointer, so the monitor and the counters reach it
// through globals. It answers for index 7 alone; null for any other index means that no monitor is
// open there.
IZELEventMonitor* lookupMonitor(int cameraIndex)
{
    ++g_lookups;
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        g_lookupOffGui = true;
    return cameraIndex == 7 ? g_monitor : nullptr;
}

}  // namespace

TEST_F(CameraTaskTest, DeviceEventsReachAnOpenMonitorOnTheGuiThreadOnly)
{
    auto task = openTask(gige);
    RecordingMonitor monitor;
    // These globals outlive a single test, so a count left by an earlier one would end the first
    // wait at once.
    g_lookups = 0;
    g_lookupOffGui = false;

    // No monitor open yet: the event is dropped.
    g_monitor = nullptr;
    ZELEventMonitors::SetLookup(&lookupMonitor);
    ASSERT_EQ(WOXSIM_FireEvent(serialOf(gige).constData(), "ExposureEnd", 0x9001), WOX_OK);
    // Waits until the first event has been looked up while g_monitor is still null. If the monitor
    // were set sooner, ExposureEnd could reach it and the count of one below would fail.
    EXPECT_TRUE(dorvtest::waitUntil([] { return g_lookups.load() >= 1; }, 3000));

    g_monitor = &monitor;
    ASSERT_EQ(WOXSIM_FireEvent(serialOf(gige).constData(), "FrameTrigger", 0x9002), WOX_OK);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return !monitor.names.empty(); }, 3000));
    // The lookup is removed and the pointer cleared before the local monitor goes out of scope, so
    // no later event can reach a destroyed object.
    ZELEventMonitors::SetLookup(nullptr);
    g_monitor = nullptr;

    // Exactly one record: an event that found no monitor is gone, not kept for the next monitor
    // that opens.
    ASSERT_EQ(monitor.names.size(), 1u);
    EXPECT_EQ(monitor.names.front(), QStringLiteral("FrameTrigger"));
    EXPECT_EQ(monitor.ids.front(), 0x9002);
    EXPECT_TRUE(monitor.onGuiThread);
    EXPECT_FALSE(g_lookupOffGui.load());
}

TEST_F(CameraTaskTest, NoEventIsDeliveredAfterDisconnect)
{
    auto task = openTask(gige);
    RecordingMonitor monitor;
    g_monitor = &monitor;
    ZELEventMonitors::SetLookup(&lookupMonitor);
    // The monitor and lookup are in place before the disconnect, so the disconnect is the only
    // thing that can keep the event from arriving.
    EXPECT_EQ(task->DisConnectCamera(), 0);
    WOXSIM_FireEvent(serialOf(gige).constData(), "FrameTrigger", 0x9002);
    // Delivery passes through the GUI thread's event loop. The pause leaves time for something to
    // be queued, and processEvents would then deliver it.
    QThread::msleep(20);
    QCoreApplication::processEvents();
    ZELEventMonitors::SetLookup(nullptr);
    g_monitor = nullptr;
    EXPECT_TRUE(monitor.names.empty());
}

// ---- Device loss ------------------------------------------------------------------------

namespace {

// Filled by the callback on another thread and polled by the test, hence the mutex. It must stay
// alive for as long as the task can still call onLost with its address.
struct LostRecord {
    std::mutex lock;
    std::vector<int> indexes;
    std::vector<std::thread::id> threads;
    std::vector<bool> threadsStopped;
    QCameraTask* task = nullptr;
};

// Samples the thread state inside the callback, because a look afterwards could not prove that the
// joins came first. threadsRunning locks the task's m_threadLock, so the task must not hold that
// mutex while it reports.
void onLost(void* user, int cameraIndex)
{
    auto* record = static_cast<LostRecord*>(user);
    std::lock_guard<std::mutex> guard(record->lock);
    record->indexes.push_back(cameraIndex);
    record->threads.push_back(std::this_thread::get_id());
    record->threadsStopped.push_back(!QCameraTaskTestAccess::threadsRunning(*record->task));
}

size_t lostCount(LostRecord& record)
{
    std::lock_guard<std::mutex> guard(record.lock);
    return record.indexes.size();
}

}  // namespace

TEST_F(CameraTaskTest, ALostOpenCameraReportsOnceOnAnSdkThread)
{
    auto task = openTask(gige);
    LostRecord record;
    record.task = task.get();
    task->SetDeviceLostCallBack(&onLost, &record);

    ASSERT_EQ(WOXSIM_PullCable(serialOf(gige).constData()), WOX_OK);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return lostCount(record) == 1; }, 3000));
    // The wait ends at the first report; this pause gives a second, unwanted one time to show up.
    QThread::msleep(20);
    EXPECT_EQ(lostCount(record), 1u);
    EXPECT_EQ(record.indexes.front(), 7);
    EXPECT_NE(record.threads.front(), std::this_thread::get_id());

    // Closing the lost camera neither hangs nor fails for good.
    task->DisConnectCamera();
    task->SetDeviceLostCallBack(nullptr, nullptr);
    // The record is declared after the task and would be destroyed before it. Resetting here ends
    // the task while the record still exists.
    task.reset();
}

TEST_F(CameraTaskTest, ALostGrabbingCameraJoinsBothThreadsBeforeItReports)
{
    auto task = openTask(gige);
    LostRecord record;
    record.task = task.get();
    task->SetDeviceLostCallBack(&onLost, &record);
    if (task->StartGrabbing() != 0)
        GTEST_SKIP() << "acquisition is not available in this build";
    ASSERT_TRUE(QCameraTaskTestAccess::threadsRunning(*task));
    // A first frame shows that acquisition is really under way, so the cable is pulled from a
    // working stream and not during the start.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task->GetFrameCount() > 0; }, 3000));

    ASSERT_EQ(WOXSIM_PullCable(serialOf(gige).constData()), WOX_OK);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return lostCount(record) == 1; }, 3000));
    {
        std::lock_guard<std::mutex> guard(record.lock);
        EXPECT_TRUE(record.threadsStopped.front()) << "both threads joined before the callback";
        EXPECT_NE(record.threads.front(), std::this_thread::get_id());
    }
    EXPECT_FALSE(QCameraTaskTestAccess::threadsRunning(*task));

    // A stop and a disconnect afterwards return, and a second stop finds nothing to do.
    task->StopGrabbing();
    EXPECT_EQ(task->StopGrabbing(), CAMERA_NOT_GRABBING);
    EXPECT_EQ(task->DisConnectCamera(), 0);
    // Stopping and disconnecting after a loss must not raise the callback a second time.
    EXPECT_EQ(lostCount(record), 1u);
}

TEST_F(CameraTaskTest, StopRacingDeviceLossJoinsEachThreadOnce)
{
    // Which side gets to the threads first differs from run to run, so several rounds raise the
    // chance of meeting both orders. A std::thread can be joined only once, so the stop and the
    // loss handling must agree on who does it.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // Each round ends with the cable pulled, and openTask needs the camera back.
        WOXSIM_PlugCable(serialOf(gige).constData());
        auto task = openTask(gige);
        LostRecord record;
        record.task = task.get();
        task->SetDeviceLostCallBack(&onLost, &record);
        if (task->StartGrabbing() != 0)
            GTEST_SKIP() << "acquisition is not available in this build";
        std::thread puller([&] { WOXSIM_PullCable(serialOf(gige).constData()); });
        task->StopGrabbing();
        puller.join();
        // One report is due whichever side wins: even if the stop comes first, the camera is still
        // open when it is lost.
        EXPECT_TRUE(dorvtest::waitUntil([&] { return lostCount(record) == 1; }, 3000));
        task->DisConnectCamera();
        task.reset();  // joins nothing twice, frees nothing in use
    }
}
