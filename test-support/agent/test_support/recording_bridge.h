#pragma once

// An AppBridge for tests of the agent tools: it behaves as the shell does
// where a tool depends on it (open_folder really opens a folder as the
// project, the project list and the settings are kept in memory) and
// records every call, reads included, in order. What the shell would read
// from its own files (the list of projects, the settings, the updater's
// answer) is scripted.

#include "bridge/app_bridge.h"
#include "error/core_error.h"
#include "project/project.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace tarnwick::mcp::testing {

class RecordingBridge final : public AppBridge {
public:
    // Projects it opens keep their side files under `config_folder`.
    explicit RecordingBridge(std::filesystem::path config_folder)
        : m_reviews((config_folder / "reviews").string())
    {
    }

    // Opens a folder as the project without recording a call (test set-up).
    Project open(std::filesystem::path const& folder)
    {
        auto project = load_project(folder.string(), m_reviews);
        if (!project.ok())
            throw std::runtime_error(project.error().text);
        std::lock_guard lock(m_mutex);
        become_current(project.value());
        return project.value();
    }

    // Refuses to open or create folders outside `folder` (for callers
    // such as a fuzzer that pass arbitrary paths).
    void confine_to(std::filesystem::path const& folder)
    {
        std::lock_guard lock(m_mutex);
        m_sandbox = folder.lexically_normal();
    }

    void close()
    {
        std::lock_guard lock(m_mutex);
        m_current.reset();
    }

    void set_project_list(std::vector<ProjectInfo> list)
    {
        std::lock_guard lock(m_mutex);
        m_list = std::move(list);
    }
    void set_marks_refusal(std::optional<std::string> refusal)
    {
        std::lock_guard lock(m_mutex);
        m_marks_refusal = std::move(refusal);
    }
    void set_settings(Settings settings)
    {
        std::lock_guard lock(m_mutex);
        m_settings = settings;
    }
    // When set, read_settings or apply_settings_change fail with the text.
    void set_settings_refusals(std::optional<std::string> read, std::optional<std::string> save)
    {
        std::lock_guard lock(m_mutex);
        m_read_refusal = std::move(read);
        m_save_refusal = std::move(save);
    }
    void set_update_answer(BridgeResult<json::Value> answer)
    {
        std::lock_guard lock(m_mutex);
        m_update_answer = std::move(answer);
    }

    // Every call so far as one compact JSON array: the operation's name,
    // then its arguments (none as null, a change or request as an object).
    std::vector<std::string> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // The calls that do something: every call but current_project,
    // project_summaries and read_settings.
    std::vector<std::string> effects() const
    {
        std::vector<std::string> kept;
        for (auto const& call : calls()) {
            bool const read = call.starts_with(R"(["current_project")") || call.starts_with(R"(["project_summaries")")
                || call.starts_with(R"(["read_settings")");
            if (!read)
                kept.push_back(call);
        }
        return kept;
    }
    void clear_calls()
    {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }
    Settings settings() const
    {
        std::lock_guard lock(m_mutex);
        return m_settings;
    }
    std::vector<ProjectInfo> project_list() const
    {
        std::lock_guard lock(m_mutex);
        return m_list;
    }

    std::optional<Project> current_project() override
    {
        std::lock_guard lock(m_mutex);
        record({ "current_project" });
        return m_current;
    }

    std::vector<ProjectInfo> project_summaries() override
    {
        std::lock_guard lock(m_mutex);
        record({ "project_summaries" });
        return m_list;
    }

    void notify_projects_changed() override
    {
        std::lock_guard lock(m_mutex);
        record({ "notify_projects_changed" });
    }

    BridgeResult<void> set_project_marks(std::string const& root, std::optional<bool> pinned, std::optional<bool> done) override
    {
        std::lock_guard lock(m_mutex);
        record({ "set_project_marks", json::Value(root), optional_value(pinned), optional_value(done) });
        if (m_marks_refusal)
            return BridgeError { *m_marks_refusal };
        if (pinned == true && done == true)
            return BridgeError { CoreError::pinned_and_done().message() };
        auto* info = listed(root);
        bool const open = m_current && project_summary(*m_current).root == root;
        if (!info && !open)
            return not_in_project_list(root);
        if (!info)
            info = &m_list.emplace_back(project_summary(*m_current));
        if (pinned)
            info->pinned = *pinned;
        if (done)
            info->done = *done;
        if (pinned == true)
            info->done = false;
        if (done == true)
            info->pinned = false;
        return {};
    }

