#include "relay/line_reader.h"

#include "util/utf8.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tarnwick::mcp {

namespace {

constexpr std::size_t chunk_size = 64 * 1024;

StreamError system_error(int error)
{
    return StreamError { std::strerror(error) };
}

}

Expected<std::optional<std::string>, StreamError> LineReader::next()
{
    for (;;) {
        auto const feed = m_buffer.find('\n', m_scanned);
        if (feed != std::string::npos || (m_eof && !m_buffer.empty())) {
            std::size_t const taken = feed == std::string::npos ? m_buffer.size() : feed + 1;
            std::string line = m_buffer.substr(0, taken);
            m_buffer.erase(0, taken);
            m_scanned = 0;
            if (!utf8::is_valid(line))
                return StreamError { "stream did not contain valid UTF-8" };
            if (feed != std::string::npos) {
                line.pop_back();
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
            }
            return std::optional<std::string>(std::move(line));
        }
        if (m_eof)
            return std::optional<std::string>();
        m_scanned = m_buffer.size();

        char chunk[chunk_size];
        ssize_t const got = ::read(m_fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return system_error(errno);
        }
        if (got == 0) {
            m_eof = true;
            continue;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(got));
    }
}

Expected<void, StreamError> write_all(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t const put = ::write(fd, text.data(), text.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return system_error(errno);
        }
        if (put == 0)
            return StreamError { "failed to write whole buffer" };
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return {};
}

}
