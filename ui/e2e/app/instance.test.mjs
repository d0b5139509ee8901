// One program per configuration folder, and an open project's folder that
// goes and comes back, on the real program (run under
// scripts/with-display.sh; CTest runs it as part of ui_app_e2e). A later
// start with the same folder brings the running window forward and ends
// with 0, leaving its endpoint alone; a program with another folder runs
// beside it, without a session bus too. The program is started once.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { makeHome, missingPeer, sdkPeer, skipOrFail, until } from '../../../test-support/e2e/harness.mjs';
import { program, program_windows } from './program.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '../../..');
const missing = missingPeer()
  ?? (program && existsSync(program) ? null : 'the program (TARNWICK_APP; ctest sets it)')
  ?? (existsSync(join(root, 'mcp/tests/sdk_peer/node_modules')) ? null : 'the MCP SDK (npm ci in mcp/tests/sdk_peer)');

const { start_app, stop_app } = program_windows();

/** Runs the program with `env` over the suite's own; answers its exit code and standard error once it ends. */
function run_program(env) {
  const child = spawn(program, [], { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal, stderr })));
  return { child, ended, stderr: () => stderr };
}

/** What `ended` answers, or a failure naming `what` once `ms` pass: a start that runs on instead of ending fails the test rather than hanging it. */
function within(ended, ms, what) {
  let timer;
  const bound = new Promise((_resolve, reject) => { timer = setTimeout(() => reject(new Error(`${what} did not end`)), ms); });
  return Promise.race([ended, bound]).finally(() => clearTimeout(timer));
}

/** The official MCP client on the endpoint that `mcp.json` in `config` names. */
async function agent_of(config) {
  const { url, token } = JSON.parse(readFileSync(join(config, 'mcp.json'), 'utf8'));
  process.env.MCP_URL = url;
  process.env.MCP_TOKEN = token;
  const peer = await sdkPeer();
  const client = peer.newClient();
  await client.connect(peer.httpTransport());
  return client;
}

const tree = "(document.querySelector('[data-testid=tree]')?.innerText ?? '')";
const visible = "return document.visibilityState === 'visible'";
const notice = "return document.querySelector('[data-testid=folder-gone]')?.textContent ?? ''";

test('a second start brings the window forward and ends with 0; another configuration folder runs beside it; a project folder deleted and made again is watched again', async (t) => {
  if (missing)
    return skipOrFail(t, missing);
  const projects = mkdtempSync(join(tmpdir(), 'tarnwick-instance-'));
  const film = join(projects, 'film');
  mkdirSync(film);
  writeFileSync(join(film, 'Notes.md'), '# Notes\n');
  const { app, home, config } = await start_app({ roots: [film] });
  const beside_home = makeHome();
  try {
    const endpoint = join(config, 'mcp.json');
    await until('the endpoint file', () => existsSync(endpoint));
    const endpoint_text = readFileSync(endpoint, 'utf8');
    await app.driver.findElement({ css: '[data-testid=files-toggle]' }).click();
    await app.waitFor(`return ${tree}.includes('Notes.md')`);

    // The same folder: the running window comes forward; its endpoint stays.
    await app.driver.manage().window().minimize();
    await until('the window minimised', async () => !(await app.driver.executeScript(visible)));
    const second = run_program({ ...home.env, TARNWICK_OSSEL_CONFIG_DIR: config });
    t.after(() => second.child.kill('SIGKILL'));
    const { code, stderr } = await within(second.ended, 30000, 'the second start');
    assert.equal(code, 0, stderr);
    await until('the window forward again', () => app.driver.executeScript(visible));
    assert.equal(readFileSync(endpoint, 'utf8'), endpoint_text);
    const client = await agent_of(config);
    try {
      const listed = await client.callTool({ name: 'list_projects', arguments: {} });
      assert.ok(!listed.isError, JSON.stringify(listed));
      assert.match(JSON.stringify(listed), /film/);
    } finally {
      await client.close().catch(() => undefined);
    }

    // Another folder, without a session bus, with a list broken by one
    // trailing comma: it runs beside the first, and the list's bytes are kept.
    const beside_config = join(beside_home.root, 'config', 'tarnwick-ossel');
    mkdirSync(beside_config, { recursive: true });
    const broken = `[\n  ${JSON.stringify(film)},\n]`;
    writeFileSync(join(beside_config, 'projects.json'), broken);
    const beside = run_program({ ...beside_home.env, TARNWICK_OSSEL_CONFIG_DIR: beside_config, DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' });
    t.after(() => beside.child.kill('SIGKILL'));
    await until('the second endpoint file', () => existsSync(join(beside_config, 'mcp.json')) || beside.child.exitCode !== null, 30000);
    assert.equal(beside.child.exitCode, null, beside.stderr());
    assert.equal(readFileSync(join(beside_config, 'projects.json.unreadable'), 'utf8'), broken);
    assert.equal(readFileSync(join(beside_config, 'projects.json'), 'utf8'), '[]');
    assert.match(beside.stderr(), /projects\.json could not be read.*projects\.json\.unreadable/);
    assert.equal(readFileSync(endpoint, 'utf8'), endpoint_text);
    // A start while that program is ending (it hears no more starts)
    // waits for it and runs in its place, as after an update's hand-over.
    beside.child.kill('SIGTERM');
    await until('the ending program deaf to starts', () => !existsSync(join(beside_config, 'instance.sock')), 30000);
    const after = run_program({ ...beside_home.env, TARNWICK_OSSEL_CONFIG_DIR: beside_config });
    t.after(() => after.child.kill('SIGKILL'));
    assert.equal((await within(beside.ended, 30000, 'the program beside')).code, 0);
    await until('the next start serving', () => existsSync(join(beside_config, 'mcp.json')) || after.child.exitCode !== null, 30000);
    assert.equal(after.child.exitCode, null, after.stderr());
    after.child.kill('SIGTERM');
    assert.equal((await within(after.ended, 30000, 'the next start')).code, 0);

    // The project's folder deleted and made again: the window says it is
    // gone meanwhile, then shows what the new folder holds.
    rmSync(film, { recursive: true, force: true });
    await until('the notice of the gone folder', async () => (await app.driver.executeScript(notice)).includes(film));
    await app.screenshot('instance-folder-gone');
    mkdirSync(film);
    writeFileSync(join(film, 'Fresh.md'), '# Fresh\n');
    await until('the new folder shown', () => app.driver.executeScript(
      `return !document.querySelector('[data-testid=folder-gone]') && ${tree}.includes('Fresh.md') && !${tree}.includes('Notes.md')`));
    await app.screenshot('instance-folder-back');
    writeFileSync(join(film, 'Later.md'), '# Later\n');
    await until('a later change shown', () => app.driver.executeScript(`return ${tree}.includes('Later.md')`));
  } finally {
    await stop_app();
    beside_home.cleanup();
    rmSync(projects, { recursive: true, force: true });
  }
  return undefined;
});
