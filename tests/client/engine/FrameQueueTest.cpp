#include "QFrameBufManager.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct QFrameBufManagerTestAccess {
    // Held by a test, it holds up every copy into the queue and every take from it.
    static std::mutex& lock(QFrameBufManager& q) { return q.m_lock; }
};

namespace {

constexpr size_t kFrame = 64;

std::vector<uint8_t> frameOf(uint8_t tag, size_t length = kFrame)
{
    return std::vector<uint8_t>(length, tag);
}

struct Status {
    uint32_t fill = 0xFFFF, taken = 0xFFFF, dropped = 0xFFFF;
};

Status statusOf(const QFrameBufManager& queue)
{
    Status s;
    queue.GetStatus(&s.fill, &s.taken, &s.dropped);
    return s;
}

std::unique_ptr<QFrameBufManager> makeQueue(uint32_t nodes, size_t size = kFrame)
{
    return std::unique_ptr<QFrameBufManager>(QFrameBufManager::Create(nodes, size));
}

}  // namespace

TEST(FrameQueue, CreateRefusesAQueueThatCouldHoldNothing)
{
    EXPECT_EQ(QFrameBufManager::Create(0, kFrame), nullptr);
    EXPECT_EQ(QFrameBufManager::Create(3, 0), nullptr);
    auto queue = makeQueue(3);
    ASSERT_TRUE(queue);
    const Status s = statusOf(*queue);
    EXPECT_EQ(s.fill, 0u);
    EXPECT_EQ(s.taken, 0u);
    EXPECT_EQ(s.dropped, 0u);
}

TEST(FrameQueue, PopsInPushOrderAndOverwritesTheOldestWhenFull)
{
    auto queue = makeQueue(3);
    for (uint8_t tag = 1; tag <= 4; ++tag) {
        const auto frame = frameOf(tag);
        queue->PushFrame(frame.data(), frame.size());
    }
    Status s = statusOf(*queue);
    EXPECT_EQ(s.fill, 100u);
    EXPECT_EQ(s.dropped, 1u);

    std::vector<uint8_t> out(kFrame);
    for (uint8_t expected : {2, 3, 4}) {
        ASSERT_TRUE(queue->PopFrame(out.data(), out.size()));
        EXPECT_EQ(out, frameOf(expected));
    }
    EXPECT_FALSE(queue->PopFrame(out.data(), out.size()));
    s = statusOf(*queue);
    EXPECT_EQ(s.fill, 0u);
    EXPECT_EQ(s.taken, 3u);
    EXPECT_EQ(s.dropped, 1u);
}

// Truncated, except that a queue with a frame waiting reads at least 1: truncated, the first
// frame in a queue of 200 nodes (the options dialog's largest) and the first eleven in one of
// 1110 (the settings file takes any count) read 0.
TEST(FrameQueue, FillPercentIsTruncatedButNeverZeroWithAFrameWaiting)
{
    struct Case {
        uint32_t nodes;
        int pushes;
        uint32_t percent;
    };
    for (const Case& c : {Case{3, 0, 0}, Case{3, 1, 33}, Case{3, 2, 66}, Case{3, 3, 100}, Case{3, 5, 100},
                          Case{200, 1, 1}, Case{200, 3, 1}, Case{1110, 0, 0}, Case{1110, 1, 1}, Case{1110, 11, 1}, Case{1110, 23, 2},
                          Case{1110, 1109, 99}, Case{1110, 1110, 100}}) {
        SCOPED_TRACE(c.nodes);
        auto queue = makeQueue(c.nodes);
        const auto frame = frameOf(7);
        for (int i = 0; i < c.pushes; ++i)
            queue->PushFrame(frame.data(), frame.size());
        EXPECT_EQ(statusOf(*queue).fill, c.percent) << c.pushes << " pushes";
    }
}

