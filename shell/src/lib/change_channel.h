#pragma once

// The unbounded channel between a project's directory watcher and its
// forwarding thread. Sending never blocks; closing it retires the
// forwarding thread, which then sends nothing more.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::shell {

struct ChangeMessage {
    std::vector<std::string> paths;
    // Changes may have been missed.
    bool incomplete { false };
    // The root went (true) or came back (false) with these changes.
    std::optional<bool> root_missing;
};

class ChangeChannel {
public:
    void send(ChangeMessage message)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed)
                return;
            m_queue.push_back(std::move(message));
        }
        m_ready.notify_one();
    }

    // After it returns, `emit_while_open` runs nothing more.
    void close()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            m_queue.clear();
        }
        m_ready.notify_all();
    }

    // The next message, waiting as long as it takes; none once closed.
    std::optional<ChangeMessage> receive()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_closed || !m_queue.empty(); });
        return take();
    }

    // The next message within `timeout`; none when it passes or the
    // channel closes (`closed()` tells which).
    std::optional<ChangeMessage> receive_for(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait_for(lock, timeout, [this] { return m_closed || !m_queue.empty(); });
        return take();
    }

    bool closed() const
    {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }

    // Runs `emit` unless the channel is closed; closing waits for it.
    template<typename Emit>
    void emit_while_open(Emit const& emit)
    {
        std::lock_guard lock(m_mutex);
        if (!m_closed)
            emit();
    }

private:
    std::optional<ChangeMessage> take()
    {
        if (m_closed || m_queue.empty())
            return std::nullopt;
        ChangeMessage message = std::move(m_queue.front());
        m_queue.pop_front();
        return message;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<ChangeMessage> m_queue;
    bool m_closed { false };
};

}
