#pragma once

// One run of the release workflow as `gh run list` and `gh run view`
// report it with --json and the field list below.

#include "json/json.h"
#include "json/record.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::update {

struct Run {
    std::uint64_t database_id { 0 };
    std::string head_sha;
    std::string head_branch;
    std::string status;
    std::string conclusion;
    std::string created_at;
    std::string url;
    // 0 when gh leaves it out.
    std::uint64_t workflow_database_id { 0 };

    friend bool operator==(Run const&, Run const&) = default;

    static constexpr std::string_view NAME = "Run";
    static constexpr std::string_view LONG_ARRAY = "fewer elements in array";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("databaseId", Presence::Required, &Run::database_id),
            json::field("headSha", Presence::Required, &Run::head_sha),
            json::field("headBranch", Presence::Required, &Run::head_branch),
            json::field("status", Presence::Required, &Run::status),
            json::field("conclusion", Presence::Required, &Run::conclusion),
            json::field("createdAt", Presence::Required, &Run::created_at),
            json::field("url", Presence::Required, &Run::url),
            json::field("workflowDatabaseId", Presence::Defaulted, &Run::workflow_database_id));
    }
};

// The fields asked of gh, in Run's order.
inline constexpr std::string_view run_fields
    = "databaseId,headSha,headBranch,status,conclusion,createdAt,url,workflowDatabaseId";

// One run: an object (keys exact; others skipped; a repeated known key, a
// wrong kind, a missing field other than workflowDatabaseId refused) or an
// array of the eight values in order (the eighth may be left off).
[[nodiscard]] json::Result<Run> read_run(json::Value const& value);

// The whole output of `gh run view`: exactly one run, white space around it.
[[nodiscard]] json::Result<Run> parse_run(std::string_view output);
// The whole output of `gh run list`: one array of runs in the order
// written; the first bad element refuses the whole list.
[[nodiscard]] json::Result<std::vector<Run>> parse_run_list(std::string_view output);

}
