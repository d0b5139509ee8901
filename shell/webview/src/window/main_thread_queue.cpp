#include "window/main_thread_queue.h"

#include <glib.h>

namespace tarnwick::webview {

MainThreadQueue::~MainThreadQueue()
{
    std::lock_guard lock(m_mutex);
    if (m_source)
        g_source_remove(m_source);
    m_source = 0;
    m_tasks.clear();
}

void MainThreadQueue::post(std::function<void()> task)
{
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
    if (!m_source)
        m_source = g_idle_add_full(G_PRIORITY_DEFAULT, &MainThreadQueue::drain, this, nullptr);
}

int MainThreadQueue::drain(void* data)
{
    auto* self = static_cast<MainThreadQueue*>(data);
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(self->m_mutex);
        tasks.swap(self->m_tasks);
        self->m_source = 0;
    }
    for (auto& task : tasks)
        task();
    return G_SOURCE_REMOVE;
}

}
