// Where the shell's state meets the window's, on the real program: the name
// the open project goes by in every view, the agent connection's failure
// where a person looks for it, and the settings an agent changes through
// the official MCP SDK client, which the window must follow without sending
// them back. Run under scripts/with-display.sh (CTest: ui_app_e2e). A flow
// whose peer is missing skips, naming it, except under CI, where it fails.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, watch, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { makeHome, missingPeer, sdkPeer, skipOrFail } from '../../../test-support/e2e/harness.mjs';
import { program, program_windows } from './program.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '../../..');
const sdk_peer = join(root, 'mcp/tests/sdk_peer');
const missing = missingPeer() ?? (program && existsSync(program) ? null : 'the program (TARNWICK_APP; ctest sets it)');
const missing_sdk = existsSync(join(sdk_peer, 'node_modules/@modelcontextprotocol/sdk'))
  ? null : 'the MCP SDK client (npm ci in mcp/tests/sdk_peer)';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const windows = program_windows();
const { driver, h, start_app, stop_app } = windows;
const app = () => windows.current().app;

/**
 * A configuration folder of our own (the program takes it from the
 * environment) listing one project folder, Coast, which is not made here.
 */
function home_with({ settings } = {}) {
  const home = makeHome();
  const config = join(home.root, 'own-config');
  const trip = join(home.root, 'Coast');
  mkdirSync(config, { recursive: true });
  writeFileSync(join(config, 'projects.json'), JSON.stringify([trip]));
  if (settings)
    writeFileSync(join(config, 'settings.json'), `${JSON.stringify(settings, null, 2)}\n`);
  return { home, config, trip, env: { TARNWICK_OSSEL_CONFIG_DIR: config } };
}

function make_project(folder, title, pages = {}) {
  mkdirSync(join(folder, 'tarnwick'), { recursive: true });
  writeFileSync(join(folder, 'tarnwick', 'project.json'), `${JSON.stringify({ title }, null, 2)}\n`);
  for (const [name, text] of Object.entries(pages))
    writeFileSync(join(folder, 'tarnwick', name), text);
}

/**
 * Makes `folder` read-only for the program: its mode for an ordinary user,
 * a read-only bind mount of it over itself for root (whom modes do not
 * stop). Answers the undoing, or undefined when it cannot be done here.
 */
function make_read_only(folder) {
  if (process.getuid?.() !== 0) {
    chmodSync(folder, 0o555);
    return () => chmodSync(folder, 0o755);
  }
  if (spawnSync('mount', ['--bind', '-o', 'ro', folder, folder], { stdio: 'ignore' }).status !== 0)
    return undefined;
  return () => spawnSync('umount', [folder], { stdio: 'ignore' });
}

/** The names every view gives the open project: the sidebar's open row, the pages panel's head and the overview's heading. */
const project_names = () => driver.executeScript(() => ({
  row: document.querySelector('[data-testid=project].open .project-name .truncate')?.textContent ?? null,
  panel: document.querySelector('[data-testid=panel-title]')?.textContent ?? null,
  overview: document.querySelector('.overview h1')?.textContent ?? null,
}));

/** Waits until `read()` (run here) answers `expected`; past the wait, fails showing what it answered. */
async function until_same(read, expected, what) {
  try {
    await driver.wait(async () => JSON.stringify(await read()) === JSON.stringify(expected), 10000);
  } catch {
    assert.deepEqual(await read(), expected, what);
  }
}

const until_named = (name, what) => until_same(project_names, { row: name, panel: name, overview: name }, what);

test('with a read-only configuration folder the agent connection says it is off and why on the welcome page, '
  + 'the agent page and the sidebar; the project opened from the list goes by its title everywhere', async (t) => {
  if (missing)
    return skipOrFail(t, missing);
  const setup = home_with();
  const { trip } = setup;
  // Made by an earlier run, before the folder became read-only; opening a project needs them.
  for (const folder of ['reviews', 'seen'])
    mkdirSync(join(setup.config, folder));
  const writable_again = make_read_only(setup.config);
  if (!writable_again) {
    setup.home.cleanup();
    return skipOrFail(t, 'a read-only folder (as root this needs mount --bind, CAP_SYS_ADMIN)');
  }
  try {
    // The listed folder is not there at the start, so nothing is reopened and the welcome page shows.
    await start_app({ env: setup.env });
    const status = await app().call('mcp_status', {});
    assert.equal(status.value.listening, false);
    const error = status.value.error;
    assert.ok(error, JSON.stringify(status));
    const failure = `The agent connection could not start: ${error}`;

    await h.until_page(() => !!document.querySelector('[data-testid=welcome]'), 'the welcome page');
    await until_same(() => h.text_of('[data-testid=agent-summary]'), failure, 'the welcome page\'s word on the agents');
    assert.equal(await driver.executeScript(() => !!document.querySelector('[data-testid=agent-summary] .dot.failed')), true);
    await h.screenshot('state-welcome-connection-failed');

    await (await h.find('[data-testid=welcome-connect]')).click();
    await h.until_page(() => !!document.querySelector('[data-testid=status-line]'), 'the agent page');
    assert.equal(await h.text_of('[data-testid=status-line]'), failure);
    await (await h.find('.dialog-actions .button')).click();
    await h.until_page(() => !document.querySelector('[data-testid=status-line]'), 'the agent page closes');

    // The folder arrives; the list follows when the window is next focused, and the person opens it there.
    make_project(trip, 'Coast trip');
    await driver.executeScript(() => window.dispatchEvent(new Event('focus')));
    const row = `[data-testid=project][data-root="${trip}"]`;
    await h.until_page((css) => !!document.querySelector(css), 'the project is listed', 10000, row);
    await (await h.find(row)).click();
    await h.until_page(() => !!document.querySelector('[data-testid=panel-title]'), 'the workspace');
    await until_named('Coast trip', 'the project opened from the list');
    assert.equal((await app().call('project_current', {})).value.title, 'Coast trip');

    await h.until_page(() => !!document.querySelector('[data-testid=connect-why]'), 'the sidebar gives the reason');
    assert.equal(await h.text_of('[data-testid=connect]'), `Agent connection failed${error}`);
    assert.equal(await h.text_of('[data-testid=connect-why]'), error);
    await h.screenshot('state-sidebar-connection-failed');
    return undefined;
  } finally {
    await stop_app();
    writable_again();
    setup.home.cleanup();
  }
});

