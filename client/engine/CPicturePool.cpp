#include "CPicturePool.h"

#include "CpuCount.h"
#include "ThreadPriority.h"

#include <algorithm>

CPicturePool::Lane::~Lane()
{
    Drain();
}

bool CPicturePool::Lane::Submit(Job&& job)
{
    return CPicturePool::Instance().Submit(this, std::move(job));
}

void CPicturePool::Lane::Drain()
{
    CPicturePool::Instance().Drain(this);
}

CPicturePool& CPicturePool::Instance()
{
    // Never destroyed: cameras' save threads may still submit while the program ends with
    // exit() (a lost X connection), and a destructor run then would join threads that are
    // in the middle of a picture and free the lanes' queues under them.
    static CPicturePool* pool = new CPicturePool;
    return *pool;
}

uint32_t CPicturePool::ThreadCount()
{
    // Encoding pictures is work for every CPU this process may use.
    return imgcodec::usableCpus();
}

CPicturePool::~CPicturePool()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

bool CPicturePool::StartThreadsLocked()
{
    if (!m_threads.empty())
        return true;
    const uint32_t count = ThreadCount();
    try {
        for (uint32_t i = 0; i < count; ++i)
            m_threads.emplace_back(&CPicturePool::ThreadProc, this);
    } catch (...) {
        // Threads already running serve the jobs; with none, nothing can.
    }
    return !m_threads.empty();
}

bool CPicturePool::Submit(Lane* lane, Job&& job)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stop || !StartThreadsLocked())
            return false;
        lane->m_jobs.push_back(std::move(job));
        if (!lane->m_ready) {
            lane->m_ready = true;
            m_readyLanes.push_back(lane);
        }
    }
    m_work.notify_one();
    return true;
}

void CPicturePool::Drain(Lane* lane)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_idle.wait(guard, [&] { return lane->m_jobs.empty() && lane->m_running == 0; });
}

void CPicturePool::ThreadProc()
{
    // Pictures may wait in their queue; the cameras' grab threads may not.
    threadpriority::LowerCallingThread();
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_work.wait(guard, [&] { return m_stop || !m_readyLanes.empty(); });
        if (m_readyLanes.empty())
            return;  // stopping, and nothing left to run
        // One job from the lane whose turn it is; the lane goes to the back of the line.
        Lane* lane = m_readyLanes.front();
        m_readyLanes.pop_front();
        Job job = std::move(lane->m_jobs.front());
        lane->m_jobs.pop_front();
        if (lane->m_jobs.empty())
            lane->m_ready = false;
        else
            m_readyLanes.push_back(lane);
        ++lane->m_running;
        guard.unlock();
        job();
        job = nullptr;  // whatever the job holds goes before the lane counts it finished
        guard.lock();
        --lane->m_running;
        m_idle.notify_all();
    }
}
