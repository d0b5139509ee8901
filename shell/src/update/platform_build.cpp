#include "update/platform_build.h"

#include "file_io.h"
#include "util/ascii.h"
#include "util/utf8.h"

namespace tarnwick::update {

namespace {

bool is_sha256_text(std::string const& text)
{
    if (text.size() != 64)
        return false;
    for (char c : text) {
        if (hex_value(c) < 0)
            return false;
    }
    return true;
}

}

json::Result<PlatformBuild> parse_platform_build(json::Value const& value)
{
    return json::decode<PlatformBuild>(value);
}

UpdateResult<PlatformBuild> read_platform_build(std::string const& path)
{
    auto text = platform::read_file(path);
    if (!text.ok() || utf8::lossy(text.value()) != text.value())
        return UpdateError { "the build has no windows.json beside its installer" };
    auto parsed = json::parse(text.value());
    if (!parsed.ok())
        return UpdateError { "the build's windows.json is not what the release workflow writes: "
            + parsed.error().text() };
    auto build = parse_platform_build(parsed.value());
    if (!build.ok())
        return UpdateError { "the build's windows.json is not what the release workflow writes: "
            + build.error().text() };
    return check_platform_build(std::move(build).value());
}

UpdateResult<PlatformBuild> check_platform_build(PlatformBuild build)
{
    if (build.asset != installer_name)
        return UpdateError { "the build's installer is called " + build.asset + ", not " + installer_name };
    if (build.size < 1 || build.size > largest_installer)
        return UpdateError { "the build says its installer is " + std::to_string(build.size) + " bytes" };
    if (!is_sha256_text(build.sha256))
        return UpdateError { "the build's SHA-256 is not a hash" };
    return build;
}

}
