// The IP configuration worker against simulated GigE cameras: single changes (type,
// address, mask, gateway, user ID) and batches of consecutive addresses.
#include "IpSimFixture.h"
#include "QSaveThread.h"

#include "StructDeviceInfo.h"

#include <QCoreApplication>
#include <QStringList>

#include <atomic>
#include <mutex>

namespace {

// Runs the save worker against simulated cameras and compares what it signals with what the
// cameras hold afterwards. A test sets up cameras, takes snapshots of them with record(), hands
// the worker a single or a batch task, and lets its thread run to the end. The signals are
// gathered on the worker's thread into the fixture's lists and counters, which the test reads
// after the thread has finished. One worker can serve several runs within a test: the lists are
// cleared where a run needs them empty, while the counters keep adding up.
struct Result {
    long id;
    QString text;
    bool failed;
};

class SaveThreadTest : public IpSimTest
{
protected:
    void SetUp() override
    {
        IpSimTest::SetUp();
        // These connections name no receiver object, so each lambda runs directly on the thread
        // that emits. Nothing waits in an event queue, and the test needs no event loop to get its
        // messages.
        QObject::connect(&worker, &QSaveThread::SigShowMsg, [this](QString title, QString text, bool) {
            std::lock_guard<std::mutex> lock(m_lock);
            // Title and text are joined with a bar so that one comparison covers both, as in
            // "Prompt|The IP address ...".
            messages << title + QLatin1Char('|') + text;
        });
        QObject::connect(&worker, &QSaveThread::SigShowBatchInfo, [this](long id, QString text, bool failed) {
            std::lock_guard<std::mutex> lock(m_lock);
            results.push_back({id, text, failed});
        });
        QObject::connect(&worker, &QSaveThread::SigRefresh, [this] { ++refreshes; });
        QObject::connect(&worker, &QSaveThread::SigEndThread, [this] { ++ends; });
    }

    // Takes a snapshot of the simulated camera as it is now, so useGigeCameras() has to come
    // first, and a record made before a change still holds the old values. The id comes back in
    // SigShowBatchInfo.
    static StructDeviceInfo record(const char* serial, long id)
    {
        StructDeviceInfo info;
        info.deviceId = static_cast<qint32>(id);
        info.cameraInfo = device(serial);
        return info;
    }

    void runToEnd()
    {
        worker.start();
        // Once wait() returns true the worker's thread is over, so the tests can read messages and
        // results without the lock. A failed ASSERT leaves only this helper; the calling test goes
        // on.
        ASSERT_TRUE(worker.wait(20000 * dorvtest::waitScale()));
    }

    QSaveThread worker;
    std::mutex m_lock;  // guards messages and results, filled on the worker's thread
    QStringList messages;
    std::vector<Result> results;
    // Atomic because the lambdas count on the worker's thread, outside m_lock.
    std::atomic<int> refreshes{0};
    std::atomic<int> ends{0};
};

TEST_F(SaveThreadTest, SingleChangeOfMaskAndUserIdNeedsNoPing)
{
    useGigeCameras({101, 102});
    const StructDeviceInfo first = record("SIMIP1", 1);
    // A change is described by a full copy of the current record in which only the wanted fields
    // differ.
    CameraDeviceInfo next = first.cameraInfo;
    next.SpecialInfo.stGigEInfo.nCurrentSubNetMask = 0xFFFF0000;
    // The name field is cleared over its 16 bytes first, so nothing of an older, longer name is
    // left behind the new one.
    std::memset(next.SpecialInfo.stGigEInfo.chUserDefinedName, 0, 16);
    std::strcpy(next.SpecialInfo.stGigEInfo.chUserDefinedName, "Station7");
    // The arguments are the listed cameras, the camera's present state and the wanted state.
    worker.SetSingleTask({first, record("SIMIP2", 2)}, first.cameraInfo, next);
    runToEnd();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // The address stays the same, so there is nothing to look for on the network.
    EXPECT_TRUE(pinged().isEmpty());
    const CameraDeviceInfo now = device("SIMIP1");
    EXPECT_EQ(now.SpecialInfo.stGigEInfo.nCurrentSubNetMask, 0xFFFF0000u);
    EXPECT_STREQ(now.SpecialInfo.stGigEInfo.chUserDefinedName, "Station7");
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(ends, 1);
}

TEST_F(SaveThreadTest, SingleChangeToATakenAddressIsRefused)
{
    useGigeCameras({101, 102, 103});
    const StructDeviceInfo first = record("SIMIP1", 1);
    // Addresses are written with the first octet highest: 0xC0A80A66 is C0.A8.0A.66, that is
    // 192.168.10.102. That one is refused from the list alone, without a ping; .50 belongs to no
    // listed camera, so only the ping can show that it is taken.
    struct Row {
        uint32_t address;
        const char* answering;
        bool pingExpected;
    } rows[] = {
        {0xC0A80A66 /* .102, another listed camera */, nullptr, false},
        {0xC0A80A32 /* .50, answers a ping */, "192.168.10.50", true},
    };
    for (const Row& row : rows) {
        // The same worker runs once per row, and the check below expects exactly one message from
        // this run.
        messages.clear();
        if (row.answering)
            answerPing(row.answering);
        CameraDeviceInfo next = first.cameraInfo;
        next.SpecialInfo.stGigEInfo.nCurrentIp = row.address;
        worker.SetSingleTask({first, record("SIMIP2", 2), record("SIMIP3", 3)}, first.cameraInfo, next);
        runToEnd();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], QStringLiteral("Prompt|The IP address has been used by other devices."));
        EXPECT_EQ(pinged().isEmpty(), !row.pingExpected);
        EXPECT_EQ(ipOf("SIMIP1"), QStringLiteral("192.168.10.101"));
    }
    EXPECT_EQ(refreshes, 0);  // a refused change ends without a new enumeration
    // One end signal for each of the two refused runs.
    EXPECT_EQ(ends, 2);
}

