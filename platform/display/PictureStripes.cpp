#include "PictureStripes.h"

#include "CpuCount.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dorvdisplay {
namespace {

// Helpers are batch threads: a helper woken for a picture never takes a core from the thread
// running there; it waits for that thread's turn to end, and the drawing thread meanwhile draws
// the stripe itself.
void makeBatchThread()
{
    if (sched_getscheduler(0) != SCHED_OTHER)
        return;  // a policy someone chose for the process stays
    const sched_param param{};
    sched_setscheduler(0, SCHED_BATCH, &param);
}

class StripePool
{
public:
    ~StripePool()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& helper : m_helpers)
            helper.join();
    }

    void run(int count, const std::function<void(int)>& part)
    {
        // One picture at a time shares the helpers; another display's picture meanwhile is
        // drawn by its own thread alone rather than waiting for them.
        std::unique_lock<std::mutex> use(m_use, std::try_to_lock);
        if (!use.owns_lock() || !startHelpers(count - 1)) {
            for (int i = 0; i < count; ++i)
                part(i);
            return;
        }
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_part = &part;
            m_count = count;
            m_next.store(0, std::memory_order_relaxed);
            ++m_job;
        }
        m_wake.notify_all();
        takeParts(part, count);
        std::unique_lock<std::mutex> guard(m_lock);
        m_done.wait(guard, [this] { return m_running == 0; });
        m_part = nullptr;  // a helper that wakes only now finds nothing left
    }

private:
    // Starts helpers until there are `wanted`; false when none can be had.
    bool startHelpers(int wanted)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        while (int(m_helpers.size()) < wanted) {
            try {
                m_helpers.emplace_back([this] { helperLoop(); });
            } catch (...) {  // no thread to be had: the ones there serve
                break;
            }
        }
        return !m_helpers.empty();
    }

    void takeParts(const std::function<void(int)>& part, int count)
    {
        for (int i = m_next.fetch_add(1, std::memory_order_relaxed); i < count;
             i = m_next.fetch_add(1, std::memory_order_relaxed))
            part(i);
    }

    void helperLoop()
    {
        pthread_setname_np(pthread_self(), "dorv-stripe");  // shown by top -H and the display benchmark
        makeBatchThread();
        std::unique_lock<std::mutex> guard(m_lock);
        std::uint64_t seen = m_job;
        while (true) {
            m_wake.wait(guard, [&] { return m_stop || m_job != seen; });
            if (m_stop)
                return;
            seen = m_job;
            if (!m_part)
                continue;  // that picture is done already
            const std::function<void(int)>* part = m_part;
            const int count = m_count;
            ++m_running;
            guard.unlock();
            takeParts(*part, count);
#if defined(__x86_64__)
            _mm_sfence();  // rows written past the caches are in memory before the picture goes on
#endif
            guard.lock();
            if (--m_running == 0)
                m_done.notify_one();
        }
    }

    std::mutex m_use;   // held by the picture the helpers work on
    std::mutex m_lock;  // guards the fields below but m_next
    std::condition_variable m_wake;  // a picture to help with, or the end
    std::condition_variable m_done;  // the last helper left a picture
    std::vector<std::thread> m_helpers;
    const std::function<void(int)>* m_part = nullptr;  // the picture's stripes; null between pictures
    int m_count = 0;
    std::uint64_t m_job = 0;  // rises with every picture
    int m_running = 0;        // helpers inside the picture's stripes
    bool m_stop = false;
    std::atomic<int> m_next{0};  // the next stripe to take
};

StripePool& stripePool()
{
    static StripePool helpers;
    return helpers;
}

std::atomic<int> g_forcedStripes{0};

int stripesForCpus()
{
    static const int stripes = [] {
        const int cpus = int(imgcodec::usableCpus());
        return cpus < 4 ? 1 : std::min(kMostStripes, cpus / 2);
    }();
    return stripes;
}

}  // namespace

int pictureStripes(long pixels)
{
    const int forced = g_forcedStripes.load(std::memory_order_relaxed);
    if (forced > 0)
        return forced;
    return pixels < kLeastStripedPixels ? 1 : stripesForCpus();
}

void setPictureStripes(int count)
{
    g_forcedStripes.store(std::max(0, count), std::memory_order_relaxed);
}

void runStripes(int count, const std::function<void(int)>& part)
{
    if (count <= 1) {
        for (int i = 0; i < count; ++i)
            part(i);
        return;
    }
    stripePool().run(count, part);
}

}  // namespace dorvdisplay
