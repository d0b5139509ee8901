#include "lib/project_marks.h"

#include "error/core_error.h"
#include "json/json.h"
#include "lib/events.h"
#include "lib/host.h"
#include "lib/project_lists.h"
#include "paths/paths.h"
#include "project/manifest.h"
#include "project/project_json.h"
#include "project/project_write.h"
#include "services/project_summary.h"
#include "util/utf8.h"

#include <algorithm>

namespace tarnwick::shell {

namespace {

ShellResult<Project> project_for_marks(Host& host, std::string const& path)
{
    if (auto current = host.current_project(); current && project_summary(*current).root == path)
        return std::move(*current);
    auto roots = load_project_lists(host);
    if (std::find(roots.begin(), roots.end(), path) == roots.end())
        return ShellError { mcp::not_in_project_list(path).message };
    auto loaded = load_project(path, host.reviews_folder().string());
    if (!loaded.ok())
        return ShellError { "cannot open " + path + ": " + loaded.error().message() };
    return std::move(loaded.value());
}

Result<void> write_marks(ProjectState& state, std::optional<bool> pinned, std::optional<bool> done)
{
    ManifestGuard held(state);
    auto const path = manifest_path();
    if (auto bytes = state.store->read(path); bytes.ok()) {
        auto parsed = read_manifest(utf8::lossy(bytes.value()));
        if (!parsed.ok())
            return CoreError::bad_json(path, parsed.error().text());
    }
    auto manifest = read_project_json(*state.store);
    auto marked = apply_marks({ manifest.pinned, manifest.done }, pinned, done);
    if (!marked)
        return CoreError::pinned_and_done();
    manifest.pinned = marked->pinned;
    manifest.done = marked->done;
    if (auto folder = prepare_folder(state, data_folder); !folder.ok())
        return folder.error();
    if (auto written = write_without_review(state, path, write_manifest(manifest)); !written.ok())
        return written.error();
    return {};
}

}

std::optional<Marked> apply_marks(Marked old_marks, std::optional<bool> pinned, std::optional<bool> done)
{
    if (pinned.value_or(false) && done.value_or(false))
        return std::nullopt;
    if (pinned.value_or(false))
        return Marked { true, false };
    if (done.value_or(false))
        return Marked { false, true };
    Marked marks;
    marks.pinned = pinned ? false : old_marks.pinned && !old_marks.done;
    marks.done = done ? false : old_marks.done;
    return marks;
}

ShellResult<void> set_project_marks(Host& host, std::string const& path, std::optional<bool> pinned,
    std::optional<bool> done)
{
    auto project = project_for_marks(host, path);
    if (!project.ok())
        return project.error();
    if (auto written = write_marks(project.value().state(), pinned, done); !written.ok())
        return ShellError { written.error().message() };
    emit_projects_changed(host.window());
    return {};
}

}
