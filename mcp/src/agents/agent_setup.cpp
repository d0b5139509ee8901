#include "agents/agent_setup.h"

#include "agents/codex_toml.h"
#include "project/unicode_lower.h"
#include "util/ascii.h"
#include "util/utf8.h"

#include "file_io.h"
#include "file_system.h"
#include "folders.h"
#include "os_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace tarnwick::mcp {

std::string_view agent_id(AgentApp agent)
{
    switch (agent) {
    case AgentApp::ClaudeCode:
        return "claudeCode";
    case AgentApp::ClaudeDesktop:
        return "claudeDesktop";
    case AgentApp::Codex:
        return "codex";
    }
    return {};
}

std::optional<AgentApp> agent_from_id(std::string_view id)
{
    for (auto agent : all_agents) {
        if (agent_id(agent) == id)
            return agent;
    }
    return std::nullopt;
}

std::string_view display_name(AgentApp agent)
{
    switch (agent) {
    case AgentApp::ClaudeCode:
        return "Claude Code";
    case AgentApp::ClaudeDesktop:
        return "Claude Desktop";
    case AgentApp::Codex:
        return "Codex";
    }
    return {};
}

std::string_view link_name(AgentLink link)
{
    switch (link) {
    case AgentLink::Missing:
        return "missing";
    case AgentLink::Linked:
        return "linked";
    case AgentLink::Elsewhere:
        return "elsewhere";
    case AgentLink::Unreadable:
        return "unreadable";
    }
    return {};
}

json::Value to_json(AgentSetup const& setup)
{
    auto value = json::Value::object();
    value.push("agent", std::string(agent_id(setup.agent)));
    value.push("link", std::string(link_name(setup.link)));
    value.push("installed", setup.installed);
    value.push("config", setup.config);
    if (setup.error)
        value.push("error", *setup.error);
    return value;
}

namespace {

std::optional<std::filesystem::path> folder_or_none(std::string text)
{
    if (text.empty())
        return std::nullopt;
    return std::filesystem::path(std::move(text));
}

std::optional<std::filesystem::path> environment_folder(char const* name)
{
    char const* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::filesystem::path(value);
}

bool is_existing_folder(std::filesystem::path const& path)
{
    auto info = platform::followed_metadata(path.string());
    return info.ok() && info.value().type == platform::FileType::Folder;
}

bool is_existing_file(std::filesystem::path const& path)
{
    auto info = platform::followed_metadata(path.string());
    return info.ok() && info.value().type == platform::FileType::File;
}

std::optional<ConfigLocation> claude_desktop_location(AgentFolders const& folders)
{
    std::vector<std::filesystem::path> candidates;
    if (folders.local_app_data)
        candidates = store_package_folders(*folders.local_app_data);
    std::sort(candidates.begin(), candidates.end());
    for (auto const& candidate : candidates) {
        auto file = candidate / "claude_desktop_config.json";
        if (is_existing_file(file))
            return ConfigLocation { file, true };
    }
    if (!folders.roaming_app_data)
        return std::nullopt;
    auto chosen = *folders.roaming_app_data / "Claude";
    return ConfigLocation { chosen / "claude_desktop_config.json", is_existing_folder(chosen) || !candidates.empty() };
}

}

AgentFolders agent_folders()
{
    AgentFolders folders;
    folders.profile = folder_or_none(platform::home_folder());
    folders.roaming_app_data = folder_or_none(platform::config_home());
    folders.claude_config_dir = environment_folder("CLAUDE_CONFIG_DIR");
    folders.codex_home = environment_folder("CODEX_HOME");
    return folders;
}

