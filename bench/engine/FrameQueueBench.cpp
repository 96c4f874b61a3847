// Frame queue cost per 1920x1080 frame (Mono8, BayerRG8's size, and RGB8, each with its
// 256-byte frame record), beside one memcpy of the same block measured in the same run:
// a push into a queue of the buffer setting's default 3 nodes beside one memcpy into as
// many buffers in turn (an RGB8 frame's 3 nodes outgrow the caches the reference's one
// buffer stays in), and a push into the queue the engine makes for a
// recording at 30 frames per second (seconds of frames, far more than the caches hold)
// beside one memcpy into as many buffers in turn (the writes to memory any copy into a
// queue that size makes); then the save thread's take and give back, and a copying pop.
#include "QFrameBufManager.h"
#include "SaveRules.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kRecord = 256;
constexpr int kRounds = 15;  // the median of these is reported
constexpr int kFramesPerRound = 60;
constexpr double kRate = 30.0;
constexpr uint32_t kSettingNodes = 3;
constexpr double kPushGoal = 1.3;

// Nanoseconds per call of `step` over one round.
template <typename Step>
double nsPerCall(Step step, int calls)
{
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i)
        step(i);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void measure(const char* name, size_t imageBytes)
{
    const size_t block = imageBytes + kRecord;
    std::vector<uint8_t> frame(block);
    for (size_t i = 0; i < block; ++i)
        frame[i] = uint8_t(i * 31);
    std::vector<uint8_t> out(block);
    volatile uint8_t sink = 0;

    const uint32_t nodes = SaveRules::QueueNodes(kSettingNodes, block, kRate, SaveRules::QueueMemoryCap());
    std::unique_ptr<QFrameBufManager> small(QFrameBufManager::Create(kSettingNodes, block));
    std::unique_ptr<QFrameBufManager> queue(QFrameBufManager::Create(kSettingNodes, block));
    if (!small || !queue || !queue->Reserve(nodes)) {
        std::printf("%s: queue could not be created\n", name);
        return;
    }
    std::vector<std::vector<uint8_t>> buffers(nodes, std::vector<uint8_t>(block, 1));
    std::vector<std::vector<uint8_t>> fewBuffers(kSettingNodes, std::vector<uint8_t>(block, 1));

    const auto memcpyOne = [&](int) {
        std::memcpy(out.data(), frame.data(), block);
        sink = sink + out[size_t(sink) % block];
    };
    const auto memcpyFew = [&](int i) {
        std::vector<uint8_t>& to = fewBuffers[size_t(i) % fewBuffers.size()];
        std::memcpy(to.data(), frame.data(), block);
        sink = sink + to[size_t(sink) % block];
    };
    const auto memcpySpread = [&](int i) {
        std::vector<uint8_t>& to = buffers[size_t(i) % buffers.size()];
        std::memcpy(to.data(), frame.data(), block);
        sink = sink + to[size_t(sink) % block];
    };
    // Pushes into a full queue overwrite the oldest frame: the grab thread's cost when the
    // saver falls behind; every node is written in turn.
    const auto push = [&](int) { queue->PushFrame(frame.data(), block); };
    const auto pushSmall = [&](int) { small->PushFrame(frame.data(), block); };
    const auto take = [&](int) {
        JuxNode* node = queue->TakeFrame();
        if (node) {
            sink = sink + node->buffer.get()[size_t(sink) % block];
            queue->ReturnFrame(node);
        }
    };
    const auto pop = [&](int) {
        queue->PopFrame(out.data(), out.size());
        sink = sink + out[size_t(sink) % block];
    };
    const auto fill = [&] {
        for (uint32_t i = 0; i < nodes; ++i)
            queue->PushFrame(frame.data(), block);
    };
    for (int i = 0; i < kFramesPerRound; ++i) {  // warm-up: every node and buffer written once
        memcpyOne(i);
        memcpyFew(i);
        memcpySpread(i);
        push(i);
        pushSmall(i);
    }

    // The paths take turns round by round, so that a change in the machine's load hits
    // them alike; each ratio is taken within its round.
    std::vector<double> one, few, spread, pushed, pushedSmall, taken, popped;
    std::vector<double> smallRatio, smallFewRatio, fewRatio, spreadRatio, pushRatio, pushSpreadRatio;
    for (int r = 0; r < kRounds; ++r) {
        one.push_back(nsPerCall(memcpyOne, kFramesPerRound));
        pushedSmall.push_back(nsPerCall(pushSmall, kFramesPerRound));
        few.push_back(nsPerCall(memcpyFew, kFramesPerRound));
        spread.push_back(nsPerCall(memcpySpread, kFramesPerRound));
        pushed.push_back(nsPerCall(push, kFramesPerRound));
        fill();
        taken.push_back(nsPerCall(take, int(nodes)));
        fill();
        popped.push_back(nsPerCall(pop, int(nodes)));
        smallRatio.push_back(pushedSmall.back() / one.back());
        smallFewRatio.push_back(pushedSmall.back() / few.back());
        fewRatio.push_back(few.back() / one.back());
        spreadRatio.push_back(spread.back() / one.back());
        pushRatio.push_back(pushed.back() / one.back());
        pushSpreadRatio.push_back(pushed.back() / spread.back());
    }
    const double reference = median(one);
    std::printf("%-26s block %8zu bytes\n", name, block);
    std::printf("  memcpy into one buffer (reference)         %9.0f ns/frame\n", reference);
    std::printf("  memcpy into %u buffers in turn               %9.0f ns/frame  %.2f x the reference\n", kSettingNodes,
                median(few), median(fewRatio));
    std::printf("  push into a queue of %u nodes               %9.0f ns/frame  %.2f x the reference, %.2f x the memcpy "
                "into %u buffers (goal <= %.1f)\n",
                kSettingNodes, median(pushedSmall), median(smallRatio), median(smallFewRatio), kSettingNodes,
                kPushGoal);
    std::printf("  memcpy into %3u buffers in turn             %9.0f ns/frame  %.2f x the reference\n", nodes,
                median(spread), median(spreadRatio));
    std::printf("  push into the recording's queue of %3u nodes %8.0f ns/frame  %.2f x the reference, %.2f x the "
                "memcpy into %u buffers (goal <= %.1f)\n",
                nodes, median(pushed), median(pushRatio), median(pushSpreadRatio), nodes, kPushGoal);
    std::printf("  take and give back (the save thread)       %9.0f ns/frame  %.2f x the reference\n", median(taken),
                median(taken) / reference);
    std::printf("  pop into a buffer (a copy)                 %9.0f ns/frame  %.2f x the reference\n", median(popped),
                median(popped) / reference);
}

}  // namespace

int main()
{
    measure("1920x1080 Mono8/BayerRG8", 1920u * 1080u);
    measure("1920x1080 RGB8", 1920u * 1080u * 3u);
    return 0;
}
