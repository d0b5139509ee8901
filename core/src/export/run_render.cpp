#include "export/run_render.h"

#include "export/ffmpeg_output.h"
#include "util/utf8.h"
#include "process.h"

#include <string_view>

namespace tarnwick {

namespace {

// Only the last lines of standard error are ever shown; a program that
// writes without end must not grow this process without end.
constexpr std::size_t stderr_keep_limit = 1024 * 1024;

void keep_tail(std::string& text, std::string_view chunk)
{
    text.append(chunk);
    if (text.size() <= stderr_keep_limit)
        return;
    // Cut at a line break so no character is split in two.
    auto cut = text.find('\n', text.size() - stderr_keep_limit / 2);
    if (cut == std::string::npos)
        cut = text.size() - stderr_keep_limit / 2;
    else
        ++cut;
    text.erase(0, cut);
}

std::string status_detail(platform::ExitStatus const& status)
{
    if (status.code)
        return exit_code_detail(static_cast<std::uint32_t>(*status.code));
    return "terminated by signal " + std::to_string(status.signal);
}

}

ExportResult<void> run_render(std::string const& ffmpeg, std::vector<std::string> const& arguments,
    double total_seconds, ExportProgressCallback const& progress)
{
    auto spawned = platform::Process::spawn(ffmpeg, arguments,
        platform::SpawnOptions { platform::StreamMode::Null, platform::StreamMode::Pipe, platform::StreamMode::Pipe });
    if (!spawned.ok())
        return ExportError::ffmpeg_failed(platform::os_error_text(spawned.error().code));
    auto& process = spawned.value();

    // A line that is not UTF-8 ends the progress reports, but the pipe is
    // still drained to its end: a pipe left unread fills up and stalls
    // ffmpeg forever.
    bool reporting = true;
    LineSplitter lines([&](std::string_view line) {
        if (!reporting)
            return;
        if (!utf8::is_valid(line)) {
            reporting = false;
            return;
        }
        auto fraction = progress_fraction(line, total_seconds);
        if (fraction && progress)
            progress(*fraction);
    });
    std::string stderr_text;
    auto read = process.read_output([&](std::string_view chunk) { lines.feed(chunk); },
        [&](std::string_view chunk) { keep_tail(stderr_text, chunk); });
    // A failed read ends the reports silently; the exit status decides.
    if (read.ok())
        lines.finish();

    auto status = process.wait();
    if (!status.ok())
        return ExportError::ffmpeg_failed(platform::os_error_text(status.error().code));
    if (status.value().success())
        return {};
    auto detail = stderr_tail(stderr_text);
    if (detail.empty())
        detail = status_detail(status.value());
    return ExportError::ffmpeg_failed(std::move(detail));
}

}
