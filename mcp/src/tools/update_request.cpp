#include "tools/update_request.h"

#include "json/decode.h"
#include "tools/arguments.h"
#include "util/release_branch.h"
#include "util/white_space.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tarnwick::mcp {

namespace {

constexpr std::string_view release_has_neither = "branch, run_id and build are for source ci; a release has neither";
constexpr std::string_view run_or_branch = "give either a run_id or a branch to build, not both";
constexpr std::string_view not_a_run_id = "run_id must be the run's id, a whole number above 0";
constexpr std::string_view build_not_check = "build starts a build, so it cannot also be check_only";

// The members as given, before the rules between them are applied.
using Decoded = UpdateRequest;

// A member's fault: the reader's own words for a key or a source name it
// does not know (after "update_app: "), else the tool's sentence about
// the argument.
using Fault = std::optional<ToolError>;

ToolError reader_fault(json::Error const& error)
{
    return { "update_app: " + error.message };
}

ToolError not_a_source()
{
    return { R"("source" must be "release" or "ci")" };
}

Expected<UpdateSource, ToolError> read_source_name(std::string_view name, json::Value const& found)
{
    if (name == "release")
        return UpdateSource::Release;
    if (name == "ci")
        return UpdateSource::Ci;
    return reader_fault(json::unknown_variant(name, { "release", "ci" }, found.end()));
}

// A source is its name, or (the tagged form of a variant without content)
// an object holding the name alone with null.
Expected<std::optional<UpdateSource>, ToolError> read_source(json::Value const& value)
{
    if (value.is_null())
        return std::optional<UpdateSource> {};
    if (value.is_string()) {
        auto source = read_source_name(value.as_string(), value);
        if (!source.ok())
            return source.error();
        return std::optional<UpdateSource> { source.value() };
    }
    if (!value.is_object())
        return not_a_source();
    auto const& members = value.as_object();
    if (members.size() != 1)
        return not_a_source();
    auto source = read_source_name(members.front().key, value);
    if (!source.ok())
        return source.error();
    if (!members.front().value.is_null())
        return not_a_source();
    return std::optional<UpdateSource> { source.value() };
}

Fault read_branch(json::Value const& value, std::optional<std::string>& out)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        return ToolError { R"("branch" must be the name of a branch, as a string)" };
    out = value.as_string();
    return std::nullopt;
}

Fault read_run_id(json::Value const& value, std::optional<std::uint64_t>& out)
{
    if (value.is_null())
        return std::nullopt;
    auto read = json::read_u64(value);
    if (!read.ok())
        return ToolError { std::string(not_a_run_id) };
    out = read.value();
    return std::nullopt;
}

Fault read_flag(json::Value const& value, std::string_view key, bool& out)
{
    if (!value.is_bool())
        return must_be_true_or_false(key);
    out = value.as_bool();
    return std::nullopt;
}

Fault read_member(json::Member const& member, Decoded& decoded)
{
    auto const& key = member.key;
    auto const& value = member.value;
    if (key == "source") {
        auto source = read_source(value);
        if (!source.ok())
            return source.error();
        decoded.source = source.value();
        return std::nullopt;
    }
    if (key == "branch")
        return read_branch(value, decoded.branch);
    if (key == "run_id")
        return read_run_id(value, decoded.run_id);
    if (key == "check_only")
        return read_flag(value, key, decoded.check_only);
    if (key == "build")
        return read_flag(value, key, decoded.build);
    if (key == "force")
        return read_flag(value, key, decoded.force);
    return reader_fault(json::custom("unknown field `" + key + "`, expected one of `source`, `branch`, `run_id`, `check_only`, `build`, `force`"));
}

// Members are read in ascending key order, so the first fault reported
// does not depend on how the client ordered them.
Expected<Decoded, ToolError> decode(json::Value const& arguments)
{
    std::vector<json::Member const*> members;
    for (auto const& member : arguments.as_object())
        members.push_back(&member);
    std::stable_sort(members.begin(), members.end(), [](auto const* a, auto const* b) { return a->key < b->key; });
    Decoded decoded;
    for (auto const* member : members) {
        if (auto fault = read_member(*member, decoded))
            return *fault;
    }
    return decoded;
}

ToolError refuse(std::string_view text)
{
    return { std::string(text) };
}

}

Expected<UpdateRequest, ToolError> decode_update_request(json::Value const& arguments)
{
    auto decoded = decode(arguments);
    if (!decoded.ok())
        return decoded.error();
    auto& given = decoded.value();
    if (given.branch && trim_white_space(*given.branch).empty())
        given.branch.reset();
    if (given.run_id == 0u)
        return refuse(not_a_run_id);

    UpdateRequest request;
    request.check_only = given.check_only;
    request.force = given.force;
    bool const release = given.source == UpdateSource::Release;
    if (!given.run_id && !given.branch) {
        request.source = given.source;
        if (!given.build)
            return request;
        if (release)
            return refuse(release_has_neither);
        if (given.check_only)
            return refuse(build_not_check);
        request.source = UpdateSource::Ci;
        request.build = true;
        return request;
    }
    if (release)
        return refuse(release_has_neither);
    request.source = UpdateSource::Ci;
    if (given.run_id) {
        if (given.branch || given.build)
            return refuse(run_or_branch);
        request.run_id = given.run_id;
        return request;
    }
    if (given.build && given.check_only)
        return refuse(build_not_check);
    if (given.build && is_release_branch(*given.branch))
        return refuse(release_build_refusal);
    request.branch = std::move(given.branch);
    request.build = given.build;
    return request;
}

}
