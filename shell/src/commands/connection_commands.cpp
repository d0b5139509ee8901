// mcp_status, agent_setups and agent_link: the agent's connection, as the
// Settings page shows and makes it.

#include "agents/agent_setup.h"
#include "agents/connect_agent.h"
#include "commands/command_call.h"
#include "json/decode.h"
#include "lib/host.h"
#include "lib/mcp_status.h"
#include "lib/own_executable.h"
#include "lib/runtime.h"

namespace tarnwick::shell {

CommandTask mcp_status(CommandCall call)
{
    co_return mcp_status_json(call.host->mcp_status());
}

CommandTask agent_setups(CommandCall call)
{
    auto executable = own_executable_path();
    if (!executable.ok())
        co_return refusal(std::move(executable.error()));
    auto pending = call.runtime->run_blocking([executable = executable.value()] {
        auto const folders = mcp::agent_folders();
        json::Array records;
        for (auto agent : mcp::all_agents)
            records.push_back(mcp::to_json(mcp::agent_status(folders, agent, executable)));
        return records;
    });
    auto setups = co_await std::move(pending);
    if (!setups.ok())
        co_return refusal(std::move(setups.error().message));
    co_return json_answer(json::Value(std::move(setups.value())));
}

CommandTask agent_link(CommandCall call)
{
    auto id = text_argument(call, "agent");
    if (!id.ok())
        co_return id.error();
    auto agent = mcp::agent_from_id(id.value());
    if (!agent) {
        auto const* value = call.arguments.find("agent");
        co_return invalid_argument(call, "agent",
            json::unknown_variant(id.value(), { "claudeCode", "claudeDesktop", "codex" }, value->end()));
    }
    auto executable = own_executable_path();
    if (!executable.ok())
        co_return refusal(std::move(executable.error()));
    auto pending = call.runtime->run_blocking([agent = *agent, executable = executable.value()] {
        return mcp::connect_agent(mcp::agent_folders(), agent, executable);
    });
    auto linked = co_await std::move(pending);
    if (!linked.ok())
        co_return refusal(std::move(linked.error().message));
    if (!linked.value().ok())
        co_return refusal(std::move(linked.value().error().message));
    co_return json_answer(mcp::to_json(linked.value().value()));
}

}
