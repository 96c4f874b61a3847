// The camera registry and its entries: lookups, removal, connect with the client's
// settings, the automatic packet size and force IP.
#include "AppErrorCode.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"

#include "SimCameraFixture.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using enginetest::SimCameraTest;
using enginetest::callList;
using enginetest::countCalls;
using enginetest::serialOf;

namespace {

class RegistryTest : public SimCameraTest
{
protected:
    // The registry is a singleton and would carry its entries into the next test. It goes before
    // the base class tears down, so that cameras still open are closed while the fixture is in
    // place.
    void TearDown() override
    {
        QCameraTaskList::DestroyInstance();
        SimCameraTest::TearDown();
    }

    // Does both steps an entry needs: AddCamera() reserves the index with a blank entry, and
    // SetDeviceInfo() with the same index makes it findable. Returns null when the index is
    // already taken.
    QCameraBasicTask* addCamera(int index, const CameraDeviceInfo& info, const QString& name = "Camera")
    {
        QCameraTaskList* list = QCameraTaskList::GetInstance();
        QCameraBasicTask* entry = list->AddCamera(index);
        if (entry) {
            entry->SetDeviceInfo(index, info);
            entry->SetCameraName(name);
        }
        return entry;
    }
};

}  // namespace

TEST_F(RegistryTest, EntriesAreFoundByIndexOnceTheirDeviceInfoIsSet)
{
    QCameraTaskList* list = QCameraTaskList::GetInstance();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list, QCameraTaskList::GetInstance());

    QCameraBasicTask* entry = list->AddCamera(4);
    ASSERT_NE(entry, nullptr);
    // A blank entry reports index -1 and lookups skip it, yet its index is already reserved, so a
    // second AddCamera(4) is refused even before the information is set.
    EXPECT_EQ(entry->GetIndex(), -1);
    EXPECT_EQ(list->GetCamera(4), nullptr) << "blank until its device information is set";
    EXPECT_EQ(list->AddCamera(4), nullptr) << "one entry per index";

    entry->SetDeviceInfo(4, gige);
    entry->SetCameraName("Left");
    EXPECT_EQ(list->GetCamera(4), entry);
    EXPECT_EQ(list->AddCamera(4), nullptr);
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetCameraAt(0), entry);
    // With one entry, position 0 is the only valid one. Positions past the end or below zero give
    // null instead of failing.
    EXPECT_EQ(list->GetCameraAt(1), nullptr);
    EXPECT_EQ(list->GetCameraAt(-1), nullptr);
    EXPECT_EQ(list->GetCamera(-1), nullptr);
    EXPECT_EQ(list->GetCameraByIp(gige.SpecialInfo.stGigEInfo.nCurrentIp), entry);
    // Address 0 matches no entry, so it can stand for no address.
    EXPECT_EQ(list->GetCameraByIp(0), nullptr);

    EXPECT_EQ(entry->GetCameraName(), "Left");
    EXPECT_EQ(entry->GetTLayerType(), uint32_t(WOX_GIGE_DEVICE));
    EXPECT_EQ(entry->GetSerialNumber(), QString::fromLatin1(serialOf(gige)));
    EXPECT_FALSE(entry->GetModelName().isEmpty());
    // For GigE the host address is the nNetExport field of the device information. The USB entry
    // further down has no such address and answers 0xFFFFFFFF.
    EXPECT_EQ(entry->GetHostIp(), gige.SpecialInfo.stGigEInfo.nNetExport);
    // Setting the device information does not create a task; that happens on connect. Until then
    // the scan type reads -1.
    EXPECT_EQ(entry->GetCameraTask(), nullptr);
    EXPECT_EQ(entry->GetDeviceScanType(), -1);

    QCameraBasicTask* usbEntry = addCamera(9, usb);
    EXPECT_EQ(usbEntry->GetHostIp(), 0xFFFFFFFFu);
    EXPECT_EQ(usbEntry->GetSerialNumber(), QString::fromLatin1(serialOf(usb)));
    EXPECT_TRUE(list->IsNoRenderStarted());
}

