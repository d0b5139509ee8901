// The real program under WebKitWebDriver for the suites of this folder: a
// fresh home for each window, with the given project folders in its list,
// the driver of the window under way and the helpers over it.
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { makeHome, missingPeer, openWindow, sdkPeer } from '../../../test-support/e2e/harness.mjs';
import { helpers } from '../helpers.mjs';

export const program = process.env.TARNWICK_APP;
export const artefacts = process.env.TARNWICK_ARTIFACTS || join(tmpdir(), 'tarnwick-artifacts');

/** What a window with an agent on it lacks to run (the harness's peers, the program, the SDK client, the WebAssembly core), or null. */
export function agent_window_missing() {
  const root = join(dirname(fileURLToPath(import.meta.url)), '../../..');
  return missingPeer()
    ?? (program && existsSync(program) ? null : 'the program (TARNWICK_APP; ctest sets it)')
    ?? (existsSync(join(root, 'mcp/tests/sdk_peer/node_modules')) ? null : 'mcp/tests/sdk_peer/node_modules (scripts/setup.sh)')
    ?? (existsSync(join(dirname(dirname(program ?? '')), 'wasm-core', 'tarnwick_core.wasm')) ? null : 'a build with the WebAssembly core');
}

/** An agent's tool call, which must succeed: its structured answer. */
export async function call_tool(client, name, args) {
  const answer = await client.callTool({ name, arguments: args });
  assert.ok(!answer.isError, `${name}: ${answer.content?.[0]?.text}`);
  return answer.structuredContent ?? JSON.parse(answer.content?.map((part) => part.text ?? '').join('') || '{}');
}

export function program_windows() {
  mkdirSync(artefacts, { recursive: true });
  // The window under way; the flows and helpers reach its driver through this.
  let current;
  const driver = new Proxy({}, {
    get(_target, name) {
      const value = current.app.driver[name];
      return typeof value === 'function' ? value.bind(current.app.driver) : value;
    },
  });
  const h = helpers(driver, { artefacts, engine: 'webkit', prefix: 'app' });

  /** Starts the program in a fresh home with `roots` in its project list, given `args` after its own. */
  async function start_app({ roots = [], env = {}, args = [] } = {}) {
    const home = makeHome();
    const config = join(home.root, 'config', 'tarnwick-ossel');
    mkdirSync(config, { recursive: true });
    writeFileSync(join(config, 'projects.json'), roots.length ? `[\n${roots.map((r) => `  ${JSON.stringify(r)}`).join(',\n')}\n]` : '[]');
    const app = await openWindow({ binary: program, args, env: { ...home.env, TARNWICK_OSSEL_CONFIG_DIR: config, ...env } });
    current = { app, home, config };
    await app.waitFor("return !!document.querySelector('[data-testid=app]')");
    return current;
  }

  async function stop_app() {
    if (!current)
      return;
    await current.app.close().catch(() => undefined);
    const home = current.home.root;
    current = undefined;
    try {
      rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
    } catch {
      // The web process may still be writing its caches as it ends; the home goes when the suite ends.
      process.on('exit', () => rmSync(home, { recursive: true, force: true }));
    }
  }

  /** The commands of `names` that the running program does not have. */
  async function absent(names) {
    const out = [];
    for (const name of names) {
      const answer = await current.app.call(name, {});
      if (!answer.ok && answer.error === `command "${name}" not found`)
        out.push(name);
    }
    return out;
  }

  /** The official MCP client connected to the running program's endpoint, once it listens. */
  async function agent() {
    let status;
    for (let tries = 0; tries < 100 && !(status?.ok && status.value.listening); tries += 1) {
      if (tries > 0)
        await new Promise((resolve) => setTimeout(resolve, 100));
      status = await current.app.call('mcp_status', {});
    }
    assert.ok(status.ok && status.value.listening, 'the MCP endpoint listens');
    process.env.MCP_URL = status.value.url;
    process.env.MCP_TOKEN = status.value.token;
    const peer = await sdkPeer();
    const client = peer.newClient();
    await client.connect(peer.httpTransport());
    return client;
  }

  /** The agent, with a new project `title` made in `base` and open. */
  async function agent_in_project(base, title) {
    const client = await agent();
    await call_tool(client, 'create_project', { path: join(base, title), title });
    await call_tool(client, 'open_project', { path: join(base, title) });
    return client;
  }

  return { driver, h, start_app, stop_app, absent, agent, agent_in_project, current: () => current };
}
