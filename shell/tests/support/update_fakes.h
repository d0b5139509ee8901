#pragma once

// What an update run takes from the desktop shell, stood in for: an
// application handle that notes the exit the hand-over asks for, and a
// stand-in for this executable whose copy, started as the updater, only
// notes the arguments it was given.

#include "update/update_context.h"
#include "update_support.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tarnwick::update::testing {

class RecordingApp : public AppHandle {
public:
    bool request_exit(int code) override
    {
        std::lock_guard lock(m_mutex);
        m_code = code;
        m_asked_at = std::chrono::steady_clock::now();
        m_changed.notify_all();
        return true;
    }
    void clean_up_before_exit() override
    {
    }

    // The code asked for, once it is asked within `limit`.
    std::optional<int> wait_for_exit(std::chrono::seconds limit)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, limit, [this] { return m_code.has_value(); });
        return m_code;
    }
    std::optional<std::chrono::steady_clock::time_point> asked_at()
    {
        std::lock_guard lock(m_mutex);
        return m_asked_at;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<int> m_code;
    std::optional<std::chrono::steady_clock::time_point> m_asked_at;
};

// A stand-in executable in `folder`: run as the updater copy, it writes
// the descriptors it holds to "updater-fds", whether it leads its own
// session ("own" or "shared") to "updater-session", and last its
// arguments, one a line, to "updater-args".
inline std::string stand_in_executable(std::string const& folder)
{
    std::string const path = folder + "/tarnwick-ossel";
    write_script(path,
        "ls /proc/self/fd > '" + folder
            + "/updater-fds'\n"
              "if [ \"$(cut -d' ' -f6 /proc/$$/stat)\" = \"$$\" ]; then echo own; else echo shared; fi > '"
            + folder
            + "/updater-session'\n"
              "printf '%s\\n' \"$@\" > '"
            + folder + "/updater-args'\n");
    return path;
}

inline std::string wait_for_file(std::string const& path, std::chrono::seconds limit = std::chrono::seconds(10))
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The writer may still be writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return read_whole(path);
}

}
