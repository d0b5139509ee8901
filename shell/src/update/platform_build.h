#pragma once

// The Windows build record that names a build's installer and how to
// recognise it, as the release manifest (platforms.windows) and a CI
// artifact (platforms/windows.json) carry it. Only ever read.

#include "update/update_error.h"
#include "json/json.h"
#include "json/record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick::update {

inline constexpr char const* installer_name = "Tarnwick-Ossel-windows-x64-setup.exe";
inline constexpr std::uint64_t largest_installer = 1073741824ULL;

struct PlatformBuild {
    std::optional<std::string> version;
    std::string asset;
    std::string sha256;
    std::uint64_t size { 0 };
    std::optional<std::string> commit;
    std::optional<std::string> built_at;

    friend bool operator==(PlatformBuild const&, PlatformBuild const&) = default;

    static constexpr std::string_view NAME = "PlatformBuild";
    static constexpr json::LeftOff LEFT_OFF = json::LeftOff::DefaultedOnly;
    static constexpr std::string_view LONG_ARRAY = "fewer elements in array";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("version", Presence::Optional, &PlatformBuild::version),
            json::field("asset", Presence::Required, &PlatformBuild::asset),
            json::field("sha256", Presence::Required, &PlatformBuild::sha256),
            json::field("size", Presence::Required, &PlatformBuild::size),
            json::field("commit", Presence::Optional, &PlatformBuild::commit),
            json::field("builtAt", Presence::Optional, &PlatformBuild::built_at));
    }
};

// An object (keys exact, unknown ones skipped, a repeated known key and a
// missing asset, sha256 or size refused) or an array of the six values in
// field order; the fault's description otherwise.
[[nodiscard]] json::Result<PlatformBuild> parse_platform_build(json::Value const& value);

// The record in a windows.json file, checked. "the build has no
// windows.json beside its installer" when the file cannot be read as UTF-8
// text; "the build's windows.json is not what the release workflow writes:
// {description with line and column}" for bad JSON or a bad record; else
// the checks' message.
[[nodiscard]] UpdateResult<PlatformBuild> read_platform_build(std::string const& path);

// The installer's name, its length (1 to 2^30 bytes) and the hash's form
// (64 hexadecimal digits, either case), in that order; the first failing
// check's message.
[[nodiscard]] UpdateResult<PlatformBuild> check_platform_build(PlatformBuild build);

}
