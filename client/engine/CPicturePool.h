// CPicturePool: the threads that encode and write the pictures of continuous saving, one
// per core, shared by every camera of the process. Each camera submits to a lane of its
// own; the threads serve the lanes in turn, so a fast camera cannot hold up a slow one,
// and a camera can wait until its own pictures are written.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CPicturePool
{
public:
    using Job = std::function<void()>;

    // One camera's queue of jobs. Destroying it waits for its jobs.
    class Lane
    {
    public:
        Lane() = default;
        ~Lane();
        Lane(const Lane&) = delete;
        Lane& operator=(const Lane&) = delete;

        // Runs `job` on a pool thread; false (the job is left to the caller) when no
        // thread can be started.
        bool Submit(Job&& job);
        // Returns when every job submitted so far has run.
        void Drain();

    private:
        friend class CPicturePool;
        std::deque<Job> m_jobs;  // guarded by the pool's lock
        uint32_t m_running = 0;  // guarded by the pool's lock
        bool m_ready = false;    // in the pool's ready list; guarded by the pool's lock
    };

    // The process's pool; its threads start with the first job.
    static CPicturePool& Instance();
    // Threads the pool runs once started.
    static uint32_t ThreadCount();

    ~CPicturePool();
    CPicturePool(const CPicturePool&) = delete;
    CPicturePool& operator=(const CPicturePool&) = delete;

private:
    CPicturePool() = default;
    bool Submit(Lane* lane, Job&& job);
    void Drain(Lane* lane);
    bool StartThreadsLocked();
    void ThreadProc();

    mutable std::mutex m_lock;  // guards the lanes' jobs and counters, m_ready, m_stop, m_threads
    std::condition_variable m_work;  // a lane became ready, or the pool stops
    std::condition_variable m_idle;  // a job finished
    std::deque<Lane*> m_readyLanes;  // lanes with jobs waiting, in the order they take turns
    std::vector<std::thread> m_threads;
    bool m_stop = false;
};
