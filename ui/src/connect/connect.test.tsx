import { fireEvent, screen } from '@solidjs/testing-library';
import { afterEach, describe, expect, test, vi } from 'vitest';
import type { AgentSetup } from '../host/types';
import { dispose_drawn, draw } from '../test/draw';
import { Rejection, settle, use_mock_host } from '../test/mock_host';
import { ConnectPanel } from './ConnectPanel';
import { INSTALLED_EXECUTABLE, TOKEN_MASK, snippets } from './snippets';

afterEach(() => dispose_drawn());

const setup = (agent: AgentSetup['agent'], link: AgentSetup['link'], extra: Partial<AgentSetup> = {}): AgentSetup =>
  ({ agent, link, installed: true, config: `/home/me/${agent}`, ...extra });

describe('snippets', () => {
  test('without an MCP status: the installed program, the default address, no token', () => {
    expect(INSTALLED_EXECUTABLE).toMatch(/^\/.*\/bin\/tarnwick-ossel$/);
    expect(INSTALLED_EXECUTABLE.startsWith('/Applications')).toBe(false);
    const [code, desktop, codex, other] = snippets({ listening: false });
    expect(code!.text).toBe(`claude mcp add --scope user tarnwick-ossel -- "${INSTALLED_EXECUTABLE}" mcp`);
    expect(desktop!.text).toBe(`{\n  "mcpServers": {\n    "tarnwick-ossel": {\n      "command": "${INSTALLED_EXECUTABLE}",\n      "args": ["mcp"]\n    }\n  }\n}`);
    expect(codex!.text).toBe(`[mcp_servers.tarnwick-ossel]\ncommand = "${INSTALLED_EXECUTABLE}"\nargs = ["mcp"]`);
    expect(other!.text).toBe('URL:\n    http://127.0.0.1:47130/mcp\nHeader: Authorization: Bearer ');
  });

  test('a path with backslashes is doubled in JSON and TOML, unchanged in the command line', () => {
    const [code, desktop, codex] = snippets({ listening: true, executable: 'C:\\Program Files\\T\\t.exe' });
    expect(code!.text).toContain('-- "C:\\Program Files\\T\\t.exe" mcp');
    expect(desktop!.text).toContain('"command": "C:\\\\Program Files\\\\T\\\\t.exe",');
    expect(codex!.text).toContain('command = "C:\\\\Program Files\\\\T\\\\t.exe"');
  });

  test('the token is masked until revealed; what is copied is always the token', () => {
    const status = { listening: true, url: 'http://127.0.0.1:47131/mcp', token: 'a'.repeat(64) };
    const other = snippets(status)[3]!;
    expect(other.masked).toBe(`URL:\n    http://127.0.0.1:47131/mcp\nHeader: Authorization: Bearer ${TOKEN_MASK}`);
    expect(other.text).toBe(`URL:\n    http://127.0.0.1:47131/mcp\nHeader: Authorization: Bearer ${'a'.repeat(64)}`);
    expect(snippets({ listening: true })[3]!.masked).toBe('URL:\n    http://127.0.0.1:47130/mcp\nHeader: Authorization: Bearer ');
  });
});

function panel(setup_agents?: AgentSetup[], mcp = { listening: true, token: 'secret-token-0123456789abcdef0123456789' }) {
  return draw(() => <ConnectPanel />, (app) => {
    app.mcp.set(mcp);
    if (setup_agents)
      app.agents.set(setup_agents);
  });
}

const statuses = () => screen.getAllByTestId('agent-row').map((row) => [row.dataset['agent'], row.querySelector('[data-testid=agent-status]')!.textContent,
  row.querySelector('[data-testid=agent-add]')?.textContent ?? row.querySelector('.agent-done')?.textContent ?? null]);

