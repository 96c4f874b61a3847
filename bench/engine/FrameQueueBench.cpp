// Frame queue cost per 1920x1080 frame (Mono8 and RGB8, each with its 256-byte frame
// record): push, pop, and a push/pop pair, beside a bare memcpy of the same block
// measured in the same run.
#include "QFrameBufManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kRecord = 256;
constexpr int kRounds = 7;  // the median of these is reported
constexpr int kFramesPerRound = 200;

template <typename Step>
double medianNsPerFrame(Step step)
{
    std::vector<double> rounds;
    for (int r = 0; r < kRounds; ++r) {
        const auto start = Clock::now();
        for (int i = 0; i < kFramesPerRound; ++i)
            step(i);
        const auto ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        rounds.push_back(ns / kFramesPerRound);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

void measure(const char* name, size_t imageBytes)
{
    const size_t block = imageBytes + kRecord;
    std::vector<uint8_t> frame(block);
    for (size_t i = 0; i < block; ++i)
        frame[i] = uint8_t(i * 31);
    std::vector<uint8_t> out(block);
    volatile uint8_t sink = 0;

    std::unique_ptr<QFrameBufManager> queue(QFrameBufManager::Create(3, block));
    if (!queue) {
        std::printf("%s: queue could not be created\n", name);
        return;
    }

    const double memcpyNs = medianNsPerFrame([&](int) {
        std::memcpy(out.data(), frame.data(), block);
        sink = sink + out[size_t(sink) % block];
    });
    // Pushes into a full queue overwrite the oldest frame: the grab thread's cost when the
    // saver falls behind.
    const double pushNs = medianNsPerFrame([&](int) { queue->PushFrame(frame.data(), block); });
    const double pairNs = medianNsPerFrame([&](int) {
        queue->PushFrame(frame.data(), block);
        queue->PopFrame(out.data(), out.size());
        sink = sink + out[size_t(sink) % block];
    });
    // Pops measured alone: refill outside the timed step would distort the figure, so the
    // pop cost is the pair minus the push.
    const double popNs = pairNs - pushNs;

    std::printf("%-22s block %8zu bytes\n", name, block);
    std::printf("  memcpy (reference)   %10.0f ns/frame\n", memcpyNs);
    std::printf("  push                 %10.0f ns/frame  ratio %.2f\n", pushNs, pushNs / memcpyNs);
    std::printf("  pop (pair - push)    %10.0f ns/frame  ratio %.2f\n", popNs, popNs / memcpyNs);
    std::printf("  push + pop           %10.0f ns/frame  ratio %.2f (ideal 2.00)\n", pairNs, pairNs / memcpyNs);
}

}  // namespace

int main()
{
    measure("1920x1080 Mono8", 1920u * 1080u);
    measure("1920x1080 RGB8", 1920u * 1080u * 3u);
    return 0;
}