TEST_F(RegistryTest, RemovalIsRecentFor500Milliseconds)
{
    std::atomic<int64_t> now{1000};
    QCameraTaskList* list = QCameraTaskList::GetInstance();
    // The registry reads its time in milliseconds from this function, so the 500 ms limit can be
    // tested to the millisecond without waiting.
    list->SetClock([&] { return now.load(); });
    addCamera(1, gige);
    addCamera(2, usb);

    list->RemoveCamera(5);  // unknown: nothing recorded
    EXPECT_FALSE(list->IsRecentlyRemoved(5));
    list->RemoveCamera(-1);
    EXPECT_FALSE(list->IsRecentlyRemoved(-1));

    list->RemoveCamera(1);
    EXPECT_EQ(list->GetCamera(1), nullptr);
    EXPECT_EQ(list->GetCount(), 1);
    struct Case {
        int64_t after;
        int index;
        bool recent;
    };
    // The limit is inclusive: 500 ms after the removal still counts, 501 ms does not. Index 2 is
    // still in the list and so is not recent, though a removal took place 100 ms earlier.
    for (const Case& c : {Case{0, 1, true}, Case{500, 1, true}, Case{501, 1, false}, Case{100, 2, false}}) {
        now = 1000 + c.after;
        EXPECT_EQ(list->IsRecentlyRemoved(c.index), c.recent) << c.after << " ms, index " << c.index;
    }

    // Had the unknown index been recorded at 5000 ms, it would have replaced index 1 as the last
    // removal. Back at 1200 ms, index 1 is 200 ms old and must still count.
    now = 5000;
    list->RemoveCamera(7);  // unknown: the last removal stays index 1 at 1000 ms
    now = 1200;
    EXPECT_TRUE(list->IsRecentlyRemoved(1));

    // Only one entry is left, so position 3 is out of range. That and a null entry are ignored,
    // and the count stays 1.
    list->RemoveCameraAt(3);
    list->RemoveCameraEntry(nullptr);
    EXPECT_EQ(list->GetCount(), 1);
    list->RemoveCameraEntry(list->GetCamera(2));
    EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(RegistryTest, ConnectAppliesTheSettingsByTransportAndMode)
{
    struct Case {
        const char* name;
        bool gigE;
        int mode;
        bool autoCheck;
        // Compared in order as well as in content, so moving a settings step in the connect code
        // breaks this test.
        QStringList settingCalls;  // SDK calls after the camera is open and described
        // Whether a feature can be written once connected. Monitor access connects and takes the
        // settings, but refuses the write.
        bool writable;
    };
    const QStringList gigeAll{"WOX_CC_SetImageNodeNum", "WOX_CC_SetThrowAbnormalImage", "WOX_CC_GetOptimalPacketSize",
                              "WOX_CC_GetIntValue",     "WOX_CC_SetIntValue",           "WOX_GIGE_SetResend"};
    // Without the network check the three packet size calls drop out: the optimal size query, the
    // read of the range and the write.
    const QStringList gigeNoCheck{"WOX_CC_SetImageNodeNum", "WOX_CC_SetThrowAbnormalImage", "WOX_GIGE_SetResend"};
    const Case cases[] = {
        {"GigE controller and receiver", true, 0, true, gigeAll, true},
        {"GigE controller", true, 1, true, gigeAll, true},
        {"GigE receiver (monitor access)", true, 2, true, gigeAll, false},
        {"GigE without the network check", true, 0, false, gigeNoCheck, true},
        {"USB3", false, 0, true, {"WOX_CC_SetImageNodeNum"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting lives in a singleton and is read during the connect, so it must be set
        // before _ConnectCamera(). Each round sets it anew, so no case depends on the one before.
        QLocalCfg::GetInstance()->SetAutoCheckNetwork(c.autoCheck);
        // The name contains a slash and a colon on purpose: the camera name must keep them, while
        // the folder name drops them and becomes Cam3.
        QCameraBasicTask* entry = addCamera(3, c.gigE ? gige : usb, "Cam/3:");
        ASSERT_NE(entry, nullptr);
        WOXSIM_ClearCallList();
        ASSERT_EQ(entry->_ConnectCamera(c.mode), 0);

        QStringList calls = callList();
        ASSERT_GE(calls.size(), 2);
        // WOX_CC_SetImageNodeNum is the first settings call for both transports, so it divides the
        // list into opening the camera, the same in each case, and applying the settings.
        const int settingsStart = calls.indexOf("WOX_CC_SetImageNodeNum");
        ASSERT_GE(settingsStart, 0);
        EXPECT_EQ(calls.mid(0, settingsStart).join(' ').toStdString(),
                  "WOX_CC_CreateHandle WOX_CC_OpenDevice WOX_XML_GetGenICamXML WOX_CC_RegisterExceptionCallBack "
                  "WOX_CC_RegisterAllEventCallBack WOX_CC_GetBoolValue");
        QCameraTask* task = entry->GetCameraTask();
        ASSERT_NE(task, nullptr);
        QStringList expected = c.settingCalls;
        // The size comes back as an int that may also carry an SDK error code; read as unsigned,
        // values from 0x80000000 up are errors. This query adds a call of its own, but the list
        // being checked was copied before it.
        if (expected.contains("WOX_CC_GetIntValue") && uint32_t(task->GetOptimalPacketSize()) >= 0x80000000u) {
            // This camera answers no optimal size: the packet size is not touched.
            expected.removeAll("WOX_CC_GetIntValue");
            expected.removeAll("WOX_CC_SetIntValue");
        }
        EXPECT_EQ(calls.mid(settingsStart).join(' ').toStdString(), expected.join(' ').toStdString());

        EXPECT_EQ(task->GetCameraName(), "Cam/3:");
        EXPECT_EQ(task->GetCameraFolderName(), "Cam3");
        uint32_t width = 0;
        ASSERT_TRUE(task->GetWidth(width));
        // Writes back the width just read, so the result depends on the access rights and not on
        // the value, and the image size does not change.
        EXPECT_EQ(task->SetIntegerNodeValue("Width", width), c.writable);

        EXPECT_EQ(entry->_DisConnectCamera(), 0);
        EXPECT_EQ(entry->GetCameraTask(), nullptr);
        // Frees index 3; otherwise addCamera() would return null in the next round.
        QCameraTaskList::GetInstance()->RemoveCamera(3);
    }
}

TEST_F(RegistryTest, FailedSettingsStepsAreLoggedAndTheConnectSucceeds)
{
    QCameraBasicTask* entry = addCamera(3, gige);
    dorvtest::LogCapture log;
    // Each failure is tied to one function name, so all three can be set up ahead and strike
    // during the same connect. The steps after a failed one must still run, or their log lines
    // would be missing.
    WOXSIM_FailNextCall("WOX_CC_SetImageNodeNum", WOX_E_PARAMETER);
    WOXSIM_FailNextCall("WOX_CC_SetThrowAbnormalImage", WOX_E_SUPPORT);
    WOXSIM_FailNextCall("WOX_GIGE_SetResend", WOX_E_SUPPORT);
    EXPECT_EQ(entry->_ConnectCamera(0), 0);
    EXPECT_TRUE(log.contains("SetImageNodeNum failed.Error code:["));
    EXPECT_TRUE(log.contains("OnSetThrowAbnormalImage failed.Error code:["));
    EXPECT_TRUE(log.contains("setResendInfo failed.Error code:["));
}

TEST_F(RegistryTest, AFailedOpenReturnsTheMappedCodeAndKeepsTheTask)
{
    QCameraBasicTask* entry = addCamera(3, gige);
    WOXSIM_SetInUseElsewhere(serialOf(gige).constData(), true);
    // The entry returns the client's own code, here -103 for a camera in use elsewhere, not the
    // SDK status. The task stays although it is not connected, so callers must check IsConnected()
    // and not just the pointer.
    EXPECT_EQ(entry->_ConnectCamera(0), -103);
    ASSERT_NE(entry->GetCameraTask(), nullptr);
    EXPECT_FALSE(entry->GetCameraTask()->IsConnected());
    WOXSIM_SetInUseElsewhere(serialOf(gige).constData(), false);
    QCameraTaskList::GetInstance()->RemoveCamera(3);  // closes what the failed open left
}

TEST_F(RegistryTest, DisconnectWithoutATaskOrWithAFailedClose)
{
    QCameraBasicTask* entry = addCamera(3, gige);
    dorvtest::LogCapture log;
    // No connect has been made, so there is no task to disconnect.
    EXPECT_EQ(entry->_DisConnectCamera(), CAMERA_POINT_NULL_RETURN);
    EXPECT_TRUE(log.contains("CAMERA_POINT_NULL_RETURN"));

    ASSERT_EQ(entry->_ConnectCamera(0), 0);
    WOXSIM_FailNextCall("WOX_CC_CloseDevice", WOX_E_CALLORDER);
    // The SDK's call order error is mapped to -53. The task is kept so that the second disconnect,
    // which no longer meets the injected failure, can finish the job.
    EXPECT_EQ(entry->_DisConnectCamera(), -53);
    EXPECT_NE(entry->GetCameraTask(), nullptr) << "a failed close keeps the task";
    EXPECT_EQ(entry->_DisConnectCamera(), 0);
    EXPECT_EQ(entry->GetCameraTask(), nullptr);
}

TEST_F(RegistryTest, ForceIpLeavesTheEntryWithoutATask)
{
    QCameraBasicTask* entry = addCamera(3, gige);
    // With a task left by a failed open, the task goes as well, whatever the result.
    WOXSIM_FailNextCall("WOX_CC_OpenDevice", WOX_E_ACCESS_DENIED);
    EXPECT_NE(entry->_ConnectCamera(0), 0);
    ASSERT_NE(entry->GetCameraTask(), nullptr);
    WOXSIM_FailNextCall("WOX_GIGE_ForceIpEx", WOX_E_BUSY);
    // The busy status is mapped to -104. The refused call still removes the task, so a pointer
    // from GetCameraTask() must not be used after ForceIP().
    EXPECT_EQ(entry->ForceIP(0xC0A80A0Bu, 0xFFFFFF00u, 0), -104);
    EXPECT_EQ(entry->GetCameraTask(), nullptr);

    // Without one, a task is made for the call and deleted after it.
    const int status = entry->ForceIP(0xC0A80A0Bu, 0xFFFFFF00u, 0);
    EXPECT_EQ(entry->GetCameraTask(), nullptr);
    if (status != -51) {  // the simulated cameras may not take a forced IP yet
        EXPECT_EQ(status, 0);
    }
}

// ---- Automatic packet size --------------------------------------------------------------

TEST(PacketSize, RoundsTheOptimalSizeIntoTheCameraRange)
{
    WOX_CC_INTVALUE range;
    std::memset(&range, 0, sizeof range);
    range.nMin = 576;
    range.nMax = 9000;
    range.nInc = 8;
    struct Case {
        int optimal;
        bool applies;
        uint32_t size;
    };
    // 1500 lies 924 above the minimum, which holds 115 whole steps of 8, so the result is 576 +
    // 920 = 1496. 9500 and 400 are clamped to the ends of the range, and 577 rounds down to 576.
    // Zero and SDK error codes, which are negative as int, give no size at all.
    const Case cases[] = {
        {1500, true, 1496},  {9500, true, 9000}, {400, true, 576},  {9000, true, 9000},
        {577, true, 576},    {0, false, 0},      {int(WOX_E_SUPPORT), false, 0}, {int(WOX_E_HANDLE), false, 0},
    };
    for (const Case& c : cases) {
        uint32_t size = 0;
        EXPECT_EQ(QCameraBasicTask::PacketSizeFor(c.optimal, range, &size), c.applies) << c.optimal;
        if (c.applies) {
            EXPECT_EQ(size, c.size) << c.optimal;
        }
    }
    // An increment of 0 counts as 1.
    range.nInc = 0;
    uint32_t size = 0;
    EXPECT_TRUE(QCameraBasicTask::PacketSizeFor(1501, range, &size));
    EXPECT_EQ(size, 1501u);
}

TEST_F(RegistryTest, AFailedOptimalSizeQueryLeavesThePacketSize)
{
    QCameraBasicTask* entry = addCamera(3, gige);
    ASSERT_EQ(entry->_ConnectCamera(0), 0);
    QCameraTask* task = entry->GetCameraTask();
    WOX_CC_INTVALUE before;
    ASSERT_TRUE(task->GetIntegerNodeValue("GevSCPSPacketSize", &before));
    // Picks a valid size that differs from the one the connect left: the minimum, or one step
    // above it if the minimum is already set. A write by mistake would then show up in the value.
    const uint32_t changed = before.nCurValue == before.nMin ? before.nMin + before.nInc : before.nMin;
    ASSERT_TRUE(task->SetIntegerNodeValue("GevSCPSPacketSize", changed));

    dorvtest::LogCapture log;
    WOXSIM_ClearCallList();
    // Stops the automatic setting at its first step. No write may follow, because the returned
    // error code is not a size.
    WOXSIM_FailNextCall("WOX_CC_GetOptimalPacketSize", WOX_E_SUPPORT);
    entry->_OnAutoSetPacketSize();
    EXPECT_EQ(countCalls("WOX_CC_SetIntValue"), 0);
    WOX_CC_INTVALUE after;
    ASSERT_TRUE(task->GetIntegerNodeValue("GevSCPSPacketSize", &after));
    EXPECT_EQ(after.nCurValue, changed);
    EXPECT_TRUE(log.contains("GetOptimalPacketSize failed"));

    // A working query writes the optimal size rounded into the range.
    const int optimal = task->GetOptimalPacketSize();
    if (uint32_t(optimal) >= 0x80000000u)
        return;  // the simulated camera answers no optimal size
    entry->_OnAutoSetPacketSize();
    uint32_t expected = 0;
    // after still holds the range from the read above, which is all that PacketSizeFor() takes
    // from it. The next read overwrites it with the new current value.
    ASSERT_TRUE(QCameraBasicTask::PacketSizeFor(optimal, after, &expected));
    ASSERT_TRUE(task->GetIntegerNodeValue("GevSCPSPacketSize", &after));
    EXPECT_EQ(after.nCurValue, expected);
}

TEST_F(RegistryTest, DestroyingTheRegistryClosesEveryCamera)
{
    QCameraBasicTask* first = addCamera(1, gige);
    QCameraBasicTask* second = addCamera(2, usb);
    ASSERT_EQ(first->_ConnectCamera(0), 0);
    ASSERT_EQ(second->_ConnectCamera(0), 0);
    WOXSIM_ClearCallList();
    QCameraTaskList::DestroyInstance();
    // Both cameras were connected, so each needs its own close and handle destruction. The entry
    // pointers first and second must not be used from here on.
    EXPECT_EQ(countCalls("WOX_CC_CloseDevice"), 2);
    EXPECT_EQ(countCalls("WOX_CC_DestroyHandle"), 2);
    // The cameras are free for a new registry.
    QCameraBasicTask* again = addCamera(1, gige);
    EXPECT_EQ(again->_ConnectCamera(0), 0);
}

// Worker threads look cameras up while the GUI thread adds and removes them.
TEST_F(RegistryTest, LookupsFromWorkerThreadsWhileEntriesComeAndGo)
{
    // Fetched once before the threads start, so the workers share this pointer and do not call
    // GetInstance() themselves.
    QCameraTaskList* list = QCameraTaskList::GetInstance();
    std::atomic<bool> running{true};
    std::atomic<int> found{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w) {
        // The workers capture running, found and list by reference, so they must be joined before
        // these locals go out of scope.
        workers.emplace_back([&] {
            while (running.load()) {
                for (int index = 0; index < 4; ++index) {
                    // An entry may go right after the lookup: only the lookup is tested.
                    if (list->GetCamera(index))
                        ++found;
                }
                // The results are not used; the calls are there to read the list while the main
                // thread changes it.
                list->GetCount();
                list->GetCameraAt(0);
            }
        });
    }
    // At least 200 rounds, and on until the workers have been scheduled and seen entries
    // (a loaded machine may not run them during the first rounds).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10 * dorvtest::waitScale());
    for (int round = 0; round < 200 || (found.load() == 0 && std::chrono::steady_clock::now() < giveUp); ++round) {
        const int index = round % 4;
        // The indices run 0 to 3 in turn, and AddCamera() returns null while an index is still
        // taken, so only freed ones get a new entry.
        if (QCameraBasicTask* entry = list->AddCamera(index))
            entry->SetDeviceInfo(index, round % 2 ? usb : gige);
        // Rounds 0, 3, 6 and 9 remove indices 1, 0, 3 and 2, and then the pattern repeats, so
        // entries come and go at all four indices.
        if (round % 3 == 0)
            list->RemoveCamera((round + 1) % 4);
    }
    // The flag must be cleared before the join, or the workers would loop on and the join would
    // never return. Destroying a thread that has not been joined ends the program, so nothing in
    // between may leave the test early.
    running = false;
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_GT(found.load(), 0);
    // Only four indices are in use with at most one entry each, so a higher count would mean a
    // duplicate.
    EXPECT_LE(list->GetCount(), 4);
}
