#pragma once

// Work handed to the GTK main loop from any thread, run there in the order
// it was handed over.

#include <deque>
#include <functional>
#include <mutex>

namespace tarnwick::webview {

class MainThreadQueue {
public:
    MainThreadQueue() = default;
    MainThreadQueue(MainThreadQueue const&) = delete;
    MainThreadQueue& operator=(MainThreadQueue const&) = delete;
    // Drops what has not run yet.
    ~MainThreadQueue();

    // Never waits for the main loop.
    void post(std::function<void()> task);

private:
    static int drain(void* self);

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
    unsigned m_source { 0 };
};

}
