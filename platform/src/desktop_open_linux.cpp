#include "desktop_open.h"

#include "process.h"
#include "program_file.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

namespace tarnwick::platform {

namespace {

// Long enough for xdg-open to hand over to a desktop's opener; short
// enough that a handler which waits for the browser does not hold the
// caller.
constexpr auto settle_time = std::chrono::seconds(3);

std::optional<std::string> find_on_path(std::string_view program)
{
    char const* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        auto end = folders.find(search_path_separator);
        auto folder = folders.substr(0, end);
        // An empty entry would mean the working folder: never run from there.
        if (!folder.empty() && folder.front() == '/') {
            std::string candidate(folder);
            candidate += '/';
            candidate += program_file_name(program);
            if (is_program_file(candidate))
                return candidate;
        }
        if (end == std::string_view::npos)
            break;
        folders.remove_prefix(end + 1);
    }
    return std::nullopt;
}

std::string describe_exit(ExitStatus const& status)
{
    if (status.code)
        return "exit code " + std::to_string(*status.code);
    return "signal " + std::to_string(status.signal);
}

}

DesktopResult open_with_desktop(std::string const& target)
{
    auto program = find_on_path("xdg-open");
    if (!program)
        return DesktopError { "xdg-open was not found, so nothing could be opened (install xdg-utils)" };
    auto started = Process::spawn(*program, { target }, { StreamMode::Null, StreamMode::Null, StreamMode::Null });
    if (!started.ok())
        return DesktopError { "xdg-open could not be started: " + os_error_text(started.error().code) };

    // The waiting thread owns the process, so it is reaped whenever it ends.
    auto outcome = std::make_shared<std::promise<OsResult<ExitStatus>>>();
    auto ended = outcome->get_future();
    std::thread([process = std::move(started.value()), outcome]() mutable {
        outcome->set_value(process.wait());
    }).detach();
    if (ended.wait_for(settle_time) != std::future_status::ready)
        return {};
    auto status = ended.get();
    if (!status.ok() || status.value().success())
        return {};
    return DesktopError { "xdg-open could not open " + target + " (" + describe_exit(status.value()) + ")" };
}

}
