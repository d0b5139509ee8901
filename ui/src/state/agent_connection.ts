// The agents' side: whether the endpoint listens and which agents are set up.

import { commands } from '../host/mod';
import type { AgentSetup, McpStatus } from '../host/types';
import { cell, set_if_changed } from './cell';
import type { Dialogs } from './dialogs';

export function create_agent_connection(dialogs: Dialogs) {
  const mcp = cell<McpStatus>({ listening: false });
  const agents = cell<AgentSetup[]>([]);

  async function load_agents(): Promise<void> {
    const answer = await commands.agent_setups();
    if (answer.ok)
      set_if_changed(agents, answer.value);
  }

  function load_mcp_status(): Promise<void> {
    return dialogs.act(commands.mcp_status(), (status) => mcp.set(status));
  }

  return { mcp, agents, load_agents, load_mcp_status };
}
