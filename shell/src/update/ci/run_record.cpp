#include "update/ci/run_record.h"

#include "update/record_fields.h"
#include "json/decode.h"

#include <array>

namespace tarnwick::update {

json::Result<Run> read_run(json::Value const& value)
{
    return read_record_as<Run>(value, "struct Run", [](Run& run) {
        return std::array {
            u64_field("databaseId", Presence::Required, run.database_id),
            text_field("headSha", run.head_sha),
            text_field("headBranch", run.head_branch),
            text_field("status", run.status),
            text_field("conclusion", run.conclusion),
            text_field("createdAt", run.created_at),
            text_field("url", run.url),
            u64_field("workflowDatabaseId", Presence::Defaulted, run.workflow_database_id),
        };
    });
}

json::Result<Run> parse_run(std::string_view output)
{
    auto parsed = json::parse(output);
    if (!parsed.ok())
        return parsed.error();
    return read_run(parsed.value());
}

json::Result<std::vector<Run>> parse_run_list(std::string_view output)
{
    auto parsed = json::parse(output);
    if (!parsed.ok())
        return parsed.error();
    auto const& value = parsed.value();
    if (!value.is_array())
        return json::invalid_type(value, "a sequence");
    std::vector<Run> runs;
    runs.reserve(value.as_array().size());
    for (auto const& element : value.as_array()) {
        auto run = read_run(element);
        if (!run.ok())
            return run.error();
        runs.push_back(std::move(run).value());
    }
    return runs;
}

}
