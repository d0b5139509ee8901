#include "lib/project_lists.h"

#include "config/config_files.h"
#include "json/json.h"
#include "lib/host.h"
#include "lib/unreadable_file.h"
#include "services/project_scan.h"

#include "file_io.h"
#include "util/utf8.h"

#include <algorithm>
#include <mutex>

namespace tarnwick::shell {

namespace {

// Proof that the caller holds the project lists lock.
using ListsHeld = std::lock_guard<std::mutex>;

void save_locked(Host& host, std::vector<std::string> const& roots, ListsHeld const&)
{
    // A failure leaves the old file as it was; nobody is told.
    (void)config::write_file_atomic(host.config_folder() / "projects.json", path_list_text(roots));
}

std::vector<std::string> load_locked(Host& host, ListsHeld const& held)
{
    if (auto listed = read_path_list(host.config_folder(), "projects.json"))
        return std::move(*listed);
    keep_unreadable_file(host.config_folder(), "projects.json");
    auto seeded = read_path_list(host.config_folder(), "recent.json").value_or(std::vector<std::string> {});
    auto const reviews = host.reviews_folder().string();
    for (auto const& root : seeded) {
        auto project = load_project(root, reviews);
        if (project.ok())
            (void)mark_pages_seen(project.value().state());
    }
    save_locked(host, seeded, held);
    return seeded;
}

}

std::optional<std::vector<std::string>> read_path_list(std::filesystem::path const& config_folder,
    std::string_view file_name)
{
    auto text = platform::read_file((config_folder / std::string(file_name)).string());
    if (!text.ok() || utf8::lossy(text.value()) != text.value())
        return std::nullopt;
    auto parsed = json::parse(text.value());
    if (!parsed.ok() || !parsed.value().is_array())
        return std::nullopt;
    std::vector<std::string> roots;
    for (auto& item : parsed.value().as_array()) {
        if (!item.is_string())
            return std::nullopt;
        roots.push_back(std::move(item.as_string()));
    }
    return roots;
}

std::string path_list_text(std::vector<std::string> const& roots)
{
    json::Array items(roots.begin(), roots.end());
    return json::write(json::Value(std::move(items)), json::Style::Pretty);
}

std::vector<std::string> load_project_lists(Host& host)
{
    ListsHeld held(host.project_lists_lock());
    return load_locked(host, held);
}

void save_project_lists(Host& host, std::vector<std::string> const& roots)
{
    ListsHeld held(host.project_lists_lock());
    save_locked(host, roots, held);
}

bool move_project_to_front(Host& host, std::string const& root)
{
    ListsHeld held(host.project_lists_lock());
    auto roots = load_locked(host, held);
    bool const was_listed = std::find(roots.begin(), roots.end(), root) != roots.end();
    std::erase(roots, root);
    roots.insert(roots.begin(), root);
    if (roots.size() > project_list_limit)
        roots.resize(project_list_limit);
    save_locked(host, roots, held);
    return was_listed;
}

void forget_project(Host& host, std::string const& path)
{
    ListsHeld held(host.project_lists_lock());
    auto roots = load_locked(host, held);
    std::erase(roots, path);
    save_locked(host, roots, held);
}

}