TEST(FrameQueue, PopIntoASmallBufferDiscardsThatFrameAndFreesItsNode)
{
    auto queue = makeQueue(3);
    const auto first = frameOf(1), second = frameOf(2);
    queue->PushFrame(first.data(), first.size());
    queue->PushFrame(second.data(), second.size());

    std::vector<uint8_t> small(kFrame - 1, 0xEE);
    EXPECT_FALSE(queue->PopFrame(small.data(), small.size()));
    EXPECT_EQ(small, std::vector<uint8_t>(kFrame - 1, 0xEE)) << "nothing written on failure";
    EXPECT_EQ(statusOf(*queue).fill, 33u);

    // The next pop hands out the second frame, and the bytes past it are zero.
    std::vector<uint8_t> big(kFrame + 16, 0xEE);
    ASSERT_TRUE(queue->PopFrame(big.data(), big.size()));
    EXPECT_EQ(0, std::memcmp(big.data(), second.data(), kFrame));
    EXPECT_EQ(std::vector<uint8_t>(big.begin() + kFrame, big.end()), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(statusOf(*queue).taken, 1u);
}

TEST(FrameQueue, NullArgumentsChangeNothing)
{
    auto queue = makeQueue(2);
    queue->PushFrame(nullptr, kFrame);
    EXPECT_EQ(statusOf(*queue).fill, 0u);
    const auto frame = frameOf(3);
    queue->PushFrame(frame.data(), frame.size());
    EXPECT_FALSE(queue->PopFrame(nullptr, kFrame));
    EXPECT_EQ(statusOf(*queue).fill, 50u);
    queue->GetStatus(nullptr, nullptr, nullptr);  // must not crash
}

TEST(FrameQueue, ALongerFrameGrowsItsNodeAndResetShrinksItBack)
{
    auto queue = makeQueue(2);
    const auto longFrame = frameOf(9, kFrame * 3);
    queue->PushFrame(longFrame.data(), longFrame.size());
    std::vector<uint8_t> out(kFrame * 3);
    ASSERT_TRUE(queue->PopFrame(out.data(), out.size()));
    EXPECT_EQ(out, longFrame);

    queue->PushFrame(longFrame.data(), longFrame.size());
    queue->Reset();
    const Status s = statusOf(*queue);
    EXPECT_EQ(s.fill, 0u);
    EXPECT_EQ(s.taken, 0u);
    // Every node holds a frame of the original size again.
    const auto frame = frameOf(4);
    queue->PushFrame(frame.data(), frame.size());
    queue->PushFrame(frame.data(), frame.size());
    EXPECT_EQ(statusOf(*queue).fill, 100u);
}

TEST(FrameQueue, ResetFreesEveryNodeAndKeepsTheDropCount)
{
    auto queue = makeQueue(3);
    const auto frame = frameOf(5);
    for (int i = 0; i < 5; ++i)
        queue->PushFrame(frame.data(), frame.size());
    std::vector<uint8_t> out(kFrame);
    ASSERT_TRUE(queue->PopFrame(out.data(), out.size()));

    queue->Reset();
    Status s = statusOf(*queue);
    EXPECT_EQ(s.fill, 0u);
    EXPECT_EQ(s.taken, 0u);
    EXPECT_EQ(s.dropped, 2u);
    EXPECT_FALSE(queue->PopFrame(out.data(), out.size()));

    queue->PushFrame(frame.data(), frame.size());
    queue->Clear();
    EXPECT_EQ(statusOf(*queue).fill, 0u);
}

// The save thread works on a frame in its node: while it is out, pushes overwrite only the
// frames still waiting, and with every node out a frame is lost and counted.
TEST(FrameQueue, ATakenFrameIsNeverOverwrittenAndAFrameWithNoNodeLeftIsCountedDropped)
{
    auto queue = makeQueue(2);
    const auto one = frameOf(1), two = frameOf(2), three = frameOf(3), four = frameOf(4);
    queue->PushFrame(one.data(), one.size());
    queue->PushFrame(two.data(), two.size());
    JuxNode* first = queue->TakeFrame();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(first->buffer.get(), first->buffer.get() + first->length), one);
    EXPECT_EQ(statusOf(*queue).taken, 1u);

    queue->PushFrame(three.data(), three.size());  // overwrites 2, the one waiting
    Status s = statusOf(*queue);
    EXPECT_EQ(s.dropped, 1u);
    EXPECT_EQ(s.fill, 50u) << "one of two nodes waits; the other is out";
    JuxNode* second = queue->TakeFrame();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(second->buffer.get(), second->buffer.get() + second->length), three);

    queue->PushFrame(four.data(), four.size());  // both nodes out: lost
    s = statusOf(*queue);
    EXPECT_EQ(s.dropped, 2u);
    EXPECT_EQ(s.fill, 0u);
    EXPECT_EQ(std::vector<uint8_t>(first->buffer.get(), first->buffer.get() + first->length), one)
        << "a node that is out keeps its frame";
    EXPECT_EQ(queue->TakeFrame(), nullptr);

    queue->ReturnFrame(first);
    queue->ReturnFrame(second);
    queue->PushFrame(four.data(), four.size());
    std::vector<uint8_t> out(kFrame);
    ASSERT_TRUE(queue->PopFrame(out.data(), out.size()));
    EXPECT_EQ(out, four);
    EXPECT_EQ(statusOf(*queue).taken, 3u);
}

