#include "update/find_build.h"

#include "update/utc_time.h"

namespace tarnwick::update {

namespace {

constexpr std::uint64_t manifest_timeout_seconds = 600;
// A body of 1 MiB or more is refused.
constexpr std::uint64_t largest_manifest = 1048575;

std::optional<std::string> top_level_text(json::Value const& manifest, std::string_view key)
{
    if (!manifest.is_object())
        return std::nullopt;
    auto const* value = manifest.find(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->as_string();
}

json::Value const* windows_entry(json::Value const& manifest)
{
    if (!manifest.is_object())
        return nullptr;
    auto const* platforms = manifest.find("platforms");
    if (!platforms || !platforms->is_object())
        return nullptr;
    auto const* windows = platforms->find("windows");
    if (!windows || windows->is_null())
        return nullptr;
    return windows;
}

}

UpdateResult<FoundBuild> release_build_from_manifest(std::string_view body, std::string const& base_url,
    std::string const& url)
{
    auto manifest = json::parse(body);
    if (!manifest.ok())
        return UpdateError { "the release's latest.json is not JSON: " + manifest.error().text() };
    auto const* entry = windows_entry(manifest.value());
    if (!entry)
        return UpdateError { "the published release has no Windows installer" };
    auto parsed = parse_platform_build(*entry);
    if (!parsed.ok())
        return UpdateError { "the release's Windows entry is not what the release workflow writes: "
            + parsed.error().text() };
    auto checked = check_platform_build(std::move(parsed).value());
    if (!checked.ok())
        return checked.error();
    PlatformBuild build = std::move(checked).value();

    auto commit = build.commit ? build.commit : top_level_text(manifest.value(), "commit");
    if (!commit)
        return UpdateError { "the release does not say which commit it is" };
    Candidate candidate;
    candidate.source = UpdateSource::Release;
    candidate.commit = std::move(*commit);
    candidate.branch = "release";
    candidate.url = url;
    candidate.built_at = build.built_at ? build.built_at : top_level_text(manifest.value(), "publishedAt");
    candidate.version = build.version ? build.version : top_level_text(manifest.value(), "version");
    return FoundBuild { std::move(candidate), ReleaseInstaller { base_url, std::move(build) }, std::nullopt,
        std::nullopt };
}

UpdateResult<FoundBuild> find_release_build(std::optional<std::string> const& base_url,
    HttpAgentMaker const& make_http_agent)
{
    if (!base_url)
        return UpdateError {
            "this build has no release channel to update from (it is a development build); use source ci"
        };
    std::string const url = *base_url + "/releases/latest.json";
    auto answer = make_http_agent(manifest_timeout_seconds).get_text(url, largest_manifest);
    if (!answer.ok()) {
        if (answer.error().stage == HttpFailureStage::NoAnswer)
            return UpdateError { "cannot reach " + url + ": " + answer.error().message };
        return UpdateError { "cannot read " + url + ": " + answer.error().message };
    }
    long const status = answer.value().status;
    if (status == 404)
        return UpdateError { *base_url + " has no release published yet" };
    if (status < 200 || status > 299)
        return UpdateError { url + " answered " + std::to_string(status) };

    return release_build_from_manifest(answer.value().body, *base_url, url);
}

UpdateResult<FoundBuild> find_build(UpdateRequest const& request, UpdateSource source,
    std::optional<std::string> const& base_url, std::string const& work_folder, HttpAgentMaker const& make_http_agent)
{
    if (source == UpdateSource::Ci)
        return find_ci_build(request, work_folder, unix_now_seconds());
    return find_release_build(base_url, make_http_agent);
}

}
