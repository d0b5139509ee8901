#pragma once

// Where each supported agent keeps its configuration file, whether the agent
// is installed, and how the application's `tarnwick-ossel` server entry
// stands in that file. Only reads; connecting writes (connect_agent.h).

#include "agents/raw_object.h"
#include "json/json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::mcp {

// The key of the application's entry in every agent's server table.
inline constexpr std::string_view server_name = "tarnwick-ossel";

enum class AgentApp {
    ClaudeCode,
    ClaudeDesktop,
    Codex,
};

inline constexpr AgentApp all_agents[] = { AgentApp::ClaudeCode, AgentApp::ClaudeDesktop, AgentApp::Codex };

// "claudeCode", "claudeDesktop", "codex".
[[nodiscard]] std::string_view agent_id(AgentApp agent);
[[nodiscard]] std::optional<AgentApp> agent_from_id(std::string_view id);
// "Claude Code", "Claude Desktop", "Codex": the opening of every message.
[[nodiscard]] std::string_view display_name(AgentApp agent);

enum class AgentLink {
    Missing,
    Linked,
    Elsewhere,
    Unreadable,
};

// "missing", "linked", "elsewhere", "unreadable".
[[nodiscard]] std::string_view link_name(AgentLink link);

struct AgentSetup {
    AgentApp agent { AgentApp::ClaudeCode };
    AgentLink link { AgentLink::Missing };
    bool installed { false };
    // The configuration file's path as text; empty without a home folder.
    std::string config;
    // Present exactly when `link` is Unreadable.
    std::optional<std::string> error;
    friend bool operator==(AgentSetup const&, AgentSetup const&) = default;
};

// {"agent", "link", "installed", "config"[, "error"]} in this order.
[[nodiscard]] json::Value to_json(AgentSetup const& setup);

// The base folders the lookups start from; each may be missing.
struct AgentFolders {
    // The user's home folder.
    std::optional<std::filesystem::path> profile;
    // Per-user application settings ($XDG_CONFIG_HOME or ~/.config here).
    std::optional<std::filesystem::path> roaming_app_data;
    // Where packaged applications keep their data; there is none on Linux,
    // so `agent_folders` leaves it empty.
    std::optional<std::filesystem::path> local_app_data;
    // CLAUDE_CONFIG_DIR and CODEX_HOME when set and not empty, unchanged.
    std::optional<std::filesystem::path> claude_config_dir;
    std::optional<std::filesystem::path> codex_home;
};

// Never fails: what the system cannot give is left empty.
[[nodiscard]] AgentFolders agent_folders();

struct ConfigLocation {
    std::filesystem::path path;
    bool installed { false };
};

// The agent's configuration file, or std::nullopt when the base folder it
// needs is missing (callers then say the computer has no home folder).
[[nodiscard]] std::optional<ConfigLocation> agent_config_path(AgentFolders const& folders, AgentApp agent);

// Claude Desktop's candidate folders inside packaged-application folders of
// `local_app_data` ("Packages/<claude_…|anthropic…>/LocalCache/Roaming/Claude"
// that exist as folders), in listing order. Unlistable means none.
[[nodiscard]] std::vector<std::filesystem::path> store_package_folders(std::filesystem::path const& local_app_data);

// The file's text; std::nullopt when it does not exist; an error "it can't
// be read (<system message>)" for any other failure, invalid UTF-8 included.
[[nodiscard]] Expected<std::optional<std::string>, Reason> read_agent_config(std::filesystem::path const& path);

// How the `tarnwick-ossel` entry of a server table stands; std::nullopt
// when there is none. Linked means `command` equals `executable` (same byte
// length, ASCII letters compared without case) and `args` is exactly
// ["mcp"]; anything else is Elsewhere.
[[nodiscard]] std::optional<AgentLink> entry_link(RawObject const& servers, std::string_view executable);

// A JSON agent configuration's whole object (read_raw_object) and its
// mcpServers member; "its mcpServers isn't an object" when that member is
// something else.
struct McpServersFile {
    RawObject top;
    MemberObject servers;
};
[[nodiscard]] Expected<McpServersFile, Reason> read_mcp_servers_file(std::optional<std::string> const& text);

// The comparison `entry_link` uses, shared with the TOML reader.
[[nodiscard]] AgentLink command_link(std::optional<std::string_view> command,
    std::optional<std::vector<std::optional<std::string>>> const& args, std::string_view executable);

// Never fails: every failure becomes Unreadable with its message.
[[nodiscard]] AgentSetup agent_status(AgentFolders const& folders, AgentApp agent, std::string_view executable);

}
