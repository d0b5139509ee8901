#include "batch/media_import.h"

#include "batch/media_source.h"
#include "batch/new_media_file.h"
#include "file_system.h"
#include "http_client.h"
#include "paths/paths.h"
#include "store/link_guard.h"
#include "util/percent_decode.h"
#include "util/utf8.h"
#include "util/white_space.h"
#include "wire/strict_base64.h"

#include <variant>

namespace tarnwick {

namespace {

bool is_regular_file(std::string const& path)
{
    auto info = platform::followed_metadata(path);
    return info.ok() && info.value().type == platform::FileType::File;
}

std::string new_file_name(std::optional<std::string_view> file_name, DefaultName const& fallback)
{
    std::optional<std::string_view> extension;
    if (fallback.extension)
        extension = *fallback.extension;
    return import_file_name(file_name, fallback.name, extension);
}

// Component-wise: "/a/bc" is not inside "/a/b". Gives the project path
// below `root`, or nothing for a path outside it.
std::optional<std::string> project_path_below(std::string const& root, std::string const& path)
{
    if (path.size() < root.size() || path.compare(0, root.size(), root) != 0)
        return std::nullopt;
    if (path.size() == root.size())
        return std::string();
    if (root.back() != '/' && path[root.size()] != '/')
        return std::nullopt;
    auto rest = normalize_rel_path(std::string_view(path).substr(root.size()).substr(root.back() == '/' ? 0 : 1));
    if (!rest.ok())
        return std::nullopt;
    return std::move(rest).value();
}

// A download is held whole in memory before it is written, so this bounds
// that memory.
constexpr std::uint64_t download_limit = 2147483648ULL;

// One GET with no time limit; a moved file is fetched rather than the
// redirect page. Fails with the client's description of the fault, or
// "http status: {code}" for an error status (400 and up).
Expected<platform::HttpResponse, std::string> download(std::string const& address)
{
    platform::HttpClient client(platform::HttpClientOptions { .redirects = platform::Redirects::Follow });
    platform::HttpRequest request;
    request.url = address;
    request.max_body_bytes = download_limit;
    auto answered = client.send(request);
    if (!answered.ok())
        return answered.error().message;
    if (answered.value().status >= 400)
        return "http status: " + std::to_string(answered.value().status);
    return std::move(answered).value();
}

Result<ImportedSource> import_web(Project const& project, WebSource const& source, std::string_view folder,
    std::optional<std::string_view> file_name)
{
    auto fetched = download(source.address);
    if (!fetched.ok())
        return CoreError::io("downloading " + source.address + " failed: " + fetched.error());
    auto const& downloaded = fetched.value();
    std::optional<std::string_view> media_type;
    if (downloaded.content_type)
        media_type = *downloaded.content_type;
    auto name = new_file_name(file_name, web_default_name(source.address, media_type));
    auto placed = write_new_file(project, folder, name, downloaded.body);
    if (!placed.ok())
        return placed.error();
    return ImportedSource { std::move(placed).value(), true };
}

Result<std::string> data_bytes(DataSource const& source)
{
    if (source.encoding == DataEncoding::Percent) {
        auto decoded = percent_decode(source.payload);
        if (!decoded)
            return CoreError::io("the data URL is not valid percent-encoded data: each \"%\" must be followed by two hexadecimal digits");
        return std::move(*decoded);
    }
    auto decoded = decode_base64(trim_white_space(source.payload));
    if (!decoded.ok())
        return CoreError::io("the data URL is not valid base64: " + decoded.error());
    auto const& bytes = decoded.value();
    return std::string(reinterpret_cast<char const*>(bytes.data()), bytes.size());
}

Result<ImportedSource> import_data(Project const& project, DataSource const& source, std::string_view folder,
    std::optional<std::string_view> file_name)
{
    auto bytes = data_bytes(source);
    if (!bytes.ok())
        return bytes.error();
    auto name = new_file_name(file_name, DefaultName { "media", mime_extension(source.media_type) });
    auto placed = write_new_file(project, folder, name, bytes.value());
    if (!placed.ok())
        return placed.error();
    return ImportedSource { std::move(placed).value(), true };
}

Result<ImportedSource> import_project_file(Project const& project, std::string_view path)
{
    auto normalized = normalize_rel_path(path);
    if (!normalized.ok())
        return CoreError::path(normalized.error());
    auto absolute = resolve_in_root(project.root(), normalized.value(), FollowLink::Yes);
    if (!absolute.ok())
        return io_error_to_core(absolute.error());
    if (!is_regular_file(absolute.value()))
        return CoreError::missing(normalized.value());
    return ImportedSource { std::move(normalized).value(), false };
}

Result<ImportedSource> import_outside_file(Project const& project, std::string const& path, std::string_view folder,
    std::optional<std::string_view> file_name)
{
    auto canonical = platform::final_path(path);
    auto const& located = canonical.ok() ? canonical.value() : path;
    if (auto inside = project_path_below(project.root(), located)) {
        auto absolute = resolve_in_root(project.root(), *inside, FollowLink::Yes);
        if (absolute.ok() && is_regular_file(absolute.value()))
            return ImportedSource { std::move(*inside), false };
    }
    if (!is_regular_file(path))
        return CoreError::missing(path);
    auto fallback = path_default_name(path);
    fallback.name = utf8::lossy(fallback.name);
    auto placed = copy_new_file(project, folder, new_file_name(file_name, fallback), path);
    if (!placed.ok())
        return placed.error();
    return ImportedSource { std::move(placed).value(), true };
}

}

Result<ImportedSource> import_media_source(Project const& project, std::string_view source, std::string_view folder,
    std::optional<std::string_view> file_name)
{
    auto kind = classify_media_source(source);
    if (auto const* web = std::get_if<WebSource>(&kind))
        return import_web(project, *web, folder, file_name);
    if (auto const* data = std::get_if<DataSource>(&kind))
        return import_data(project, *data, folder, file_name);
    auto const& path = std::get<PathSource>(kind).path;
    if (!is_absolute_source_path(path))
        return import_project_file(project, path);
    return import_outside_file(project, path, folder, file_name);
}

}
