#pragma once

// The two builds an update record names: the one that was running (`from`)
// and the one being installed (`to`), read from and written to JSON.

#include "bridge/app_bridge.h"
#include "json/json.h"
#include "json/pretty_writer.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick::update {

using mcp::UpdateSource;

struct Build {
    std::optional<std::string> commit;
    std::optional<std::string> branch;
    std::optional<std::uint64_t> run;
    std::optional<std::string> built_at;

    friend bool operator==(Build const&, Build const&) = default;
};

// The running build's identity has exactly the fields of a Build.
using RunningBuild = Build;

struct Candidate {
    UpdateSource source { UpdateSource::Release };
    std::string commit;
    std::optional<std::string> branch;
    std::optional<std::uint64_t> run;
    std::optional<std::string> url;
    std::optional<std::string> built_at;
    std::optional<std::string> version;

    friend bool operator==(Candidate const&, Candidate const&) = default;
};

// "release" or "ci".
[[nodiscard]] char const* source_name(UpdateSource source);

// An object (unknown keys skipped, a repeated key refused, every key
// optional) or an array of exactly four values in field order.
[[nodiscard]] json::Result<Build> read_build(json::Value const& value);
// The same for the seven fields; `source` ("release", "ci", or an object of
// that one key with a null value) and `commit` (a string) are required.
[[nodiscard]] json::Result<Candidate> read_candidate(json::Value const& value);

// Every key, in field order, absent values as null.
void write_build(json::PrettyWriter& out, Build const& build);
void write_candidate(json::PrettyWriter& out, Candidate const& candidate);

}
