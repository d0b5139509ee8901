#include "tools/update_request.h"

#include "json/decode.h"
#include "tools/argument.h"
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

// update_app's arguments: the schema is made from these, and the decoder
// reads each member through its declaration's name.
constexpr Text<> branch { "branch", "With source ci: the branch whose newest build to install. Default master." };
constexpr Flag build { "build", "With source ci: start a new build of the branch on GitHub (about 20 minutes) and return; call update_app again once it has finished. Use it when the newest build is missing changes the branch has (newerOnBranch). Default false." };
constexpr Flag check_only { "check_only", "Say what is running and what is available, and change nothing. Default false." };
constexpr Flag force { "force", "Install even if that build is already running or is older than the running one. Default false." };
constexpr Whole<> run_id { "run_id", "With source ci: install the build of this run of the release workflow instead.", 1 };
constexpr std::string_view update_sources[] = { "release", "ci" };
constexpr Choice update_source { "source", "\"release\": the build published at " TARNWICK_RELEASE_SITE_HOST_TEXT ". \"ci\": a build of a branch from the app's release workflow on GitHub, for the app's developers; it needs the GitHub CLI (gh) signed in with access to the repository. Default: the channel the running build came from.", update_sources };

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
    if (name == update_sources[0])
        return UpdateSource::Release;
    if (name == update_sources[1])
        return UpdateSource::Ci;
    return reader_fault(json::unknown_variant(name, update_sources, found.end()));
}

// A source is its name, or (the tagged form of a variant without content)
// an object holding the name alone with null.
Expected<std::optional<UpdateSource>, ToolError> read_source_value(json::Value const& value)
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

Fault read_source(json::Value const& value, std::string_view, Decoded& decoded)
{
    auto source = read_source_value(value);
    if (!source.ok())
        return source.error();
    decoded.source = source.value();
    return std::nullopt;
}

Fault read_branch(json::Value const& value, std::string_view, Decoded& decoded)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        return ToolError { R"("branch" must be the name of a branch, as a string)" };
    decoded.branch = value.as_string();
    return std::nullopt;
}

Fault read_run_id(json::Value const& value, std::string_view, Decoded& decoded)
{
    if (value.is_null())
        return std::nullopt;
    auto read = json::read_u64(value);
    if (!read.ok())
        return ToolError { std::string(not_a_run_id) };
    decoded.run_id = read.value();
    return std::nullopt;
}

template<bool UpdateRequest::*flag>
Fault read_flag(json::Value const& value, std::string_view key, Decoded& decoded)
{
    if (!value.is_bool())
        return must_be_true_or_false(key);
    decoded.*flag = value.as_bool();
    return std::nullopt;
}

struct MemberReader {
    std::string_view name;
    Fault (*read)(json::Value const& value, std::string_view key, Decoded& decoded);
};

// In the order the refusal of an unknown key names them.
constexpr MemberReader member_readers[] = {
    { update_source.name, read_source },
    { branch.name, read_branch },
    { run_id.name, read_run_id },
    { check_only.name, read_flag<&UpdateRequest::check_only> },
    { build.name, read_flag<&UpdateRequest::build> },
    { force.name, read_flag<&UpdateRequest::force> },
};

ToolError unknown_member(std::string const& key)
{
    std::string message = "unknown field `" + key + "`, expected one of ";
    for (auto const& reader : member_readers) {
        if (&reader != member_readers)
            message += ", ";
        message += '`';
        message += reader.name;
        message += '`';
    }
    return reader_fault(json::custom(std::move(message)));
}

Fault read_member(json::Member const& member, Decoded& decoded)
{
    for (auto const& reader : member_readers) {
        if (reader.name == member.key)
            return reader.read(member.value, reader.name, decoded);
    }
    return unknown_member(member.key);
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

json::Value update_app_schema()
{
    return schema_of<branch, build, check_only, force, run_id, update_source>();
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
