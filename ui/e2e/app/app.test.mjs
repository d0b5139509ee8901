// The front end's flows on the real program, driven through WebKitWebDriver
// by the window harness (run under scripts/with-display.sh; CTest runs it as
// ui_app_e2e). The file and page flows are the browser suites' own
// (../flows.mjs) over the program's shell; the agent flows drive the app's
// MCP endpoint with the official MCP SDK client while the window is
// watched. A flow whose peer, or shell command, is missing skips, naming
// it, except under CI, where it fails.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { dropFromOutside, missingPeer, sdkPeer, skipOrFail } from '../../../test-support/e2e/harness.mjs';
import { disk_tests, page_flows } from '../flows.mjs';
import { program, program_windows } from './program.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '../../..');
const drag_source = process.env.TARNWICK_DRAG_SOURCE;
const codex = join(root, 'mcp/tests/agent_cli/node_modules/.bin/codex');
const missing = missingPeer() ?? (program && existsSync(program) ? null : 'the program (TARNWICK_APP; ctest sets it)');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const windows = program_windows();
const { driver, h, start_app, stop_app, absent } = windows;
// The window of the flow under way.
const current_app = () => windows.current().app;

// What each group of flows needs of the shell.
const FILE_COMMANDS = ['project_open', 'project_request', 'fs_import', 'settings', 'settings_change'];

async function mcp_endpoint() {
  const status = await current_app().call('mcp_status', {});
  return status.ok && status.value.listening && status.value.url ? status.value : undefined;
}

/** The official MCP client connected to the running app's endpoint. */
async function agent() {
  const endpoint = await mcp_endpoint();
  process.env.MCP_URL = endpoint.url;
  process.env.MCP_TOKEN = endpoint.token;
  const peer = await sdkPeer();
  const client = peer.newClient();
  await client.connect(peer.httpTransport());
  return client;
}

const tool_text = (result) => result.content?.map((part) => part.text ?? '').join('') ?? '';

/** The value of the setting `name` as the agent's get_settings reads it. */
async function stored_setting(client, name) {
  const answer = await client.callTool({ name: 'get_settings', arguments: {} });
  const settings = answer.structuredContent ?? JSON.parse(tool_text(answer));
  return settings.settings.find((setting) => setting.name === name)?.value;
}

// The file flows, with the program's shell in place of the stand-in.
let file_flows_missing;
const session = {
  async missing() {
    if (missing)
      return missing;
    if (file_flows_missing === undefined) {
      // A probe window, once: the commands this build answers.
      await start_app();
      const gone = await absent(FILE_COMMANDS);
      await stop_app();
      file_flows_missing = gone.length ? `the shell's ${gone.join(', ')} (not in this build)` : '';
    }
    return file_flows_missing || undefined;
  },
  async start(fixture) {
    await start_app({ roots: [fixture.trip, fixture.loose] });
  },
  stop: stop_app,
  // The program's own watcher reports a file written behind its back.
  changed: async () => undefined,
  // A real drop from another program: the drag source offers the file,
  // xdotool carries it onto the window at the page point `at`.
  async drop(_driver, paths, at) {
    if (!drag_source || spawnSync('xdotool', ['--version'], { stdio: 'ignore' }).error)
      throw new Error('a native drop needs TARNWICK_DRAG_SOURCE and xdotool');
    const rect = await current_app().driver.manage().window().getRect();
    // Where the page's origin lies on the screen: the pointer put at a known point reports its page position.
    await current_app().script('window.__seen = undefined; addEventListener("mousemove", (e) => { window.__seen = [e.clientX, e.clientY]; }, { once: true });');
    spawnSync('xdotool', ['mousemove', String(rect.x + 200), String(rect.y + 200)]);
    await current_app().waitFor('return !!window.__seen', 3000);
    const [cx, cy] = await current_app().driver.executeScript('return window.__seen');
    const origin = [rect.x + 200 - cx, rect.y + 200 - cy];
    // The source stays a moment, while the program copies what it offers.
    await dropFromOutside(drag_source, paths, [origin[0] + at.x, origin[1] + at.y], () => sleep(1000));
  },
};

for (const [name, run] of Object.entries({ ...disk_tests({ driver, h, session }), ...page_flows({ driver, h, session }) })) {
  test(name, async (t) => {
    const outcome = await run();
    if (!outcome?.skip)
      return undefined;
    return skipOrFail(t, `needs ${outcome.skip}`);
  });
}

/**
 * One flow on a fresh program: skipped (failed under CI) when the program,
 * one of `commands` or, with `endpoint`, the MCP endpoint is missing.
 */
function app_flow(name, { commands = [], endpoint = false, env = {}, peer } = {}, body) {
  test(name, async (t) => {
    const needs = missing ?? peer?.();
    if (needs)
      return skipOrFail(t, needs);
    await start_app({ env });
    try {
      const gone = await absent(commands);
      if (gone.length)
        return skipOrFail(t, `needs the shell's ${gone.join(', ')} (not in this build)`);
      if (endpoint && !(await mcp_endpoint()))
        return skipOrFail(t, 'needs the MCP endpoint listening (the shell starts it at set-up)');
      await body();
    } finally {
      await stop_app();
    }
    return undefined;
  });
}

/** `body` with the official MCP client connected as the agent. */
async function as_agent(body) {
  const client = await agent();
  try {
    await body(client);
  } finally {
    await client.close().catch(() => undefined);
  }
}