// A saver that keeps pace with the camera gets its frames in the node it gave back last: a
// queue of seconds of frames is not cycled through (every node touched would be memory the
// grab thread maps and pulls into the cache again on each push, at camera rates). Nodes a
// recording adds are used only once the ones in use are all busy.
TEST(FrameQueue, ASaverThatKeepsPaceCyclesTheNodeItGaveBackLast)
{
    auto queue = makeQueue(4);
    const auto frame = frameOf(7);
    // The nodes the queue was created with.
    std::vector<JuxNode*> out;
    for (int i = 0; i < 4; ++i)
        queue->PushFrame(frame.data(), frame.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(queue->TakeFrame());
    std::vector<const uint8_t*> created;
    for (JuxNode* n : out) {
        ASSERT_NE(n, nullptr);
        created.push_back(n->buffer.get());
        queue->ReturnFrame(n);
    }
    ASSERT_TRUE(queue->Reserve(12));
    queue->WaitUntilPrepared();

    queue->PushFrame(frame.data(), frame.size());
    JuxNode* node = queue->TakeFrame();
    ASSERT_NE(node, nullptr);
    const uint8_t* used = node->buffer.get();
    queue->ReturnFrame(node);
    for (int i = 0; i < 20; ++i) {
        queue->PushFrame(frame.data(), frame.size());
        node = queue->TakeFrame();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->buffer.get(), used) << "frame " << i;
        queue->ReturnFrame(node);
    }

    out.clear();
    for (int i = 0; i < 4; ++i)
        queue->PushFrame(frame.data(), frame.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(queue->TakeFrame());
    for (JuxNode* n : out) {
        ASSERT_NE(n, nullptr);
        EXPECT_NE(std::find(created.begin(), created.end(), n->buffer.get()), created.end())
            << "a node the reserve added was used while a used one was free";
        queue->ReturnFrame(n);
    }
    EXPECT_EQ(statusOf(*queue).dropped, 0u);
}

// A recording grows the queue; a reset brings it back to the size it was created with,
// also for nodes that are out at the time (they go when they come back).
TEST(FrameQueue, ReserveGrowsTheQueueAndResetShrinksItBackAroundNodesThatAreOut)
{
    auto queue = makeQueue(3);
    ASSERT_TRUE(queue->Reserve(10));
    queue->WaitUntilPrepared();
    EXPECT_EQ(queue->NodeCount(), 10u);
    ASSERT_TRUE(queue->Reserve(4)) << "never shrinks";
    queue->WaitUntilPrepared();
    EXPECT_EQ(queue->NodeCount(), 10u);

    const auto frame = frameOf(6);
    for (int i = 0; i < 12; ++i)
        queue->PushFrame(frame.data(), frame.size());
    Status s = statusOf(*queue);
    EXPECT_EQ(s.fill, 100u);
    EXPECT_EQ(s.dropped, 2u) << "ten nodes hold ten frames";

    std::vector<JuxNode*> out;
    for (int i = 0; i < 5; ++i)
        out.push_back(queue->TakeFrame());
    EXPECT_EQ(statusOf(*queue).fill, 50u);
    queue->Reset();
    EXPECT_EQ(queue->NodeCount(), 5u) << "the free nodes went; the five out are still counted";
    for (JuxNode* node : out)
        queue->ReturnFrame(node);
    EXPECT_EQ(queue->NodeCount(), 3u);
    s = statusOf(*queue);
    EXPECT_EQ(s.fill, 0u);
    EXPECT_EQ(s.taken, 0u);
    EXPECT_EQ(s.dropped, 2u);
    for (int i = 0; i < 4; ++i)
        queue->PushFrame(frame.data(), frame.size());
    EXPECT_EQ(statusOf(*queue).dropped, 3u) << "three nodes again";
}

// A reset that keeps the prepared nodes empties them and gives a grown one its size back; the
// next reserve for no more nodes has them all at once and prepares none. A plain reset still
// goes back to the size the queue was created with.
TEST(FrameQueue, AResetKeepingThePreparedNodesLeavesThemForTheNextReserve)
{
    auto queue = makeQueue(3);
    ASSERT_TRUE(queue->Reserve(10));
    queue->WaitUntilPrepared();
    const auto frame = frameOf(6);
    const auto longer = frameOf(7, kFrame * 2);
    for (int i = 0; i < 9; ++i)
        queue->PushFrame(frame.data(), frame.size());
    queue->PushFrame(longer.data(), longer.size());
    JuxNode* out = queue->TakeFrame();
    ASSERT_NE(out, nullptr);
    queue->Reset(true);
    EXPECT_EQ(queue->NodeCount(), 10u);
    EXPECT_EQ(queue->FilledCount(), 0u);
    queue->ReturnFrame(out);
    EXPECT_EQ(queue->NodeCount(), 10u) << "the node that was out comes back to stay";
    Status s = statusOf(*queue);
    EXPECT_EQ(s.taken, 0u);
    EXPECT_EQ(s.dropped, 0u);

    ASSERT_TRUE(queue->Reserve(10));
    EXPECT_EQ(queue->PendingNodes(), 0u);
    queue->WaitUntilPrepared();
    EXPECT_EQ(queue->NodeCount(), 10u);
    for (int i = 0; i < 10; ++i)
        queue->PushFrame(longer.data(), longer.size());
    s = statusOf(*queue);
    EXPECT_EQ(s.fill, 100u);
    EXPECT_EQ(s.dropped, 0u) << "ten nodes hold ten frames";
    queue->Reset();
    EXPECT_EQ(queue->NodeCount(), 3u);
}

// One thread pushes numbered frames while another takes them out (copying pop, or the save
// thread's take and give back); every frame pushed is accounted for exactly once (taken,
// dropped, or still waiting), and taken frames keep their order and their bytes intact.
TEST(FrameQueue, TwoThreadStressKeepsEveryFrameAccountedFor)
{
    constexpr uint32_t kPushes = 20000;
    constexpr size_t kSize = 256;
    for (const bool take : {false, true}) {
        SCOPED_TRACE(take ? "take" : "pop");
        auto queue = makeQueue(3, kSize);

        std::atomic<bool> pushing{true};
        std::atomic<uint32_t> popped{0};
        std::atomic<bool> intact{true};
        std::atomic<bool> ordered{true};

        std::thread popper([&] {
            std::vector<uint8_t> out(kSize);
            uint32_t last = 0;
            bool any = false;
            auto check = [&](const uint8_t* frame) {
                uint32_t seq = 0;
                std::memcpy(&seq, frame, sizeof seq);
                for (size_t i = sizeof seq; i < kSize; ++i)
                    if (frame[i] != uint8_t(seq + i))
                        intact = false;
                if (any && seq <= last)
                    ordered = false;
                last = seq;
                any = true;
                ++popped;
            };
            auto drain = [&] {
                for (;;) {
                    if (take) {
                        JuxNode* node = queue->TakeFrame();
                        if (!node)
                            return;
                        check(node->buffer.get());
                        queue->ReturnFrame(node);
                    } else {
                        if (!queue->PopFrame(out.data(), out.size()))
                            return;
                        check(out.data());
                    }
                }
            };
            while (pushing.load())
                drain();
            drain();
        });

        std::vector<uint8_t> frame(kSize);
        for (uint32_t seq = 1; seq <= kPushes; ++seq) {
            std::memcpy(frame.data(), &seq, sizeof seq);
            for (size_t i = sizeof seq; i < kSize; ++i)
                frame[i] = uint8_t(seq + i);
            queue->PushFrame(frame.data(), frame.size());
        }
        pushing = false;
        popper.join();

        uint32_t fill = 0, taken = 0, dropped = 0;
        queue->GetStatus(&fill, &taken, &dropped);
        const uint32_t filled = (fill * 3 + 50) / 100;  // 0, 33, 66 or 100 percent of 3 nodes
        EXPECT_EQ(taken, popped.load());
        EXPECT_EQ(kPushes, popped.load() + dropped + filled);
        EXPECT_TRUE(intact);
        EXPECT_TRUE(ordered);
    }
}

// The thread that prepares a reserve's nodes runs at background priority and is often off its
// core for long on a busy machine; a copy into the queue or a take from it must never wait for
// it there. It takes no lock they take: with the queue's lock held all along, as by a copy that
// is under way, every node is still made and handed over, and each one joins the queue with
// the next call that holds the lock.
TEST(FrameQueue, ThePreparationNeedsNoLockThatCopiesAndTakesHold)
{
    constexpr size_t kSize = (size_t(2) << 20) - 4096;  // nodes of their own mapping
    auto queue = makeQueue(2, kSize);
    ASSERT_TRUE(queue);
    ASSERT_TRUE(queue->Reserve(6));
    std::atomic<bool> prepared{false};
    std::thread waiter;
    {
        std::lock_guard<std::mutex> held(QFrameBufManagerTestAccess::lock(*queue));
        waiter = std::thread([&] {
            queue->WaitUntilPrepared();
            prepared = true;
        });
        EXPECT_TRUE(dorvtest::waitUntil([&] { return prepared.load(); }))
            << "the preparation waited for the lock a copy holds";
    }
    waiter.join();  // at the latest now that the lock is free
    EXPECT_EQ(queue->NodeCount(), 6u);
    EXPECT_EQ(queue->PendingNodes(), 0u);
    std::vector<uint8_t> frame(kSize, 5);
    for (int i = 0; i < 6; ++i)
        queue->PushFrame(frame.data(), frame.size());
    EXPECT_EQ(statusOf(*queue).dropped, 0u) << "six nodes hold six frames";
    EXPECT_EQ(queue->FilledCount(), 6u);
}

// Nodes a reserve asks for are prepared on a thread of their own while frames come and go:
// the queue only ever hands out nodes that are whole, every frame stays accounted for, and
// a reset or the end of the queue in the middle of the preparation stops it cleanly.
TEST(FrameQueue, PreparationBesideTrafficStopsCleanlyOnResetOrDestruction)
{
    // Large enough for nodes of their own mapping, and for 2 MiB pages.
    constexpr size_t kSize = (size_t(2) << 20) - 4096;
    constexpr uint32_t kPushes = 300;
    enum class End { Destroy, Reset, ResetKeepingNodes, ResetAndReserveAgain, Complete };
    for (const End end :
         {End::Destroy, End::Reset, End::ResetKeepingNodes, End::ResetAndReserveAgain, End::Complete}) {
        SCOPED_TRACE(int(end));
        auto queue = makeQueue(2, kSize);
        ASSERT_TRUE(queue);
        ASSERT_TRUE(queue->Reserve(24));
        std::vector<uint8_t> frame(kSize);
        uint32_t popped = 0;
        std::vector<uint8_t> out(kSize);
        for (uint32_t seq = 1; seq <= kPushes; ++seq) {
            std::memcpy(frame.data(), &seq, sizeof seq);
            frame[kSize - 1] = uint8_t(seq);
            queue->PushFrame(frame.data(), frame.size());
            if (seq % 3 == 0) {
                ASSERT_TRUE(queue->PopFrame(out.data(), out.size()));
                uint32_t got = 0;
                std::memcpy(&got, out.data(), sizeof got);
                EXPECT_EQ(out[kSize - 1], uint8_t(got)) << "a frame came out whole";
                ++popped;
            }
        }
        uint32_t fill = 0, taken = 0, dropped = 0;
        queue->GetStatus(&fill, &taken, &dropped);
        EXPECT_EQ(kPushes, taken + dropped + queue->FilledCount());
        EXPECT_EQ(taken, popped);

        switch (end) {
        case End::Destroy:
            queue.reset();
            break;
        case End::Reset:
            queue->Reset();
            queue->WaitUntilPrepared();
            EXPECT_EQ(queue->NodeCount(), 2u);
            EXPECT_EQ(queue->PendingNodes(), 0u);
            break;
        case End::ResetKeepingNodes: {
            queue->Reset(true);
            const uint32_t kept = queue->NodeCount();
            queue->WaitUntilPrepared();
            EXPECT_EQ(queue->PendingNodes(), 0u);
            EXPECT_GE(queue->NodeCount(), 2u);
            EXPECT_LE(queue->NodeCount(), kept) << "the preparation stopped where it was";
            break;
        }
        case End::ResetAndReserveAgain:
            queue->Reset();
            ASSERT_TRUE(queue->Reserve(6));
            queue->WaitUntilPrepared();
            EXPECT_EQ(queue->NodeCount(), 6u);
            EXPECT_EQ(queue->PendingNodes(), 0u);
            break;
        case End::Complete:
            queue->WaitUntilPrepared();
            EXPECT_EQ(queue->NodeCount(), 24u);
            EXPECT_EQ(queue->PendingNodes(), 0u);
            break;
        }
        if (queue) {
            // Every node takes a frame, none is dropped while there is room.
            const uint32_t nodes = queue->NodeCount();
            queue->Clear();
            queue->GetStatus(&fill, &taken, &dropped);
            const uint32_t droppedBefore = dropped;
            for (uint32_t i = 0; i < nodes; ++i)
                queue->PushFrame(frame.data(), frame.size());
            queue->GetStatus(&fill, &taken, &dropped);
            EXPECT_EQ(dropped, droppedBefore);
            EXPECT_EQ(fill, 100u);
        }
    }
}
