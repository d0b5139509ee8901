// fs_reveal and fs_import: the open project's items shown in the file
// manager, and files and folders from elsewhere copied into it. Their file
// work runs on the command's own worker.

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

// Makes the copy under a name nobody else holds: the target is created
// exclusively, and a name another writer took since it was chosen moves
// the copy on to the next free one. Answers the copy's project path.
ShellResult<std::string> import_one(Project const& project, std::string const& folder, std::string const& source)
{
    auto const& store = *project.state().store;
    auto const name = source_name(source);
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        auto free_path = free_path_in_folder(store, folder, name);
        if (!free_path.ok())
            return ShellError { free_path.error().message() };
        auto source_info = platform::followed_metadata(source);
        if (!source_info.ok())
            return ShellError { platform::os_error_text(source_info.error().code) };
        auto target = resolve_in_root(project.root(), free_path.value(), FollowLink::Yes);
        if (!target.ok())
            return ShellError { target.error().message() };

        if (source_info.value().type == platform::FileType::Folder) {
            auto made = platform::create_directory(target.value());
            if (!made.ok() && made.error().code == EEXIST)
                continue;
            if (!made.ok())
                return ShellError { platform::os_error_text(made.error().code) };
            auto copied = copy_folder_recursive(source, target.value());
            if (!copied.ok())
                return ShellError { copied.error().message() };
            return std::move(free_path.value());
        }
        auto copied = platform::copy_file(source, target.value(), platform::CreateMode::Exclusive);
        if (!copied.ok() && copied.error().code == EEXIST)
            continue;
        if (!copied.ok()) {
            // Only our own, exclusively created file is removed.
            (void)platform::remove_file(target.value());
            return ShellError { platform::os_error_text(copied.error().code) };
        }
        return std::move(free_path.value());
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
