#include "update/ci/gh_runner.h"

#include "find_program.h"
#include "os_error.h"
#include "process.h"
#include "update/build_settings.h"
#include "util/ascii.h"
#include "util/white_space.h"
#include "json/json.h"
#include "util/utf8.h"

#include <cerrno>

namespace tarnwick::update {

namespace {

bool is_branch_byte(char c)
{
    return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '/' || c == '_';
}

// The start failures that mean there is no program at the location.
bool means_missing(int code)
{
    return code == ENOENT || code == ENOTDIR;
}

}

std::optional<std::string> find_github_cli()
{
    return find_program("TARNWICK_OSSEL_GH", "gh", { ProgramPlace { "ProgramFiles", "GitHub CLI" } });
}

std::string missing_cli_message()
{
    auto const& settings = build_settings();
    return "Updating from CI needs the GitHub CLI signed in with access to " + std::string(settings.source_repository)
        + ": install it from " + std::string(settings.gh_download_page)
        + " and run gh auth login, or update from the release (source release).";
}

UpdateResult<std::string> run_gh(std::optional<std::string> const& location, std::vector<std::string> const& arguments)
{
    if (!location)
        return UpdateError { missing_cli_message() };
    auto process = platform::Process::spawn(*location, arguments);
    if (!process.ok()) {
        if (means_missing(process.error().code))
            return UpdateError { missing_cli_message() };
        return UpdateError { "cannot run the GitHub CLI: " + platform::os_error_text(process.error().code) };
    }
    std::string output;
    std::string error;
    auto read = process.value().read_output([&output](std::string_view piece) { output.append(piece); },
        [&error](std::string_view piece) { error.append(piece); });
    (void)read; // a pipe that broke off leaves what was read; the exit code decides
    auto status = process.value().wait();
    if (!status.ok())
        return UpdateError { "cannot run the GitHub CLI: " + platform::os_error_text(status.error().code) };
    if (status.value().success())
        return utf8::lossy(output);
    auto said = std::string(trim_white_space(utf8::lossy(error)));
    if (said.empty())
        said = "nothing (it failed)";
    return UpdateError { "the GitHub CLI said: " + said };
}

UpdateResult<std::string> check_branch_name(std::string_view name)
{
    auto trimmed = trim_white_space(name);
    bool sound = !trimmed.empty() && trimmed.front() != '-' && trimmed.find("..") == std::string_view::npos;
    for (char c : trimmed) {
        if (!is_branch_byte(c))
            sound = false;
    }
    if (!sound)
        return UpdateError { "\"" + std::string(trimmed) + "\" is not a branch name" };
    return std::string(trimmed);
}

}
