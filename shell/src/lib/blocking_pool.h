#pragma once

// The pool for blocking work (file scans, ffmpeg, the agents' files): it
// starts a thread whenever a job finds every thread busy, up to a limit,
// and lets a thread go once it has idled for a while. A job therefore
// never waits behind another blocking job unless the limit is reached.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace tarnwick::shell {

class BlockingPool {
public:
    using Job = std::function<void()>;

    BlockingPool(std::size_t thread_limit, std::chrono::milliseconds keep_alive);
    BlockingPool(BlockingPool const&) = delete;
    BlockingPool& operator=(BlockingPool const&) = delete;
    // Shuts down.
    ~BlockingPool();

    // Runs `job` on a thread of the pool. An exception it throws is
    // swallowed (callers that care catch inside the job). False, with the
    // job dropped, once the pool shuts down.
    bool submit(Job job);

    // Refuses new jobs, drops the queued ones that have not started, and
    // waits until the running ones have ended and every thread is gone.
    void shutdown();

    // Threads alive now, busy or idle.
    std::size_t thread_count() const;

private:
    void work();

    std::size_t const m_thread_limit;
    std::chrono::milliseconds const m_keep_alive;
    mutable std::mutex m_mutex;
    std::condition_variable m_work_ready;
    std::condition_variable m_thread_ended;
    std::deque<Job> m_queue;
    std::size_t m_threads { 0 };
    std::size_t m_idle { 0 };
    bool m_stopping { false };
};

}