    BridgeResult<Project> open_folder(std::string const& path, CreateFolder create) override
    {
        std::lock_guard lock(m_mutex);
        record({ "open_folder", json::Value(path), json::Value(create == CreateFolder::Yes) });
        if (!std::filesystem::path(path).is_absolute())
            return not_an_absolute_path(path);
        if (m_sandbox && !inside_sandbox(path))
            return BridgeError { path + " is outside the test folder" };
        if (create == CreateFolder::Yes) {
            std::error_code error;
            std::filesystem::create_directories(path, error);
            if (error)
                return cannot_create(path, error.message());
        }
        auto project = load_project(path, m_reviews);
        if (!project.ok())
            return BridgeError { project.error().text };
        become_current(project.value());
        return project.value();
    }

    void show_path(std::string const& path, std::optional<std::string> const& scene) override
    {
        std::lock_guard lock(m_mutex);
        record({ "show_path", json::Value(path), scene ? json::Value(*scene) : json::Value() });
    }

    void show_full_screen(std::string const& path) override
    {
        std::lock_guard lock(m_mutex);
        record({ "show_full_screen", json::Value(path) });
    }

    void notify_files_changed(std::vector<std::string> const& paths) override
    {
        std::lock_guard lock(m_mutex);
        json::Value list = json::Value::array();
        for (auto const& path : paths)
            list.push(json::Value(path));
        record({ "notify_files_changed", std::move(list) });
    }

    void notify_export_progress(std::string const& timeline_path, double fraction) override
    {
        std::lock_guard lock(m_mutex);
        record({ "notify_export_progress", json::Value(timeline_path), json::Value(fraction) });
    }

    BridgeResult<Settings> read_settings() override
    {
        std::lock_guard lock(m_mutex);
        record({ "read_settings" });
        if (m_read_refusal)
            return BridgeError { *m_read_refusal };
        return m_settings;
    }

    BridgeResult<Settings> apply_settings_change(SettingsChange const& change) override
    {
        std::lock_guard lock(m_mutex);
        json::Value named = json::Value::object();
        named.push("group_projects", optional_value(change.group_projects));
        named.push("show_archive", optional_value(change.show_archive));
        named.push("show_hidden_files", optional_value(change.show_hidden_files));
        record({ "apply_settings_change", std::move(named) });
        if (m_save_refusal)
            return BridgeError { *m_save_refusal };
        m_settings.group_projects = change.group_projects.value_or(m_settings.group_projects);
        m_settings.show_hidden_files = change.show_hidden_files.value_or(m_settings.show_hidden_files);
        m_settings.show_archive = change.show_archive.value_or(m_settings.show_archive);
        return m_settings;
    }

    BridgeResult<json::Value> request_update(UpdateRequest const& request) override
    {
        std::lock_guard lock(m_mutex);
        json::Value asked = json::Value::object();
        asked.push("branch", request.branch ? json::Value(*request.branch) : json::Value());
        asked.push("build", json::Value(request.build));
        asked.push("check_only", json::Value(request.check_only));
        asked.push("force", json::Value(request.force));
        asked.push("run_id", request.run_id ? json::Value(*request.run_id) : json::Value());
        json::Value source;
        if (request.source)
            source = json::Value(*request.source == UpdateSource::Release ? "release" : "ci");
        asked.push("source", std::move(source));
        record({ "request_update", std::move(asked) });
        return m_update_answer;
    }

private:
    static json::Value optional_value(std::optional<bool> value)
    {
        return value ? json::Value(*value) : json::Value();
    }

    void record(json::Array call) { m_calls.push_back(json::write(json::Value(std::move(call)))); }

    ProjectInfo* listed(std::string_view root)
    {
        for (auto& info : m_list) {
            if (info.root == root)
                return &info;
        }
        return nullptr;
    }

    bool inside_sandbox(std::string const& path) const
    {
        auto const normal = std::filesystem::path(path).lexically_normal();
        auto const [end, rest] = std::mismatch(m_sandbox->begin(), m_sandbox->end(), normal.begin(), normal.end());
        return end == m_sandbox->end();
    }

    // The shell lists every project it opens.
    void become_current(Project const& project)
    {
        m_current = project;
        auto summary = project_summary(project);
        if (!listed(summary.root))
            m_list.push_back(std::move(summary));
    }

    mutable std::mutex m_mutex;
    std::string m_reviews;
    std::optional<std::filesystem::path> m_sandbox;
    std::optional<Project> m_current;
    std::vector<ProjectInfo> m_list;
    std::optional<std::string> m_marks_refusal;
    Settings m_settings;
    std::optional<std::string> m_read_refusal;
    std::optional<std::string> m_save_refusal;
    BridgeResult<json::Value> m_update_answer { json::Value::object() };
    std::vector<std::string> m_calls;
};

}
