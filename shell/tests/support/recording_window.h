#pragma once

// A window layer that records what the shell asks of the window, so the
// shell runs headless in tests. Links and reveals answer what the test set
// (success by default), or go to the real desktop facilities.

#include "lib/window_layer.h"

#include "desktop_open.h"
#include "file_manager.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwick::shell::testing {

struct Event {
    std::string name;
    std::string payload;
    friend bool operator==(Event const&, Event const&) = default;
};

enum class Desktop {
    Recorded,
    // open_url and reveal_path reach xdg-open and the file manager.
    Real,
};

class RecordingWindow final : public WindowLayer {
public:
    explicit RecordingWindow(Desktop desktop = Desktop::Recorded)
        : m_desktop(desktop)
    {
    }

    void emit(std::string_view name, std::string payload_json) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_events.push_back({ std::string(name), std::move(payload_json) });
        }
        m_changed.notify_all();
    }
    void show_main_window() override
    {
        std::lock_guard lock(m_mutex);
        ++m_raised;
    }
    void allow_asset_folder(std::string const& folder) override
    {
        std::lock_guard lock(m_mutex);
        m_allowed.push_back(folder);
    }
    std::string open_url(std::string const& url) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_opened.push_back(url);
        }
        if (m_desktop == Desktop::Real) {
            auto opened = platform::open_with_desktop(url);
            return opened.ok() ? std::string() : opened.error().message;
        }
        return {};
    }
    std::string reveal_path(std::string const& path) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_revealed.push_back(path);
        }
        if (m_desktop == Desktop::Real) {
            auto shown = platform::show_in_file_manager(path);
            return shown.ok() ? std::string() : shown.error().message;
        }
        return {};
    }
    bool request_exit(int) override { return false; }

    std::vector<Event> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    // The payloads of the events called `name`, in order.
    std::vector<std::string> payloads(std::string_view name) const
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> found;
        for (auto const& event : m_events) {
            if (event.name == name)
                found.push_back(event.payload);
        }
        return found;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }
    // Waits (a generous while, never as a measurement) until `count` events
    // called `name` have arrived.
    bool wait_for(std::string_view name, std::size_t count = 1, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] {
            std::size_t seen = 0;
            for (auto const& event : m_events)
                seen += event.name == name ? 1 : 0;
            return seen >= count;
        });
    }
    // Waits (a generous while, never as a measurement) until an event
    // called `name` whose payload holds `text` has arrived.
    bool wait_for_payload(std::string_view name, std::string_view text, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] {
            return std::any_of(m_events.begin(), m_events.end(),
                [&](auto const& event) { return event.name == name && event.payload.find(text) != std::string::npos; });
        });
    }
    int raised() const
    {
        std::lock_guard lock(m_mutex);
        return m_raised;
    }
    std::vector<std::string> allowed() const
    {
        std::lock_guard lock(m_mutex);
        return m_allowed;
    }
    std::vector<std::string> opened() const
    {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }
    std::vector<std::string> revealed() const
    {
        std::lock_guard lock(m_mutex);
        return m_revealed;
    }

private:
    Desktop m_desktop;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
    std::vector<std::string> m_allowed;
    std::vector<std::string> m_opened;
    std::vector<std::string> m_revealed;
    int m_raised { 0 };
};

}
