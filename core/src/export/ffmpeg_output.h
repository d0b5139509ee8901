#pragma once

// Reading what ffmpeg writes while it renders: the progress lines it prints
// on standard output with "-progress pipe:1", and the text of a failure on
// standard error.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// The fraction of the film done that one progress line reports, between 0
// and 1, for a film of `total_seconds`. Only "out_time_us=" and
// "out_time_ms=" lines count (ffmpeg writes microseconds under both names);
// any other line, a value that is not a number (ffmpeg writes N/A before the
// first frame) and a NaN give none.
[[nodiscard]] std::optional<double> progress_fraction(std::string_view line, double total_seconds);

// The detail of a failed render: the last four lines of standard error,
// joined with single spaces. Text that is not valid UTF-8 counts as empty.
[[nodiscard]] std::string stderr_tail(std::string_view stderr_text);

// "exit code: N", or with the top bit of the 32-bit code set (a crash code
// on Windows) "exit code: 0x" and lower-case hexadecimal digits.
[[nodiscard]] std::string exit_code_detail(std::uint32_t code);

// Cuts a byte stream that arrives in pieces into lines. A line ends at LF; a
// CR before the LF is dropped. `finish` hands on a last line that had no LF.
class LineSplitter {
public:
    using LineSink = std::function<void(std::string_view)>;

    explicit LineSplitter(LineSink sink)
        : m_sink(std::move(sink))
    {
    }

    void feed(std::string_view bytes);
    void finish();

private:
    void emit(std::string_view line);

    LineSink m_sink;
    std::string m_partial;
};

}