TEST_F(SaveThreadTest, SingleChangeOfTypeAndAddress)
{
    useGigeCameras({101});
    const StructDeviceInfo first = record("SIMIP1", 1);
    CameraDeviceInfo next = first.cameraInfo;
    next.SpecialInfo.stGigEInfo.nIpCfgCurrent = kIpModeDhcp;
    worker.SetSingleTask({first}, first.cameraInfo, next);
    runToEnd();
    EXPECT_TRUE(messages.isEmpty());
    // The low two bits carry the mode here: 2 after the change to DHCP, while bit 0 is tested
    // below for static. The mask keeps other bits out of the comparison.
    EXPECT_EQ(device("SIMIP1").SpecialInfo.stGigEInfo.nIpCfgCurrent & 3u, 2u);

    // The first run changed the camera, so its state is read again; the old snapshot would name
    // the wrong mode as the current one.
    next = device("SIMIP1");
    const CameraDeviceInfo current = next;
    next.SpecialInfo.stGigEInfo.nIpCfgCurrent = kIpModeStatic;
    next.SpecialInfo.stGigEInfo.nCurrentIp = 0xC0A80A78;  // .120
    worker.SetSingleTask({record("SIMIP1", 1)}, current, next);
    runToEnd();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(ipOf("SIMIP1"), QStringLiteral("192.168.10.120"));
    EXPECT_TRUE(device("SIMIP1").SpecialInfo.stGigEInfo.nIpCfgCurrent & 1u);
    // Only the requested address is pinged, and only once.
    EXPECT_EQ(pinged(), QStringList{QStringLiteral("192.168.10.120")});
}

// The ID is written while the camera can still be reached: after a move to another subnet its
// description can no longer be read. A camera that does not take the ID keeps its address, and
// the user is told.
TEST_F(SaveThreadTest, SingleChangeOfUserIdAndAddressInAnotherSubnet)
{
    useGigeCameras({101});
    const StructDeviceInfo first = record("SIMIP1", 1);
    CameraDeviceInfo next = first.cameraInfo;
    next.SpecialInfo.stGigEInfo.nCurrentIp = 0x0A140005;  // 10.20.0.5
    next.SpecialInfo.stGigEInfo.nCurrentSubNetMask = 0xFFFF0000;
    next.SpecialInfo.stGigEInfo.nDefultGateWay = 0x0A140001;
    std::memset(next.SpecialInfo.stGigEInfo.chUserDefinedName, 0, 16);
    std::strcpy(next.SpecialInfo.stGigEInfo.chUserDefinedName, "Moved");

    // Fails one call only and must be set before the thread starts. The second run below then
    // finds the camera opening normally.
    WOXSIM_FailNextCall("WOX_CC_OpenDevice", WOX_E_ACCESS_DENIED);
    worker.SetSingleTask({first}, first.cameraInfo, next);
    runToEnd();
    ASSERT_EQ(messages.size(), 1);
    // Only the beginning is compared, so the message may go on after the error code.
    EXPECT_TRUE(messages[0].startsWith(
        QStringLiteral("Error|Failed to change the Device User ID. Nothing was changed.\nThe camera could not be "
                       "opened (error code 0x80000203).")))
        << messages[0].toStdString();
    EXPECT_EQ(ipOf("SIMIP1"), QStringLiteral("192.168.10.101"));
    EXPECT_STREQ(device("SIMIP1").SpecialInfo.stGigEInfo.chUserDefinedName, "");

    messages.clear();
    // The old snapshot is still right because the refused run left the camera unchanged, so the
    // very same task can be given again.
    worker.SetSingleTask({first}, first.cameraInfo, next);
    runToEnd();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(ipOf("SIMIP1"), QStringLiteral("10.20.0.5"));
    EXPECT_STREQ(device("SIMIP1").SpecialInfo.stGigEInfo.chUserDefinedName, "Moved");
}

