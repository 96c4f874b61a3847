// One thread running posted jobs in order; started with the first job, stopped and joined
// by stop() or the destructor.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace wox {
namespace aravis {

class JobThread
{
public:
    JobThread() = default;
    ~JobThread() { stop(); }
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    void post(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stopped)
                return;
            m_jobs.push_back(std::move(job));
            if (!m_thread.joinable())
                m_thread = std::thread(&JobThread::run, this);
        }
        m_ready.notify_one();
    }

    // Starts the thread ahead of its first job: a job that must run soon (a camera's loss
    // reported to its owner) then does not wait for a thread to be made, which on a loaded
    // machine can take seconds.
    void start()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_stopped && !m_thread.joinable())
            m_thread = std::thread(&JobThread::run, this);
    }

    // Runs the jobs already posted, then ends the thread; later jobs are dropped.
    void stop()
    {
        std::thread thread;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stopped = true;
            thread = std::move(m_thread);
        }
        m_ready.notify_all();
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
            thread.join();
        else if (thread.joinable())
            thread.detach();
    }

private:
    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(m_lock);
                m_ready.wait(lock, [&] { return m_stopped || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_lock;  // protects m_jobs, m_stopped and m_thread
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopped = false;
    std::thread m_thread;
};

}  // namespace aravis
}  // namespace wox
