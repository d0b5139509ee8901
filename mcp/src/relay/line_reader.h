#pragma once

#include "error/text_error.h"
#include "util/expected.h"

#include <optional>
#include <string>

namespace tarnwick::mcp {

using StreamError = TextError;

// Lines of any length from a file descriptor, each without its line feed
// and one carriage return before it; a last line without a line feed comes
// whole. A line that is not UTF-8 is an error, like a failed read.
class LineReader {
public:
    explicit LineReader(int fd)
        : m_fd(fd)
    {
    }

    // The next line, or std::nullopt at the end of input.
    [[nodiscard]] Expected<std::optional<std::string>, StreamError> next();

private:
    int m_fd;
    std::string m_buffer;
    std::size_t m_scanned { 0 };
    bool m_eof { false };
};

// Writes all of `text` to `fd`, repeating interrupted and short writes.
[[nodiscard]] Expected<void, StreamError> write_all(int fd, std::string_view text);

}
