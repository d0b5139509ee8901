#include "update/ci/branch_compare.h"

#include "update/build_settings.h"
#include "update/ci/gh_runner.h"

#include <array>
#include <cstdint>

namespace tarnwick::update {

namespace {

constexpr std::array<std::string_view, 4> app_prefixes {
    "websites/tarnwick-ossel/",
    ".github/workflows/tarnwick-ossel-app-release.yaml",
    ".github/actions/tarnwick-ossel-app-tools/",
    ".github/actions/tarnwick-ossel-app-package/",
};

constexpr std::size_t listed_app_files = 20;

}

bool is_app_file(std::string_view path)
{
    for (auto prefix : app_prefixes) {
        if (path.starts_with(prefix))
            return true;
        if (prefix.ends_with('/') && path == prefix.substr(0, prefix.size() - 1))
            return true;
    }
    return false;
}

std::optional<json::Value> comparison_from_output(std::string_view output)
{
    auto parsed = json::parse(output);
    if (!parsed.ok() || !parsed.value().is_object())
        return std::nullopt;
    auto const& answer = parsed.value();
    auto const* files = answer.find("files");
    if (!files || !files->is_array())
        return std::nullopt;
    auto listed = json::Value::array();
    std::uint64_t count = 0;
    for (auto const& file : files->as_array()) {
        if (!file.is_string() || !is_app_file(file.as_string()))
            continue;
        ++count;
        if (listed.as_array().size() < listed_app_files)
            listed.push(json::Value(file.as_string()));
    }
    auto const* ahead = answer.find("ahead");
    auto result = json::Value::object();
    result.push("appFileCount", json::Value(count));
    result.push("appFiles", std::move(listed));
    result.push("commits", ahead ? ahead->canonical() : json::Value());
    return result;
}

std::optional<json::Value> compare_branch(std::optional<std::string> const& gh, std::string const& commit,
    std::string const& branch)
{
    std::string path
        = "repos/" + std::string(build_settings().source_repository) + "/compare/" + commit + "..." + branch;
    auto output = run_gh(gh, { "api", "-X", "GET", path, "--jq", "{ahead: .ahead_by, files: [.files[]?.filename]}" });
    if (!output.ok())
        return std::nullopt;
    return comparison_from_output(output.value());
}

}
