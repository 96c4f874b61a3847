// Holding a camera task: closing or removing a camera waits for a worker's call in flight.
#include "CameraTaskHold.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"

#include "SimCameraFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

using enginetest::SimCameraTest;

namespace {

// Drops the shared task list before the base teardown runs. The list is a singleton, so an entry
// left by one test would otherwise still be there for the next.
class TaskHoldTest : public SimCameraTest
{
protected:
    void TearDown() override
    {
        QCameraTaskList::DestroyInstance();
        SimCameraTest::TearDown();
    }
};

}  // namespace

TEST_F(TaskHoldTest, NothingToHoldWithoutAnEntryOrATask)
{
    EXPECT_FALSE(CameraTaskHold(1));
    QCameraBasicTask* entry = QCameraTaskList::GetInstance()->AddCamera(1);
    ASSERT_NE(entry, nullptr);
    entry->SetDeviceInfo(1, gige);
    // An entry with device info is still not enough: the hold stays empty until _ConnectCamera has
    // given the entry a task.
    EXPECT_FALSE(CameraTaskHold(1));
    EXPECT_FALSE(CameraTaskHold(-1));
    ASSERT_EQ(entry->_ConnectCamera(0), 0);
    CameraTaskHold hold(1);
    ASSERT_TRUE(hold);
    EXPECT_EQ(hold.task(), entry->GetCameraTask());
    EXPECT_EQ(hold.entry(), entry);
    // Released before the disconnect on this same thread, because closing waits for holds to end
    // and would wait for this one.
    hold.release();
    EXPECT_FALSE(hold);
    EXPECT_EQ(entry->_DisConnectCamera(), 0);
    EXPECT_FALSE(CameraTaskHold(1));
}

TEST_F(TaskHoldTest, RemovingACameraWaitsForTheHoldToEnd)
{
    QCameraBasicTask* entry = QCameraTaskList::GetInstance()->AddCamera(1);
    ASSERT_NE(entry, nullptr);
    entry->SetDeviceInfo(1, gige);
    ASSERT_EQ(entry->_ConnectCamera(0), 0);

    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    std::thread worker([&] {
        CameraTaskHold hold(1);
        ASSERT_TRUE(hold);
        held = true;
        // A long call on the task.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        WOX_CC_INTVALUE width;
        EXPECT_TRUE(hold.task()->GetIntegerNodeValue("Width", &width));
        released = true;
    });
    // Without this wait RemoveCamera could run before the worker holds anything, and nothing would
    // be tested.
    while (!held.load())
        std::this_thread::yield();
    QCameraTaskList::GetInstance()->RemoveCamera(1);
    // Checked before the join: after it the flag would be true even if RemoveCamera had not
    // waited.
    EXPECT_TRUE(released.load()) << "the task was freed under the worker";
    worker.join();
    EXPECT_EQ(QCameraTaskList::GetInstance()->GetCamera(1), nullptr);
}
