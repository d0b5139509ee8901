#include "update/build_identity.h"

#include "util/unsigned_decimal.h"
#include "util/white_space.h"

namespace tarnwick::update {

namespace {

std::optional<std::string> trimmed_setting(std::string_view setting)
{
    auto trimmed = trim_white_space(setting);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

json::Value text_or_null(std::optional<std::string> const& text)
{
    return text ? json::Value(*text) : json::Value();
}

json::Value number_or_null(std::optional<std::uint64_t> number)
{
    return number ? json::Value(*number) : json::Value();
}

}

RunningBuild running_build_from(BuildSettings const& settings)
{
    RunningBuild build;
    build.commit = trimmed_setting(settings.commit);
    build.branch = trimmed_setting(settings.branch);
    build.run = parse_unsigned_decimal(trim_white_space(settings.run));
    build.built_at = trimmed_setting(settings.built_at);
    return build;
}

RunningBuild running_build()
{
    return running_build_from(build_settings());
}

// The members are pushed in ascending key order, the generic form's order.
json::Value build_json(Build const& build)
{
    auto object = json::Value::object();
    object.push("branch", text_or_null(build.branch));
    object.push("builtAt", text_or_null(build.built_at));
    object.push("commit", text_or_null(build.commit));
    object.push("run", number_or_null(build.run));
    return object;
}

json::Value candidate_json(Candidate const& candidate)
{
    auto object = json::Value::object();
    object.push("branch", text_or_null(candidate.branch));
    object.push("builtAt", text_or_null(candidate.built_at));
    object.push("commit", json::Value(candidate.commit));
    object.push("run", number_or_null(candidate.run));
    object.push("source", json::Value(source_name(candidate.source)));
    object.push("url", text_or_null(candidate.url));
    object.push("version", text_or_null(candidate.version));
    return object;
}

}
