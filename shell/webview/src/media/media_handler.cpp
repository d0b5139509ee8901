#include "media/media_handler.h"

#include "assets/content_type.h"
#include "file_system.h"
#include "media/asset_scope.h"
#include "media_request/byte_range.h"
#include "media_request/media_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::webview {

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

OpenFile::~OpenFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

MediaAnswer refusal(unsigned status, std::string_view text)
{
    MediaAnswer answer;
    answer.status = status;
    answer.body = std::string(text) + "\n";
    answer.fields.emplace_back("Content-Type", "text/plain; charset=utf-8");
    answer.fields.emplace_back("Cache-Control", "no-store");
    answer.fields.emplace_back("X-Content-Type-Options", "nosniff");
    return answer;
}

// The file under `path` when it lies inside the scope. The
// check runs again on the opened file's own path, so a link swapped in
// between resolving and opening cannot lead outside.
OpenFile open_in_scope(std::string const& path, AssetScope const& scope)
{
    auto const canonical = platform::final_path(path);
    if (!canonical.ok() || !scope.allows(canonical.value()))
        return {};
    // Non-blocking, so that a named pipe put in a project cannot stall the
    // opening; only regular files are served after it.
    OpenFile file(::open(canonical.value().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.fd() < 0)
        return {};
    auto const opened = platform::final_path("/proc/self/fd/" + std::to_string(file.fd()));
    if (!opened.ok() || !scope.allows(opened.value()))
        return {};
    return file;
}

}

MediaAnswer answer_media_request(MediaRequest const& request, MediaSite const& site, AssetScope const& scope)
{
    if (request.host != site.host)
        return refusal(400, "wrong host");
    bool const head = request.method == "HEAD";
    if (request.method != "GET" && !head) {
        auto answer = refusal(405, "only GET and HEAD are served");
        answer.fields.emplace_back("Allow", "GET, HEAD");
        return answer;
    }

    auto const decoded = media_target_path(request.target, site.capability);
    if (!decoded)
        return refusal(404, "not found");
    std::string const& path = *decoded;

    OpenFile file = open_in_scope(path, scope);
    if (file.fd() < 0)
        return refusal(404, "not found");
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode))
        return refusal(404, "not found");
    auto const size = static_cast<std::uint64_t>(info.st_size);

    MediaAnswer answer;
    answer.fields.emplace_back("Content-Type", std::string(content_type_for(path)));
    answer.fields.emplace_back("Accept-Ranges", "bytes");
    answer.fields.emplace_back("Cache-Control", "no-cache");
    answer.fields.emplace_back("X-Content-Type-Options", "nosniff");

    RangeAnswer const range = request.range.empty() ? RangeAnswer {} : parse_range(request.range, size);
    if (range.outcome == RangeOutcome::Unsatisfiable) {
        auto refused = refusal(416, "range not satisfiable");
        refused.fields.emplace_back("Content-Range", unsatisfied_range(size));
        refused.fields.emplace_back("Accept-Ranges", "bytes");
        return refused;
    }
    if (range.outcome == RangeOutcome::Partial) {
        answer.status = 206;
        answer.offset = range.range.first;
        answer.length = range.range.length;
        answer.fields.emplace_back("Content-Range", content_range(range.range, size));
    } else {
        answer.length = size;
    }
    answer.file = std::move(file);
    return answer;
}

}
