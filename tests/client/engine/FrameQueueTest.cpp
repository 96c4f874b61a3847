#include "QFrameBufManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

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

TEST(FrameQueue, FillPercentIsTruncated)
{
    struct Case {
        int pushes;
        uint32_t percent;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 33}, Case{2, 66}, Case{3, 100}, Case{5, 100}}) {
        auto queue = makeQueue(3);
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

// One thread pushes numbered frames while another pops; every frame pushed is accounted
// for exactly once (popped, dropped, or still waiting), and popped frames keep their order
// and their bytes intact.
TEST(FrameQueue, TwoThreadStressKeepsEveryFrameAccountedFor)
{
    constexpr uint32_t kPushes = 20000;
    constexpr size_t kSize = 256;
    auto queue = makeQueue(3, kSize);

    std::atomic<bool> pushing{true};
    std::atomic<uint32_t> popped{0};
    std::atomic<bool> intact{true};
    std::atomic<bool> ordered{true};

    std::thread popper([&] {
        std::vector<uint8_t> out(kSize);
        uint32_t last = 0;
        bool any = false;
        auto drain = [&] {
            while (queue->PopFrame(out.data(), out.size())) {
                uint32_t seq = 0;
                std::memcpy(&seq, out.data(), sizeof seq);
                for (size_t i = sizeof seq; i < kSize; ++i)
                    if (out[i] != uint8_t(seq + i))
                        intact = false;
                if (any && seq <= last)
                    ordered = false;
                last = seq;
                any = true;
                ++popped;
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
