/*
 * Builds the new text of an agent's settings with the application's server entry in it, and saves
 * it. connect_agent finds and reads the file, has the text built by codex_config_text for Codex or
 * json_config_text for the two Claude agents, writes it, and reads the status back. A step that
 * fails before the write returns at once, so nothing is saved until the whole text is ready. In
 * the JSON files, values stay raw text and just the levels leading to the entry are rendered
 * again.
 */
#include "agents/connect_agent.h"

#include "agents/codex_toml.h"
#include "config/config_files.h"
#include "json/json.h"

#include "file_system.h"
#include "private_files.h"

#include <algorithm>

namespace tarnwick::mcp {

namespace {

constexpr std::string_view dropped_entry_keys[] = { "type", "url", "headers", "headersHelper", "oauth", "transport" };

// A missing, unparsable or non-object entry gives an empty object, so server_entry can build on
// the result without further checks.
json::Value base_entry(RawObject const* servers)
{
    if (!servers)
        return json::Value::object();
    auto const* raw = servers->find(server_name);
    if (!raw)
        return json::Value::object();
    auto parsed = json::parse_canonical(*raw);
    if (!parsed.ok() || !parsed.value().is_object())
        return json::Value::object();
    return std::move(parsed.value());
}

// json::write lays the entry out as if it stood at column zero, so each line after the first needs
// the indent of its nesting: 4 spaces at depth 1, 8 at depth 3. Line breaks inside JSON strings
// are escaped, so the loop meets just those of the layout.
std::string indent_lines(std::string const& text, int depth)
{
    std::string const indent(static_cast<std::size_t>(depth + 1) * 2, ' ');
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '\n')
            out += indent;
    }
    return out;
}

// Where a write must land so that a linked configuration file is replaced
// at its target and the link stays a link.
std::filesystem::path write_target(std::filesystem::path const& path)
{
    if (auto final = platform::final_path(path.string()); final.ok())
        return final.value();
    // A dangling chain: follow it by hand to where the file will be made.
    std::filesystem::path current = path;
    // The limit ends a loop of links. A path that isn't a link stops in the first round and is
    // returned unchanged.
    for (int step = 0; step < 16; ++step) {
        auto target = platform::read_link_target(current.string());
        if (!target.ok())
            break;
        std::filesystem::path next(target.value());
        // A relative target counts from the folder of the link, not from the working directory.
        if (next.is_relative() && current.has_parent_path())
            next = current.parent_path() / next;
        current = next;
    }
    return current;
}

}

RawObject server_entry(RawObject const* servers, int depth, std::string_view executable, EntryType type)
{
    RawObject table = servers ? *servers : RawObject {};
    auto entry = base_entry(servers);
    auto& members = entry.as_object();
    // `type` goes here and comes back below for EntryType::Stdio, so an entry of the other type
    // ends up without one.
    std::erase_if(members, [](json::Member const& member) {
        return std::find(std::begin(dropped_entry_keys), std::end(dropped_entry_keys), member.key) != std::end(dropped_entry_keys);
    });
    if (type == EntryType::Stdio)
        entry.set("type", "stdio");
    entry.set("command", std::string(executable));
    auto args = json::Value::array();
    args.push("mcp");
    entry.set("args", std::move(args));
    table.set(server_name, indent_lines(json::write(entry.canonical(), json::Style::Pretty), depth));
    return table;
}

Expected<std::string, Reason> json_config_text(AgentApp agent, std::optional<std::string> const& text, std::string_view executable)
{
    auto type = agent == AgentApp::ClaudeCode ? EntryType::Stdio : EntryType::Omitted;
    auto file = read_mcp_servers_file(text);
    if (!file.ok())
        return file.error();
    auto& top = file.value().top;
    auto const& servers = file.value().servers;
    auto const* existing = servers.kind == MemberObject::Kind::Object ? &servers.object : nullptr;
    top.set("mcpServers", render_raw_object(server_entry(existing, 1, executable, type), 1));

    if (agent == AgentApp::ClaudeCode) {
        auto projects = read_member_object(top.find("projects"));
        bool rewritten = false;
        // Only projects that already name the entry get it updated; none
        // gains an entry it did not have.
        auto const original = projects.object;
        for (auto const& project : original.members()) {
            // This text search spares parsing projects that don't mention the name; a hit in some
            // other field is sorted out by the key lookup below.
            if (project.raw.find(server_name) == std::string::npos)
                continue;
            auto section = read_member_object(&project.raw);
            if (section.kind != MemberObject::Kind::Object)
                continue;
            auto project_servers = read_member_object(section.object.find("mcpServers"));
            if (project_servers.kind != MemberObject::Kind::Object || !project_servers.object.find(server_name))
                continue;
            // The numbers are nesting levels: the top is 0, `projects` 1, a project 2 and its
            // mcpServers 3, whose members sit at 8 spaces.
            section.object.set("mcpServers", render_raw_object(server_entry(&project_servers.object, 3, executable, type), 3));
            projects.object.set(project.key, render_raw_object(section.object, 2));
            rewritten = true;
        }
        // Without a change, `projects` keeps its original text, layout included. That also holds
        // when it isn't an object, since its member list is then empty.
        if (rewritten)
            top.set("projects", render_raw_object(projects.object, 1));
    }
    return render_raw_object(top, 0) + "\n";
}

Expected<AgentSetup, ConnectError> connect_agent(AgentFolders const& folders, AgentApp agent, std::string_view executable)
{
    std::string name(display_name(agent));
    auto location = agent_config_path(folders, agent);
    if (!location)
        return ConnectError { name + "'s settings can't be found: this computer has no home folder" };
    auto const& path = location->path;
    auto left_alone = [&](Reason const& reason) {
        return ConnectError { name + "'s settings at " + path.string() + " were left alone: " + reason.message };
    };

    auto text = read_agent_config(path);
    if (!text.ok())
        return left_alone(text.error());
    auto new_text = agent == AgentApp::Codex ? codex_config_text(text.value().value_or(std::string()), executable)
                                             : json_config_text(agent, text.value(), executable);
    if (!new_text.ok())
        return left_alone(new_text.error());

    if (auto written = config::write_file_atomic(write_target(path), new_text.value()); !written.ok())
        return ConnectError { name + "'s settings couldn't be saved at " + path.string() + ": " + written.error().message };
    return agent_status(folders, agent, executable);
}

}