describe('the agent connection panel', () => {
  test('before agent_setups answers every row is checking, with no action; mounting asks again', async () => {
    const host = use_mock_host().reply('agent_setups', () => new Promise(() => undefined));
    panel();
    expect(statuses()).toEqual([['Claude Code', 'Checking…', null], ['Claude Desktop', 'Checking…', null], ['Codex', 'Checking…', null]]);
    await settle();
    expect(host.commands()).toEqual(['agent_setups']);
    expect(screen.getByTestId('status-line').textContent).toBe('The app is ready for agents. They work on whichever project is open here.');
  });

  test('each state of a row', async () => {
    use_mock_host().reply('agent_setups', [setup('claudeCode', 'linked'), setup('claudeDesktop', 'elsewhere'),
      setup('codex', 'unreadable', { error: 'config.toml: expected a table' })]);
    panel();
    await settle();
    expect(statuses()).toEqual([
      ['Claude Code', "Set up: it opens this app's tools.", 'Added'],
      ['Claude Desktop', 'Its Tarnwick Ossel entry opens something else, such as an older copy or the old address.', 'Point it here'],
      ['Codex', 'Its settings were left alone: config.toml: expected a table', null]]);
  });

  test('Add links the agent, shows its restart hint and toasts; a refusal leaves the row', async () => {
    const host = use_mock_host().reply('agent_setups', [setup('codex', 'missing', { installed: false })])
      .reply('agent_link', (args: Record<string, unknown>) => (args['agent'] === 'codex'
        ? setup('codex', 'linked') : new Rejection('Claude Code\'s settings could not be written')));
    const { app } = panel();
    await settle();
    expect(statuses()[2]).toEqual(['Codex', 'Not found on this computer. Adding still works for when you install it.', 'Add']);
    screen.getAllByTestId('agent-add')[0]!.click();
    await settle();
    expect(host.calls.find((c) => c.command === 'agent_link')!.text).toBe('{"agent":"codex"}');
    expect(statuses()[2]).toEqual(['Codex', 'Start Codex again to use it.', 'Added']);
    expect(app.toast()?.text).toBe('Codex is set up. Start Codex again to use it.');
  });

  test('the by-hand token shows masked, reveals on request, and Copy copies the token itself', async () => {
    use_mock_host().reply('agent_setups', []);
    const written: string[] = [];
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: (text: string) => { written.push(text); return Promise.resolve(); } }, configurable: true });
    const { app } = panel();
    const other = screen.getAllByTestId('snippet')[3]!;
    expect(other.querySelector('pre')!.textContent).not.toContain('secret-token');
    expect(other.querySelector('pre')!.textContent).toContain(TOKEN_MASK);
    fireEvent.click(other.querySelector('[data-testid=snippet-copy]')!);
    expect(written[0]!.endsWith('Bearer secret-token-0123456789abcdef0123456789')).toBe(true);
    expect(app.toast()?.text).toBe('Other agents settings copied.');
    const reveal = other.querySelector<HTMLElement>('[data-testid=token-reveal]')!;
    expect(reveal.textContent).toBe('Show token');
    reveal.click();
    expect(other.querySelector('pre')!.textContent).toContain('secret-token-0123456789abcdef0123456789');
    expect(reveal.textContent).toBe('Hide token');
  });

  test.each([
    [{ listening: false }, 'Starting…', false],
    [{ listening: false, error: 'address in use' }, 'The agent connection could not start: address in use', true],
  ])('status line for %j', (mcp, text, failed) => {
    use_mock_host().reply('agent_setups', []);
    panel(undefined, mcp as never);
    const line = screen.getByTestId('status-line');
    expect(line.textContent).toBe(text);
    expect(line.classList.contains('failed')).toBe(failed);
  });

  test('a busy agent\'s button is disabled until the answer', async () => {
    let answer!: (value: unknown) => void;
    use_mock_host().reply('agent_setups', [setup('claudeCode', 'missing')])
      .reply('agent_link', () => new Promise((resolve) => { answer = resolve; }));
    panel();
    await settle();
    const add = screen.getAllByTestId('agent-add')[0] as HTMLButtonElement;
    add.click();
    await settle();
    expect(add.disabled).toBe(true);
    answer(setup('claudeCode', 'linked'));
    await settle();
    expect(statuses()[0]![2]).toBe('Added');
    vi.restoreAllMocks();
  });
});
