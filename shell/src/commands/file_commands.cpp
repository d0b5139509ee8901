// fs_reveal and fs_import: the open project's items shown in the file
// manager, and files and folders from elsewhere copied into it. Their file
// work runs on the command's own worker.

#include "batch/new_media_file.h"
#include "commands/command_call.h"
#include "json/json.h"
#include "lib/host.h"
#include "paths/paths.h"
#include "store/folder_copy.h"
#include "store/link_guard.h"
#include "store/store_names.h"

#include "file_io.h"
#include "file_system.h"
#include "os_error.h"
#include "util/utf8.h"

#include <cerrno>

namespace tarnwick::shell {

namespace {

// Names taken by other writers one after another before a copy lands.
constexpr int name_attempts = 64;

std::string source_name(std::string const& source)
{
    return utf8::lossy(platform::base_name(source));
}

// The copy being made whole under a hidden name, removed unless it took
// its place.
class StagedCopy {
public:
    StagedCopy() = default;
    StagedCopy(StagedCopy const&) = delete;
    StagedCopy& operator=(StagedCopy const&) = delete;
    ~StagedCopy()
    {
        if (!m_path.empty())
            (void)platform::remove_tree(m_path);
    }

    bool made() const { return !m_path.empty(); }
    std::string const& path() const { return m_path; }
    void hold(std::string path) { m_path = std::move(path); }
    void placed() { m_path.clear(); }

private:
    std::string m_path;
};

ShellResult<void> copy_source(std::string const& source, platform::FileType type, std::string const& target)
{
    if (type == platform::FileType::Folder) {
        if (auto made = platform::create_directory(target); !made.ok())
            return ShellError { platform::os_error_text(made.error().code) };
        if (auto copied = copy_folder_recursive(source, target); !copied.ok())
            return ShellError { copied.error().message() };
        return {};
    }
    if (auto copied = platform::copy_file(source, target, platform::CreateMode::Exclusive); !copied.ok())
        return ShellError { platform::os_error_text(copied.error().code) };
    return {};
}

// Makes the copy whole under a hidden name of its own, then moves it to a
// name nobody else holds: the move refuses a name that is taken, and a
// name another writer took since it was chosen moves the copy on to the
// next free one. A crash part way leaves no half copy under a visible
// name, only the hidden one, which the next open removes. Answers the
// copy's project path.
ShellResult<std::string> import_one(Project const& project, std::string const& folder, std::string const& source)
{
    auto const& store = *project.state().store;
    auto const name = source_name(source);
    StagedCopy staged;
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        auto free_path = free_path_in_folder(store, folder, name);
        if (!free_path.ok())
            return ShellError { free_path.error().message() };
        auto target = resolve_in_root(project.root(), free_path.value(), FollowLink::Yes);
        if (!target.ok())
            return ShellError { target.error().message() };

        if (!staged.made()) {
            auto source_info = platform::followed_metadata(source);
            if (!source_info.ok())
                return ShellError { platform::os_error_text(source_info.error().code) };
            auto staging = platform::join_path(platform::parent_path(target.value()), import_staging_name());
            auto copied = copy_source(source, source_info.value().type, staging);
            // A failed copy leaves what it made at our own hidden name only.
            staged.hold(std::move(staging));
            if (!copied.ok())
                return copied.error();
        }
        auto moved = platform::rename_no_replace(staged.path(), target.value());
        if (moved.ok()) {
            staged.placed();
            return std::move(free_path.value());
        }
        if (moved.error().code != EEXIST)
            return ShellError { platform::os_error_text(moved.error().code) };
    }
    return ShellError { "no free name for \"" + name + "\" in the folder; other copies kept taking them" };
}

}

CommandTask fs_reveal(CommandCall call)
{
    auto path = text_in_open_project(call, "path");
    if (!path.ok())
        co_return path.error();
    auto normalized = normalize_rel_path(path.value().text);
    if (!normalized.ok())
        co_return refusal(normalized.error().message());
    auto shown = call.window->reveal_path(absolute_path(path.value().project.root(), normalized.value()));
    if (!shown.empty())
        co_return refusal(std::move(shown));
    co_return null_answer();
}

CommandTask fs_import(CommandCall call)
{
    auto sources = text_list_argument(call, "sources");
    if (!sources.ok())
        co_return sources.error();
    auto folder = text_argument(call, "folder");
    if (!folder.ok())
        co_return folder.error();
    auto project = open_project(call);
    if (!project.ok())
        co_return project.error();
    auto normalized = normalize_rel_path(folder.value());
    if (!normalized.ok())
        co_return refusal(normalized.error().message());

    json::Array copies;
    for (auto const& source : sources.value()) {
        auto copied = import_one(project.value(), normalized.value(), source);
        if (!copied.ok())
            co_return refusal(std::move(copied.error()));
        copies.emplace_back(std::move(copied.value()));
    }
    co_return json_answer(json::Value(std::move(copies)));
}

}
