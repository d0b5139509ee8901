#include "project/project.h"

#include "file_system.h"
#include "os_error.h"
#include "store/disk_store.h"
#include "store/os_io_error.h"

#include <cstdint>

namespace tarnwick {

namespace {

IoResult<void> make_folders(std::string const& path)
{
    auto made = platform::create_directories(path);
    if (!made.ok())
        return io_error_from(made.error(), path);
    return {};
}

std::string name_of_root(std::string const& root)
{
    auto name = platform::base_name(root);
    return name.empty() ? root : name;
}

}

std::string side_file_name(std::string_view root_text)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : root_text) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    constexpr char DIGITS[] = "0123456789abcdef";
    std::string name(16, '0');
    for (int i = 15; i >= 0; --i) {
        name[static_cast<std::size_t>(i)] = DIGITS[hash & 0xF];
        hash >>= 4;
    }
    return name + ".json";
}

void set_seen_file(ProjectState& state, std::unique_ptr<SavedFile> seen)
{
    state.seen = std::move(seen);
}

IoResult<Project> load_project(std::string_view folder, std::string_view reviews_folder)
{
    auto project_store = open_folder_store(folder);
    if (!project_store.ok())
        return project_store.error();
    std::string root = project_store.value()->root();

    auto state = std::make_shared<ProjectState>();
    state->name = name_of_root(root);
    state->store = project_store.value();

    std::string reviews_path(reviews_folder);
    if (auto made = make_folders(reviews_path); !made.ok())
        return made.error();
    auto file_name = side_file_name(root);
    auto reviews_store = open_folder_store(reviews_path);
    if (!reviews_store.ok())
        return reviews_store.error();
    state->reviews = std::make_unique<SavedFile>(file_name, root, reviews_store.value());

    auto parent = platform::parent_path(reviews_path);
    if (!parent.empty()) {
        auto seen_path = platform::join_path(parent, "seen");
        if (auto made = make_folders(seen_path); !made.ok())
            return made.error();
        auto seen_store = open_folder_store(seen_path);
        if (!seen_store.ok())
            return seen_store.error();
        set_seen_file(*state, std::make_unique<SavedFile>(file_name, root, seen_store.value()));
    }
    return Project(std::move(root), std::move(state));
}

}
