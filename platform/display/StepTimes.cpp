/*
 * Adds up how long the steps of a picture take, over all threads. Each thread keeps its own clock
 * values between begin() and the matching end call; mark() charges the time since the previous
 * reading to one step in the shared atomic totals. A thread whose begin() found counting off
 * passes through the other calls at once.
 */
#include "StepTimes.h"

#include <atomic>
#include <chrono>

#include <time.h>

namespace dorvdisplay {
namespace steptimes {
namespace {

// Read only in begin(), so a switch made halfway through a picture takes effect at that thread's
// next begin().
std::atomic<Counting> g_counting{Counting::Off};
std::atomic<std::uint64_t> g_ns[kSteps];
std::atomic<std::uint64_t> g_cpuNs[kSteps];
std::atomic<std::uint64_t> g_drawings{0};
std::atomic<std::uint64_t> g_drawingCpuNs{0};
std::atomic<std::uint64_t> g_presents{0};

// Per thread: whether a picture is under way (begun while counting was on), its clocks.
thread_local bool t_running = false;
thread_local bool t_cpu = false;
thread_local std::uint64_t t_last = 0;
thread_local std::uint64_t t_cpuLast = 0;
thread_local std::uint64_t t_cpuStart = 0;

std::uint64_t wallNs()
{
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

std::uint64_t threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::uint64_t(t.tv_sec) * 1000000000u + std::uint64_t(t.tv_nsec);
}

}  // namespace

const char* name(Step step)
{
    // Indexed by the Step value, so the order must follow the enum; a step added there without a
    // text here would yield a null pointer.
    static const char* const names[kSteps] = {"take frame and view", "find window", "picture to draw into",
                                              "black outside",       "sampling plan", "sample (kernel)",
                                              "overlay, ratio",      "drop frame, keep plan", "hand over",
                                              "note shown",          "GUI: take picture", "GUI: put picture"};
    return names[int(step)];
}

void setCounting(Counting counting)
{
    g_counting = counting;
}

Totals totals()
{
    // Each counter is loaded on its own, so totals taken while other threads are counting can
    // include a step's wall time but not yet its CPU time.
    Totals t;
    for (int i = 0; i < kSteps; ++i)
        t.ns[i] = g_ns[i].load(std::memory_order_relaxed);
    for (int i = 0; i < kSteps; ++i)
        t.cpuNs[i] = g_cpuNs[i].load(std::memory_order_relaxed);
    t.drawings = g_drawings.load(std::memory_order_relaxed);
    t.drawingCpuNs = g_drawingCpuNs.load(std::memory_order_relaxed);
    t.presents = g_presents.load(std::memory_order_relaxed);
    return t;
}

void reset()
{
    for (auto& ns : g_ns)
        ns.store(0, std::memory_order_relaxed);
    for (auto& ns : g_cpuNs)
        ns.store(0, std::memory_order_relaxed);
    g_drawings = 0;
    g_drawingCpuNs = 0;
    g_presents = 0;
}

void begin()
{
    const Counting counting = g_counting.load(std::memory_order_relaxed);
    t_running = counting != Counting::Off;
    if (!t_running)
        return;
    t_cpu = counting == Counting::WallAndCpu;
    // Read even when only wall time is counted, because endDrawing() needs the start value in both
    // modes.
    t_cpuStart = t_cpuLast = threadCpuNs();
    t_last = wallNs();
}

void mark(Step step)
{
    if (!t_running)
        return;
    const std::uint64_t now = wallNs();
    // With begin() at 100 ns and marks at 130 and 180, the two steps get 30 and 50.
    g_ns[int(step)].fetch_add(now - t_last, std::memory_order_relaxed);
    t_last = now;
    if (t_cpu) {
        const std::uint64_t cpu = threadCpuNs();
        g_cpuNs[int(step)].fetch_add(cpu - t_cpuLast, std::memory_order_relaxed);
        t_cpuLast = cpu;
    }
}

void endDrawing()
{
    if (!t_running)
        return;
    // Stray marks or a second end call add nothing until the next begin().
    t_running = false;
    g_drawingCpuNs.fetch_add(threadCpuNs() - t_cpuStart, std::memory_order_relaxed);
    g_drawings.fetch_add(1, std::memory_order_relaxed);
}

void endPresent()
{
    if (!t_running)
        return;
    t_running = false;
    g_presents.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace steptimes
}  // namespace dorvdisplay