std::optional<ConfigLocation> agent_config_path(AgentFolders const& folders, AgentApp agent)
{
    switch (agent) {
    case AgentApp::ClaudeCode:
        if (folders.claude_config_dir)
            return ConfigLocation { *folders.claude_config_dir / ".claude.json", is_existing_folder(*folders.claude_config_dir) };
        if (folders.profile) {
            auto file = *folders.profile / ".claude.json";
            return ConfigLocation { file, is_existing_file(file) || is_existing_folder(*folders.profile / ".claude") };
        }
        return std::nullopt;
    case AgentApp::ClaudeDesktop:
        return claude_desktop_location(folders);
    case AgentApp::Codex: {
        std::filesystem::path folder;
        if (folders.codex_home)
            folder = *folders.codex_home;
        else if (folders.profile)
            folder = *folders.profile / ".codex";
        else
            return std::nullopt;
        return ConfigLocation { folder / "config.toml", is_existing_folder(folder) };
    }
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> store_package_folders(std::filesystem::path const& local_app_data)
{
    std::vector<std::filesystem::path> candidates;
    auto packages = local_app_data / "Packages";
    auto entries = platform::list_directory(packages.string());
    if (!entries.ok())
        return candidates;
    for (auto const& entry : entries.value()) {
        auto name = unicode_lower(entry.name);
        if (!name.starts_with("claude_") && !name.starts_with("anthropic"))
            continue;
        auto candidate = packages / entry.name / "LocalCache" / "Roaming" / "Claude";
        if (is_existing_folder(candidate))
            candidates.push_back(std::move(candidate));
    }
    return candidates;
}

Expected<std::optional<std::string>, Reason> read_agent_config(std::filesystem::path const& path)
{
    auto text = platform::read_file(path.string());
    if (!text.ok()) {
        if (text.error().code == ENOENT)
            return std::optional<std::string> {};
        return Reason { "it can't be read (" + platform::os_error_text(text.error().code) + ")" };
    }
    if (!utf8::is_valid(text.value()))
        return Reason { "it can't be read (stream did not contain valid UTF-8)" };
    return std::optional<std::string> { std::move(text.value()) };
}

AgentLink command_link(std::optional<std::string_view> command, std::optional<std::vector<std::optional<std::string>>> const& args,
    std::string_view executable)
{
    if (!command || !args)
        return AgentLink::Elsewhere;
    if (!equals_ignoring_ascii_case(*command, executable))
        return AgentLink::Elsewhere;
    if (args->size() != 1 || (*args)[0] != std::optional<std::string>("mcp"))
        return AgentLink::Elsewhere;
    return AgentLink::Linked;
}

std::optional<AgentLink> entry_link(RawObject const& servers, std::string_view executable)
{
    auto const* raw = servers.find(server_name);
    if (!raw)
        return std::nullopt;
    auto entry = json::parse(*raw);
    if (!entry.ok() || !entry.value().is_object())
        return AgentLink::Elsewhere;
    std::optional<std::string_view> command;
    if (auto const* found = entry.value().find("command"); found && found->is_string())
        command = found->as_string();
    std::optional<std::vector<std::optional<std::string>>> args;
    if (auto const* found = entry.value().find("args"); found && found->is_array()) {
        args.emplace();
        for (auto const& item : found->as_array())
            args->push_back(item.is_string() ? std::optional<std::string>(item.as_string()) : std::nullopt);
    }
    return command_link(command, args, executable);
}

Expected<McpServersFile, Reason> read_mcp_servers_file(std::optional<std::string> const& text)
{
    auto top = read_raw_object(text ? std::optional<std::string_view>(*text) : std::nullopt);
    if (!top.ok())
        return top.error();
    auto servers = read_member_object(top.value().find("mcpServers"));
    if (servers.kind == MemberObject::Kind::NotObject)
        return Reason { "its mcpServers isn't an object" };
    return McpServersFile { std::move(top.value()), std::move(servers) };
}

namespace {

Expected<AgentLink, Reason> json_link(AgentApp agent, std::optional<std::string> const& text, std::string_view executable)
{
    auto file = read_mcp_servers_file(text);
    if (!file.ok())
        return file.error();
    auto const& top = file.value().top;
    auto top_link = entry_link(file.value().servers.object, executable);

    bool any_project_link = false;
    bool any_project_elsewhere = false;
    if (agent == AgentApp::ClaudeCode) {
        auto projects = read_member_object(top.find("projects"));
        for (auto const& project : projects.object.members()) {
            // Large files hold many projects: parse only those that can
            // hold the entry at all.
            if (project.raw.find(server_name) == std::string::npos)
                continue;
            auto section = read_member_object(&project.raw);
            if (section.kind != MemberObject::Kind::Object)
                continue;
            auto project_servers = read_member_object(section.object.find("mcpServers"));
            if (project_servers.kind != MemberObject::Kind::Object)
                continue;
            auto link = entry_link(project_servers.object, executable);
            if (!link)
                continue;
            any_project_link = true;
            any_project_elsewhere = any_project_elsewhere || *link == AgentLink::Elsewhere;
        }
    }
    if (any_project_elsewhere)
        return AgentLink::Elsewhere;
    if (top_link)
        return *top_link;
    if (any_project_link)
        return AgentLink::Elsewhere;
    return AgentLink::Missing;
}

}

AgentSetup agent_status(AgentFolders const& folders, AgentApp agent, std::string_view executable)
{
    AgentSetup setup;
    setup.agent = agent;
    auto location = agent_config_path(folders, agent);
    if (!location) {
        setup.link = AgentLink::Unreadable;
        setup.error = "this computer has no home folder";
        return setup;
    }
    setup.installed = location->installed;
    setup.config = utf8::lossy(location->path.string());

    auto unreadable = [&setup](std::string message) {
        setup.link = AgentLink::Unreadable;
        setup.error = std::move(message);
        return setup;
    };
    auto text = read_agent_config(location->path);
    if (!text.ok())
        return unreadable(text.error().message);
    auto link = agent == AgentApp::Codex ? codex_link(text.value().value_or(std::string()), executable)
                                         : json_link(agent, text.value(), executable);
    if (!link.ok())
        return unreadable(link.error().message);
    setup.link = link.value();
    return setup;
}

}