TEST_F(SaveThreadTest, SingleChangeReportsAFailedForceWithItsStatus)
{
    useGigeCameras({101});
    const StructDeviceInfo first = record("SIMIP1", 1);
    CameraDeviceInfo next = first.cameraInfo;
    next.SpecialInfo.stGigEInfo.nDefultGateWay = 0xC0A80AFE;
    WOXSIM_FailNextCall("WOX_GIGE_ForceIpEx", WOX_E_BUSY);
    worker.SetSingleTask({first}, first.cameraInfo, next);
    runToEnd();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Error|Failed to modify.Error code: 0x80000204"));
    // The end is signalled after a failure as well, and once only.
    EXPECT_EQ(ends, 1);
}

// One row of the batch table. The test indexes expected by camera, so it needs three entries, one
// for each camera in the task.
struct BatchCase {
    const char* name;
    uint32_t start;
    std::vector<const char*> answering;
    std::vector<const char*> expected;  // per camera: the new address, or "" for refused
};

TEST_F(SaveThreadTest, StaticBatchHandsOutConsecutiveFreeAddresses)
{
    // Traced for the first row: 0x0A is .10, which is free and goes to camera 1; .11 answers and
    // is passed over; cameras 2 and 3 get .12 and .13. In the second row 0xFC is .252, so .252 and
    // .253 are given out and the third camera finds nothing left. In the third row both of these
    // answer, and no camera gets an address.
    const BatchCase cases[] = {
        {"skips an answering address", 0xC0A80A0A, {"192.168.10.11"},
         {"192.168.10.10", "192.168.10.12", "192.168.10.13"}},
        {"stops before .254", 0xC0A80AFC, {}, {"192.168.10.252", "192.168.10.253", ""}},
        {"every candidate answers", 0xC0A80AFC, {"192.168.10.252", "192.168.10.253"}, {"", "", ""}},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set up anew for each case, since the case before has moved the cameras.
        useGigeCameras({101, 102, 103});
        for (const char* a : c.answering)
            answerPing(a);
        results.clear();
        BatchIpSetting setting;
        setting.mode = kIpModeStatic;
        setting.startIp = c.start;
        setting.subnetMask = 0xFFFFFF00;
        setting.gateway = 0;
        worker.SetBatchTask({record("SIMIP1", 1), record("SIMIP2", 2), record("SIMIP3", 3)}, setting);
        runToEnd();
        // Stops the test here if a result is missing, because the loop below indexes three of
        // them.
        ASSERT_EQ(results.size(), 3u);
        const char* serials[] = {"SIMIP1", "SIMIP2", "SIMIP3"};
        for (int i = 0; i < 3; ++i) {
            // Results come in the order of the task's list, with the ids given to record().
            EXPECT_EQ(results[i].id, i + 1);
            if (c.expected[i][0]) {
                EXPECT_FALSE(results[i].failed) << results[i].text.toStdString();
                EXPECT_EQ(results[i].text, QStringLiteral("Modifying succeeded."));
                EXPECT_EQ(ipOf(serials[i]), QString::fromLatin1(c.expected[i]));
            } else {
                EXPECT_TRUE(results[i].failed);
                EXPECT_EQ(results[i].text, QStringLiteral("Failed to force Ip address.Invaild ip address."));
            }
        }
    }
}

