#include "lib/project_watcher.h"

#include "json/json.h"
#include "lib/change_channel.h"
#include "lib/events.h"

#include "directory_watcher.h"
#include "util/utf8.h"

#include <algorithm>
#include <thread>

namespace tarnwick::shell {

namespace {

std::vector<std::string_view> path_parts(std::string_view path)
{
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        auto slash = path.find('/');
        auto part = path.substr(0, slash);
        if (!part.empty())
            parts.push_back(part);
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

void forward_file_changes(std::shared_ptr<ChangeChannel> const& channel, std::shared_ptr<WindowLayer> const& window,
    std::string const& root)
{
    bool missing = false;
    while (auto first = channel->receive()) {
        std::vector<std::string> changed = std::move(first->paths);
        bool incomplete = first->incomplete;
        auto root_missing = first->root_missing;
        while (auto next = channel->receive_for(quiet_period)) {
            changed.insert(changed.end(), std::make_move_iterator(next->paths.begin()),
                std::make_move_iterator(next->paths.end()));
            incomplete = incomplete || next->incomplete;
            if (next->root_missing)
                root_missing = next->root_missing;
        }
        if (channel->closed())
            return;
        auto paths = batch_paths(root, changed, incomplete);
        bool const folder_news = root_missing && *root_missing != missing;
        if (folder_news)
            missing = *root_missing;
        channel->emit_while_open([&] {
            // The window learns the folder is back before it reloads.
            if (folder_news)
                emit_project_folder(*window, root, missing);
            emit_fs_changed(*window, paths);
        });
    }
}

}

std::optional<std::string> relative_change_path(std::string_view root, std::string_view changed)
{
    auto const root_parts = path_parts(root);
    auto const changed_parts = path_parts(changed);
    if (changed_parts.size() < root_parts.size() || !std::equal(root_parts.begin(), root_parts.end(), changed_parts.begin()))
        return std::nullopt;
    std::string relative;
    for (auto part = changed_parts.begin() + static_cast<std::ptrdiff_t>(root_parts.size()); part != changed_parts.end(); ++part) {
        if (!relative.empty())
            relative += '/';
        relative += utf8::lossy(*part);
    }
    return relative;
}

std::vector<std::string> batch_paths(std::string_view root, std::vector<std::string> const& changed, bool incomplete)
{
    if (incomplete)
        return {};
    std::vector<std::string> paths;
    paths.reserve(changed.size());
    for (auto const& path : changed) {
        if (auto relative = relative_change_path(root, path))
            paths.push_back(std::move(*relative));
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    if (paths.size() > largest_path_list)
        return {};
    return paths;
}

std::unique_ptr<ProjectWatcher> ProjectWatcher::start(std::string const& root, std::shared_ptr<WindowLayer> window)
{
    auto channel = std::make_shared<ChangeChannel>();
    auto watcher = platform::DirectoryWatcher::start(root, [channel](platform::TreeChange change) {
        std::optional<bool> root_missing;
        if (change.root != platform::RootChange::None)
            root_missing = change.root == platform::RootChange::Gone;
        channel->send({ std::move(change.paths), change.incomplete, root_missing });
    });
    if (!watcher.ok())
        return nullptr;
    std::thread([channel, window = std::move(window), root] { forward_file_changes(channel, window, root); }).detach();
    return std::unique_ptr<ProjectWatcher>(new ProjectWatcher(std::move(watcher.value()), std::move(channel)));
}

ProjectWatcher::ProjectWatcher(std::unique_ptr<platform::DirectoryWatcher> watcher, std::shared_ptr<ChangeChannel> channel)
    : m_watcher(std::move(watcher))
    , m_channel(std::move(channel))
{
}

ProjectWatcher::~ProjectWatcher()
{
    m_watcher.reset();
    m_channel->close();
}

}
