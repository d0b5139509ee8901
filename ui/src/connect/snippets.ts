// The ready-made entries for setting an agent up by hand, from the MCP
// status, and the texts of each agent's row.

import type { Agent, AgentSetup, McpStatus } from '../host/types';

declare const __TARNWICK_INSTALLED_EXECUTABLE__: string;

/** Where `cmake --install` puts the program: the entry to use before the status names the running one. */
export const INSTALLED_EXECUTABLE = __TARNWICK_INSTALLED_EXECUTABLE__;

export const DEFAULT_URL = 'http://127.0.0.1:47130/mcp';

export interface Snippet {
  title: string;
  hint: string;
  text: string;
  /** The text with its secret masked, for the snippets that hold one. */
  masked?: string;
}

export function snippet_values(mcp: McpStatus | undefined): { executable: string; url: string; token: string } {
  return {
    executable: mcp?.executable ?? INSTALLED_EXECUTABLE,
    url: mcp?.url ?? DEFAULT_URL,
    token: mcp?.token ?? '',
  };
}

// A bearer token is a password: shown only when asked for. The mask does not
// tell its length.
export const TOKEN_MASK = '••••••••••••';

export function masked(token: string): string {
  return token === '' ? '' : TOKEN_MASK;
}

export function snippets(mcp: McpStatus | undefined): Snippet[] {
  const { executable, url, token } = snippet_values(mcp);
  const command = JSON.stringify(executable);
  const header = 'Header: Authorization: Bearer ';
  const other = `URL:\n    ${url}\n${header}`;
  return [
    { title: 'Claude Code', hint: 'Run this once in a terminal.',
      text: `claude mcp add --scope user tarnwick-ossel -- "${executable}" mcp` },
    { title: 'Claude Desktop',
      hint: 'Settings → Developer → Edit Config, add this to claude_desktop_config.json, then restart Claude Desktop.',
      text: ['{', '  "mcpServers": {', '    "tarnwick-ossel": {', `      "command": ${command},`, '      "args": ["mcp"]', '    }',
        '  }', '}'].join('\n') },
    { title: 'Codex', hint: 'Add this to ~/.codex/config.toml.',
      text: ['[mcp_servers.tarnwick-ossel]', `command = ${command}`, 'args = ["mcp"]'].join('\n') },
    { title: 'Other agents',
      hint: 'Any agent that speaks MCP over HTTP. The address can change if the port is taken, so prefer the command above where the agent allows one.',
      text: other + token, masked: other + masked(token) },
  ];
}

export const AGENT_ROWS: { id: Agent; name: string; after: string }[] = [
  { id: 'claudeCode', name: 'Claude Code', after: 'Start a new Claude Code session to use it.' },
  { id: 'claudeDesktop', name: 'Claude Desktop', after: 'Quit and reopen Claude Desktop to use it.' },
  { id: 'codex', name: 'Codex', after: 'Start Codex again to use it.' },
];

export type RowAction = 'add' | 'repoint' | 'added' | 'none';

export function agent_state(setup: AgentSetup | undefined, after: string, just_set_up: boolean): { text: string; action: RowAction } {
  if (!setup)
    return { text: 'Checking…', action: 'none' };
  switch (setup.link) {
  case 'missing':
    return setup.installed
      ? { text: 'Adds Tarnwick Ossel to its settings.', action: 'add' }
      : { text: 'Not found on this computer. Adding still works for when you install it.', action: 'add' };
  case 'linked':
    return { text: just_set_up ? after : "Set up: it opens this app's tools.", action: 'added' };
  case 'elsewhere':
    return { text: 'Its Tarnwick Ossel entry opens something else, such as an older copy or the old address.', action: 'repoint' };
  case 'unreadable':
    return { text: `Its settings were left alone: ${setup.error ?? ''}`, action: 'none' };
  }
}

export function status_line(mcp: McpStatus): string {
  if (mcp.listening)
    return 'The app is ready for agents. They work on whichever project is open here.';
  if (mcp.error !== undefined)
    return `The agent connection could not start: ${mcp.error}`;
  return 'Starting…';
}