TEST_F(SaveThreadTest, BatchGoesOnAfterAFailedCamera)
{
    useGigeCameras({101, 102});
    // The failure is used up by the first camera in the list, so the second one shows how the
    // batch carries on.
    WOXSIM_FailNextCall("WOX_CC_CreateHandle", WOX_E_RESOURCE);
    BatchIpSetting setting;
    setting.mode = kIpModeStatic;
    setting.startIp = 0xC0A80A14;  // .20
    setting.subnetMask = 0xFFFFFF00;
    worker.SetBatchTask({record("SIMIP1", 1), record("SIMIP2", 2)}, setting);
    runToEnd();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].failed);
    EXPECT_EQ(results[0].text, QStringLiteral("Failed to create handle.Error code: 0x80000006"));
    EXPECT_FALSE(results[1].failed);
    EXPECT_EQ(ipOf("SIMIP2"), QStringLiteral("192.168.10.20"));  // the start address was not used up
    // The refresh comes once for the whole batch, not per camera, and a failed camera does not
    // hold it back.
    EXPECT_EQ(refreshes, 1);
}

TEST_F(SaveThreadTest, DhcpBatchSetsEveryCamera)
{
    useGigeCameras({101, 102});
    BatchIpSetting setting;
    setting.mode = kIpModeDhcp;
    // No start address is set: a DHCP batch hands none out, and so pings nothing, as checked at
    // the end.
    worker.SetBatchTask({record("SIMIP1", 1), record("SIMIP2", 2)}, setting);
    runToEnd();
    ASSERT_EQ(results.size(), 2u);
    for (const char* serial : {"SIMIP1", "SIMIP2"})
        EXPECT_EQ(device(serial).SpecialInfo.stGigEInfo.nIpCfgCurrent & 3u, 2u) << serial;
    EXPECT_TRUE(pinged().isEmpty());
}

// Where ping cannot run, the worker asks the window's thread once, waits for the answer, and
// follows it: stopped, no camera changes; told to go on, the batch hands out its addresses.
TEST_F(SaveThreadTest, AddressesThatCannotBeCheckedWaitForTheWindowsAnswer)
{
    for (const bool goOn : {false, true}) {
        SCOPED_TRACE(goOn);
        useGigeCameras({101, 102});
        // Replaces the ping run with one that returns 2 each time, which the worker takes as a
        // check that could not be made rather than as a free or taken address.
        QPingThread::SetRunner([](const QString&, const QStringList&, int, int) { return 2; });
        results.clear();
        std::atomic<int> asked{0};
        QObject window;  // on this thread, as the window is on the GUI thread
        // With window as receiver the lambda runs on this thread, and the blocking connection
        // holds the worker inside its emit until the answer is set. The connection goes with
        // window at the end of each pass, so the second pass is not asked twice.
        QObject::connect(&worker, &QSaveThread::SigAskUnchecked, &window, [&](QString) {
            ++asked;
            worker.setGoOnUnchecked(goOn);
        }, Qt::BlockingQueuedConnection);
        BatchIpSetting setting;
        setting.mode = kIpModeStatic;
        setting.startIp = 0xC0A80A14;  // 192.168.10.20
        setting.subnetMask = 0xFFFFFF00;
        setting.gateway = 0;
        worker.SetBatchTask({record("SIMIP1", 1), record("SIMIP2", 2)}, setting);
        // runToEnd() would not do here: its wait() blocks this thread, the question would never be
        // delivered, and both threads would wait for each other. The loop below handles events
        // until the worker has finished.
        worker.start();
        ASSERT_TRUE(dorvtest::waitUntil([&] {
            QCoreApplication::processEvents();
            return worker.isFinished();
        }, 20000));
        // Two addresses go unchecked, yet the question comes once; the answer holds for the rest
        // of the batch.
        EXPECT_EQ(asked, 1);
        std::lock_guard<std::mutex> lock(m_lock);
        ASSERT_EQ(results.size(), 2u);
        for (const Result& r : results)
            EXPECT_EQ(r.failed, !goOn) << r.text.toStdString();
        // When stopped, the cameras keep .101 and .102; otherwise they get .20 (0x14) and the next
        // one, .21.
        EXPECT_EQ(ipOf("SIMIP1"), goOn ? QStringLiteral("192.168.10.20") : QStringLiteral("192.168.10.101"));
        EXPECT_EQ(ipOf("SIMIP2"), goOn ? QStringLiteral("192.168.10.21") : QStringLiteral("192.168.10.102"));
    }
}

}  // namespace
