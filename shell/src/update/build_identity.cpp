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

json::Value build_json(Build const& build)
{
    return shown_value(build);
}

json::Value candidate_json(Candidate const& candidate)
{
    return shown_value(candidate);
}

}