/** The official MCP SDK client on the running program's endpoint. */
async function agent() {
  const status = await app().call('mcp_status', {});
  assert.equal(status.value?.listening, true, JSON.stringify(status));
  const peer = await sdkPeer();
  const client = peer.newClient('state-test');
  await client.connect(peer.httpTransport(status.value.url, status.value.token));
  return client;
}

/** Counts what lands in settings.json (each atomic replacement is one rename onto its name) and the window's "settings" events. */
async function watch_settings(config) {
  let writes = 0;
  const watcher = watch(config, (_kind, name) => {
    if (name === 'settings.json')
      writes += 1;
  });
  await app().script('window.__settings_events = []; window.__TARNWICK__.listen("settings", (delivery) => window.__settings_events.push(delivery.payload));');
  const events = () => driver.executeScript(() => window.__settings_events);
  // Nothing changes for a while: whatever the change set off has happened.
  async function settled(at_least) {
    let last = '';
    for (let quiet = 0; quiet < 10;) {
      await sleep(100);
      const now = JSON.stringify([writes, await events()]);
      quiet = now === last && (await events()).length >= at_least ? quiet + 1 : 0;
      last = now;
    }
    return { writes, events: await events() };
  }
  return { settled, reset: () => app().script('window.__settings_events = []; return null;').then(() => { writes = 0; }), close: () => watcher.close() };
}

test('an agent\'s change of several settings is one save and one "settings" event, which the window takes whole; '
  + 'the project reopened at the start, and retitled by the agent, goes by its title everywhere', async (t) => {
  if (missing || missing_sdk)
    return skipOrFail(t, missing ?? missing_sdk);
  const all_off = { group_projects: false, show_archive: false, show_hidden_files: false };
  const setup = home_with({ settings: all_off });
  make_project(setup.trip, 'Coast trip');
  await start_app({ env: setup.env });
  let client;
  let settings;
  try {
    await h.until_page(() => !!document.querySelector('[data-testid=group-toggle]'), 'the workspace');
    client = await agent();
    settings = await watch_settings(setup.config);
    const cases = [
      { change: { group_projects: true, show_hidden_files: true }, after: { group_projects: true, show_hidden_files: true, show_archive: false } },
      { change: { group_projects: false, show_archive: true, show_hidden_files: false }, after: { group_projects: false, show_hidden_files: false, show_archive: true } },
    ];
    for (const [index, { change, after }] of cases.entries()) {
      await settings.reset();
      const answer = await client.callTool({ name: 'change_settings', arguments: change });
      assert.notEqual(answer.isError, true, JSON.stringify(answer));
      const seen = await settings.settled(1);
      assert.deepEqual(seen.events, [{ settings: after, revision: index + 1 }], `the "settings" events of ${JSON.stringify(change)}`);
      assert.equal(seen.writes, 1, `settings.json writes for ${JSON.stringify(change)}`);
      assert.deepEqual(JSON.parse(readFileSync(join(setup.config, 'settings.json'), 'utf8')), after);
      assert.equal(await driver.executeScript(() => document.querySelector('[data-testid=group-toggle]').classList.contains('active')),
        after.group_projects, 'the window follows the agent');
    }

    // Reopened at the start: the window took it from project_current.
    await until_named('Coast trip', 'the project reopened at the start');
    await client.callTool({ name: 'set_project', arguments: { title: 'Coast and cliffs' } });
    await until_named('Coast and cliffs', 'the project the agent retitled');
    return undefined;
  } finally {
    settings?.close();
    await client?.close().catch(() => undefined);
    await stop_app();
    setup.home.cleanup();
  }
});
