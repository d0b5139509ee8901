#include "lib/blocking_pool.h"

#include <thread>
#include <utility>

namespace tarnwick::shell {

BlockingPool::BlockingPool(std::size_t thread_limit, std::chrono::milliseconds keep_alive)
    : m_thread_limit(thread_limit)
    , m_keep_alive(keep_alive)
{
}

BlockingPool::~BlockingPool()
{
    shutdown();
}

bool BlockingPool::submit(Job job)
{
    std::lock_guard lock(m_mutex);
    if (m_stopping)
        return false;
    m_queue.push_back(std::move(job));
    if (m_queue.size() <= m_idle) {
        m_work_ready.notify_one();
        return true;
    }
    if (m_threads < m_thread_limit) {
        ++m_threads;
        // Detached: the pool waits for each thread to say it has ended,
        // which is also after a thread let itself go while idle.
        std::thread([this] { work(); }).detach();
    }
    return true;
}

void BlockingPool::work()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        while (m_queue.empty() && !m_stopping) {
            ++m_idle;
            bool const woken = m_work_ready.wait_for(lock, m_keep_alive, [this] { return !m_queue.empty() || m_stopping; });
            --m_idle;
            if (!woken)
                break;
        }
        if (m_queue.empty() || m_stopping)
            break;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        try {
            job();
        } catch (...) {
            // The job's owner learns of its failure inside the job.
        }
        job = nullptr;
        lock.lock();
    }
    --m_threads;
    m_thread_ended.notify_all();
}

void BlockingPool::shutdown()
{
    std::deque<Job> dropped;
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    dropped.swap(m_queue);
    m_work_ready.notify_all();
    // A dropped job may own what cannot be destroyed under our lock.
    lock.unlock();
    dropped.clear();
    lock.lock();
    m_thread_ended.wait(lock, [this] { return m_threads == 0; });
}

std::size_t BlockingPool::thread_count() const
{
    std::lock_guard lock(m_mutex);
    return m_threads;
}

}