app_flow('the program shows the welcome page, the settings page and the agent page (screenshots)', {}, async () => {
  await h.until_page(() => !!document.querySelector('[data-testid=welcome]'), 'the welcome page');
  assert.equal(await h.text_of('.welcome h1'), 'Tarnwick Ossel');
  await h.at_both_sizes('welcome', 'body');
  await (await h.find('[data-testid=settings-open]')).click();
  await h.until_page(() => !!document.querySelector('[data-testid=settings]'), 'the settings page');
  await h.at_both_sizes('settings', '[data-testid=settings]');
  await (await h.find('[data-testid=settings-section-agents]')).click();
  await h.at_both_sizes('agents', '[data-testid=settings]');
});

app_flow('a settings switch round-trips, also while the MCP SDK client changes the same setting through the tool',
  { commands: ['settings', 'settings_change'], endpoint: true }, () => as_agent(async (client) => {
    await (await h.find('[data-testid=settings-open]')).click();
    const archive = await h.find('[data-testid=setting-show-archive]');
    await archive.click();
    await h.until_here(async () => (await stored_setting(client, 'show_archive')) === true, 'the shell stores the switch');
    // Both at once: the window turns hidden files on while the agent turns them off.
    const hidden = await h.find('[data-testid=setting-show-hidden-files]');
    await Promise.all([hidden.click(), client.callTool({ name: 'change_settings', arguments: { show_hidden_files: false } })]);
    await sleep(1000);
    const stored = await stored_setting(client, 'show_hidden_files');
    const shown = await hidden.getAttribute('aria-checked');
    assert.equal(String(stored), shown, `the window shows ${shown}, the shell stores ${stored}`);
    assert.equal(await archive.getAttribute('aria-checked'), 'true');
  }));

const codex_home = mkdtempSync(join(tmpdir(), 'tarnwick-codex-'));
process.on('exit', () => rmSync(codex_home, { recursive: true, force: true }));

app_flow('"Add" on Codex writes the entry into CODEX_HOME, and the real codex mcp list shows it', {
  commands: ['agent_setups', 'agent_link'], env: { CODEX_HOME: codex_home },
  peer: () => (existsSync(codex) ? undefined : 'the Codex CLI (npm ci in mcp/tests/agent_cli)'),
}, async () => {
  const row = '[data-testid=agent-row][data-agent=Codex]';
  // No project is open: the welcome page's button opens the connection.
  await (await h.find('[data-testid=welcome-connect]')).click();
  await h.until_page((at) => !!document.querySelector(`${at} [data-testid=agent-add]`), 'Codex offers Add', 5000, row);
  await (await h.find(`${row} [data-testid=agent-add]`)).click();
  await h.until_page((at) => document.querySelector(`${at} .agent-done`)?.textContent === 'Added', 'Added', 5000, row);
  assert.equal(await h.text_of(`${row} [data-testid=agent-status]`), 'Start Codex again to use it.');
  const listed = spawnSync(codex, ['mcp', 'list', '--json'], { env: { ...process.env, CODEX_HOME: codex_home }, encoding: 'utf8' });
  assert.equal(listed.status, 0, listed.stderr);
  const entry = JSON.parse(listed.stdout).find((server) => server.name === 'tarnwick-ossel');
  assert.ok(entry, listed.stdout);
  assert.deepEqual(entry.transport?.args ?? entry.args, ['mcp']);
});

app_flow('an agent on the MCP SDK: create_project lists the project, write_text_file marks its page, 300 writes reload a few times, not 300',
  { commands: FILE_COMMANDS, endpoint: true }, () => as_agent(async (client) => {
    const base = mkdtempSync(join(tmpdir(), 'tarnwick-agent-'));
    try {
      const folder = join(base, 'Made by the agent');
      await client.callTool({ name: 'create_project', arguments: { path: folder, title: 'Made by the agent' } });
      await h.until_page((at) => !!document.querySelector(`[data-testid=project][data-root="${at}"]`), 'the new project is listed', 10000, folder);
      await client.callTool({ name: 'open_project', arguments: { path: folder } });
      await h.until_page(() => document.querySelectorAll('[data-testid=page-row]').length > 0, 'its pages');
      const script = await driver.executeScript(() => [...document.querySelectorAll('[data-testid=page-row]')]
        .map((row) => row.dataset.path).find((path) => path.endsWith('Script.md')));
      await client.callTool({ name: 'write_text_file', arguments: { path: script, content: '# Script\n\nA new line.\n' } });
      await h.until_page((at) => !!document.querySelector(`[data-testid=page-row][data-path="${at}"] .update-dot`), 'the update dot', 10000, script);
      // Count the page's pages reloads during a burst of writes.
      await current_app().script(`window.__reloads = 0;
        document.addEventListener('tarnwick-call', (event) => { if (String(event.detail).includes('"request":"pages"')) window.__reloads += 1; });`);
      const started = Date.now();
      for (let i = 0; i < 300; i += 1)
        await client.callTool({ name: 'write_text_file', arguments: { path: 'notes/burst.md', content: `# Burst ${i}\n` } });
      const burst_ms = Date.now() - started;
      await sleep(1500);
      const reloads = await driver.executeScript('return window.__reloads');
      // One at once, one a second while the writes go on, one after them,
      // and one for the watcher's own report of the same writes, which
      // comes once they have been quiet for a moment.
      assert.ok(reloads >= 1 && reloads <= Math.ceil(burst_ms / 1000) + 2, `${reloads} reloads for 300 writes over ${burst_ms} ms`);
    } finally {
      rmSync(base, { recursive: true, force: true });
    }
  }));
