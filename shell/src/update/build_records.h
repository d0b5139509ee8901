#pragma once

// The two builds an update record names: the one that was running (`from`)
// and the one being installed (`to`), read from and written to JSON by
// their fields: every key, in field order, absent values as null.

#include "update/request/requested_update.h"
#include "json/json.h"
#include "json/pretty_writer.h"
#include "json/record.h"
#include "json/record_write.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::update {

struct Build {
    std::optional<std::string> commit;
    std::optional<std::string> branch;
    std::optional<std::uint64_t> run;
    std::optional<std::string> built_at;

    friend bool operator==(Build const&, Build const&) = default;

    static constexpr std::string_view NAME = "Build";
    static constexpr json::LeftOff LEFT_OFF = json::LeftOff::DefaultedOnly;
    static constexpr std::string_view LONG_ARRAY = "fewer elements in array";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("commit", Presence::Optional, &Build::commit).null_when_absent(),
            json::field("branch", Presence::Optional, &Build::branch).null_when_absent(),
            json::field("run", Presence::Optional, &Build::run).null_when_absent(),
            json::field("builtAt", Presence::Optional, &Build::built_at).null_when_absent());
    }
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

    // "release", "ci", or an object of that one key with a null value.
    static json::Result<UpdateSource> read_source(json::Value const& value);

    static constexpr std::string_view NAME = "Candidate";
    static constexpr json::LeftOff LEFT_OFF = json::LeftOff::DefaultedOnly;
    static constexpr std::string_view LONG_ARRAY = "fewer elements in array";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("source", Presence::Required, &Candidate::source, &Candidate::read_source),
            json::field("commit", Presence::Required, &Candidate::commit),
            json::field("branch", Presence::Optional, &Candidate::branch).null_when_absent(),
            json::field("run", Presence::Optional, &Candidate::run).null_when_absent(),
            json::field("url", Presence::Optional, &Candidate::url).null_when_absent(),
            json::field("builtAt", Presence::Optional, &Candidate::built_at).null_when_absent(),
            json::field("version", Presence::Optional, &Candidate::version).null_when_absent());
    }
};

// "release" or "ci".
[[nodiscard]] char const* source_name(UpdateSource source);
// The same, for the record writers.
[[nodiscard]] inline char const* written_name(UpdateSource source)
{
    return source_name(source);
}

// An object (unknown keys skipped, a repeated key refused, every key
// optional) or an array of exactly four values in field order.
[[nodiscard]] json::Result<Build> read_build(json::Value const& value);
// The same for the seven fields; `source` ("release", "ci", or an object of
// that one key with a null value) and `commit` (a string) are required.
[[nodiscard]] json::Result<Candidate> read_candidate(json::Value const& value);

// A record's value as the update tool's answers show it: its written text
// read back (every text valid UTF-8), keys sorted.
template<typename Record>
[[nodiscard]] json::Value shown_value(Record const& record)
{
    return json::written_value([&](json::PrettyWriter& out) { json::write_document(out, record); }).canonical();
}

}
