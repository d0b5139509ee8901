#include "http_client.h"

#include "file_handle_linux.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace tarnwick::platform {

FileBodySink::FileBodySink(std::string path)
    : m_path(std::move(path))
{
}

FileBodySink::~FileBodySink()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Expected<void, std::string> FileBodySink::begin(long status)
{
    if (status < 200 || status > 299) {
        m_dropping = true;
        return {};
    }
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return os_error_text(errno);
    m_opened = true;
    return {};
}

Expected<void, std::string> FileBodySink::write(std::string_view bytes)
{
    if (m_dropping)
        return {};
    auto written = write_all(m_fd, bytes);
    if (!written.ok())
        return os_error_text(written.error().code);
    return {};
}

}
