// The picture threads shared by all cameras: a camera waits for its own pictures only, and
// a camera with a long backlog does not hold up another's pictures.
#include "CPicturePool.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Jobs that hold their pool thread until the gate opens.
class Gate
{
public:
    CPicturePool::Job Job()
    {
        return [this] {
            ++m_started;
            std::unique_lock<std::mutex> lock(m_lock);
            m_opened.wait(lock, [this] { return m_open; });
        };
    }
    int Started() const { return m_started.load(); }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    std::atomic<int> m_started{0};
    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_open = false;
};

// All pool threads but one held by a gate in a lane of their own.
bool holdAllButOneThread(CPicturePool::Lane& lane, Gate& gate, int& held)
{
    held = int(CPicturePool::ThreadCount()) - 1;
    for (int i = 0; i < held; ++i) {
        CPicturePool::Job job = gate.Job();
        if (!lane.Submit(std::move(job)))
            return false;
    }
    return dorvtest::waitUntil([&] { return gate.Started() == held; });
}

TEST(PicturePool, DrainWaitsForItsOwnLaneOnly)
{
    if (CPicturePool::ThreadCount() < 2)
        GTEST_SKIP() << "one pool thread: a held job holds up every lane";
    Gate gate;
    CPicturePool::Lane slowCamera;
    int held = 0;
    ASSERT_TRUE(holdAllButOneThread(slowCamera, gate, held));

    CPicturePool::Lane camera;
    std::atomic<int> done{0};
    for (int i = 0; i < 3; ++i) {
        CPicturePool::Job job = [&] { ++done; };
        ASSERT_TRUE(camera.Submit(std::move(job)));
    }
    camera.Drain();
    EXPECT_EQ(done.load(), 3);
    EXPECT_EQ(gate.Started(), held) << "the other camera's pictures still wait";

    std::atomic<bool> lastRan{false};
    CPicturePool::Job last = [&] { lastRan = true; };
    ASSERT_TRUE(slowCamera.Submit(std::move(last)));
    gate.Open();
    slowCamera.Drain();
    EXPECT_TRUE(lastRan.load());
}

TEST(PicturePool, CamerasTakeTurnsOnAThread)
{
    Gate gate;
    CPicturePool::Lane others;
    int held = 0;
    ASSERT_TRUE(holdAllButOneThread(others, gate, held));

    // The last thread held too while the pictures are queued, so that none of them runs
    // before all are waiting: a camera with ten pictures, then one with a single picture.
    Gate lastGate;
    CPicturePool::Lane blocker;
    ASSERT_TRUE(blocker.Submit(lastGate.Job()));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return lastGate.Started() == 1; }));
    std::mutex orderLock;
    std::vector<std::string> order;
    auto record = [&](const std::string& name) {
        return [&order, &orderLock, name] {
            std::lock_guard<std::mutex> lock(orderLock);
            order.push_back(name);
        };
    };
    CPicturePool::Lane busy;
    CPicturePool::Lane quiet;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(busy.Submit(record("busy")));
    ASSERT_TRUE(quiet.Submit(record("quiet")));
    lastGate.Open();
    quiet.Drain();
    busy.Drain();
    blocker.Drain();
    gate.Open();
    others.Drain();

    ASSERT_EQ(order.size(), 11u);
    size_t position = 0;
    while (position < order.size() && order[position] != "quiet")
        ++position;
    EXPECT_LE(position, 2u) << "the single picture waited behind the other camera's backlog";
}

}  // namespace
