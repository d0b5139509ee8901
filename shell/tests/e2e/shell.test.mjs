// The program with its shell, driven through its real window: the commands
// the front end calls answered by Host, the events the shell sends reaching
// the page, the MCP endpoint reached through `tarnwick-ossel mcp` by the
// official MCP SDK client and by Claude Code, and the exit work.
// Environment (set by ctest): TARNWICK_APP, TARNWICK_HOLD_BIND_LIBRARY,
// TARNWICK_ARTIFACTS.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, test } from "node:test";
import { makeHome, missingPeer, openWindow, sdkPeer, skipOrFail, until } from "../../../test-support/e2e/harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, "../../..");
const program = process.env.TARNWICK_APP;
const claude = join(root, "mcp/tests/agent_cli/node_modules/.bin/claude");
const missing = missingPeer()
  ?? (program ? null : "TARNWICK_APP is not set (run through ctest)")
  ?? (existsSync(join(root, "mcp/tests/sdk_peer/node_modules")) ? null : "mcp/tests/sdk_peer/node_modules is missing (scripts/setup.sh)");

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// A home of its own with the configuration folder named outright, as the
// relay and the agents' tools find it too.
function shellHome() {
  const home = makeHome();
  const config = join(home.root, "config", "dev.tarnwick.ossel");
  return { ...home, config, env: { ...home.env, TARNWICK_OSSEL_CONFIG_DIR: config } };
}

// The command's answer as the shell wrote it (not parsed, so its key order
// shows).
async function answerText(app, name, args = {}) {
  return await app.script(`
    try {
      return { text: await window.__TARNWICK__.invokeText(arguments[0], JSON.stringify(arguments[1])) };
    } catch (error) {
      return { error: String(error) };
    }`, name, args);
}

// Records every event of the given names in the page.
async function recordEvents(app, names) {
  await app.script(`
    window.__events = [];
    for (const name of arguments[0])
      await window.__TARNWICK__.listen(name, (event) => window.__events.push(event));`, names);
}

async function events(app, name) {
  return (await app.driver.executeScript("return window.__events")).filter((event) => event.event === name);
}

async function withRelayClient(config, body) {
  process.env.RELAY_PROGRAM = program;
  process.env.CONFIG_DIR = config;
  const { newClient, relayTransport } = await sdkPeer();
  const client = newClient();
  await client.connect(relayTransport());
  try {
    return await body(client);
  } finally {
    await client.close().catch(() => {});
  }
}

describe("the program's shell through its window", () => {
  test("answers the front end's commands from Host and keeps the window's rules", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const home = shellHome();
    const app = await openWindow({ binary: program, env: home.env });
    try {
      await app.waitFor("return !!document.querySelector('[data-testid=app] [data-testid=welcome]')");
      const endpoint = await until("mcp.json", () => existsSync(join(home.config, "mcp.json")) && JSON.parse(readFileSync(join(home.config, "mcp.json"), "utf8")));
      const token = readFileSync(join(home.config, "mcp-token"), "utf8");
      assert.match(token, /^[0-9a-f]{64}$/);
      assert.equal(endpoint.token, token);
      assert.match(endpoint.url, /^http:\/\/127\.0\.0\.1:\d+\/mcp$/);
      assert.deepEqual(await answerText(app, "mcp_status"),
        { text: JSON.stringify({ listening: true, url: endpoint.url, token, executable: program }) });
      assert.deepEqual(await answerText(app, "project_list"), { text: "[]" });
      assert.deepEqual(await answerText(app, "project_current"), { text: "null" });
      assert.deepEqual(await answerText(app, "project_open", {}), { error: "command project_open missing required key path" });
      assert.deepEqual(await answerText(app, "no_such_command"), { error: 'command "no_such_command" not found' });
      assert.deepEqual(await answerText(app, "Mcp_status"), { error: 'command "Mcp_status" not found' });
      assert.deepEqual(await answerText(app, "window:set_title", { title: "x" }), { error: 'window command "set_title" is not allowed' });
      assert.deepEqual(await answerText(app, "open_link", { url: "file:///etc/passwd" }), { error: "only web links open from here" });
      await app.screenshot("shell-welcome");
      await app.driver.manage().window().setRect({ width: 300, height: 200 });
      await sleep(300);
      const [width, height] = await app.driver.executeScript("return [innerWidth, innerHeight]");
      assert.ok(width >= 900 && height >= 560, `shrunk to ${width} x ${height}`);
      await app.screenshot("shell-minimum-size");
    } finally {
      await app.close();
      home.cleanup();
    }
  });

  test("the endpoint's start reaches a page that is already listening", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const library = process.env.TARNWICK_HOLD_BIND_LIBRARY;
    if (!library || !existsSync(library))
      return skipOrFail(t, "TARNWICK_HOLD_BIND_LIBRARY is not built (run through ctest)");
    const home = shellHome();
    const hold = join(home.root, "hold");
    writeFileSync(hold, "");
    // A sanitizer build wants its runtime first among the libraries; the
    // preload comes before it.
    const asan = [process.env.ASAN_OPTIONS, "verify_asan_link_order=0"].filter(Boolean).join(":");
    const app = await openWindow({ binary: program, env: { ...home.env, LD_PRELOAD: library, TARNWICK_HOLD_BIND: hold, ASAN_OPTIONS: asan } });
    try {
      await app.waitFor("return !!window.__TARNWICK__ && document.readyState === 'complete'");
      await recordEvents(app, ["mcp-status"]);
      assert.deepEqual(await answerText(app, "mcp_status"), { text: '{"listening":false}' });
      rmSync(hold);
      const [event] = await until("the mcp-status event", async () => (await events(app, "mcp-status")).length > 0 && await events(app, "mcp-status"));
      const status = JSON.parse((await answerText(app, "mcp_status")).text);
      assert.equal(status.listening, true);
      assert.deepEqual(event.payload, status);
      assert.equal((await events(app, "mcp-status")).length, 1, "one report per run");
    } finally {
      await app.close();
      home.cleanup();
    }
  });

  test("an agent through `tarnwick-ossel mcp` works on the open window, and closing it removes mcp.json", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const home = shellHome();
    // The agents keep their configuration in the test's home too.
    const claudeHome = join(home.root, "claude");
    mkdirSync(claudeHome, { recursive: true });
    const agentFolders = { CLAUDE_CONFIG_DIR: claudeHome, CODEX_HOME: join(home.root, "codex") };
    const app = await openWindow({ binary: program, env: { ...home.env, ...agentFolders } });
    let closed = false;
    try {
      await app.waitFor("return !!document.querySelector('[data-testid=app] [data-testid=welcome]')");
      await until("mcp.json", () => existsSync(join(home.config, "mcp.json")));
      await recordEvents(app, ["project-opened", "projects-changed", "fs-changed"]);
      const folder = join(home.root, "projects", "Night Train");
      const agent = await withRelayClient(home.config, async (client) => {
        const tools = (await client.listTools()).tools.map((tool) => tool.name);
        const created = await client.callTool({ name: "create_project", arguments: { path: folder, title: "Night Train", kind: "history" } });
        const written = await client.callTool({ name: "write_text_file", arguments: { path: "notes/plan.md", content: "# Plan\n\nOne scene at the station.\n" } });
        const listed = await client.callTool({ name: "list_projects", arguments: {} });
        return { tools, created, written, listed };
      });
      assert.equal(agent.tools.length, 45);
      assert.equal(agent.created.isError ?? false, false, agent.created.content?.[0]?.text);
      assert.equal(agent.written.isError ?? false, false, agent.written.content?.[0]?.text);
      assert.equal(agent.listed.structuredContent.projects[0].root, folder);

      const [opened] = await until("project-opened", async () => (await events(app, "project-opened")).length > 0 && await events(app, "project-opened"));
      assert.equal(opened.payload.root, folder);
      await until("projects-changed", async () => (await events(app, "projects-changed")).length > 0);
      const changed = await until("fs-changed", async () => (await events(app, "fs-changed")).find((event) => event.payload.paths.includes("notes/plan.md")));
      assert.ok(changed);
      // The front end leaves its welcome page for the project.
      await app.waitFor("return !document.querySelector('[data-testid=welcome]') && !!document.querySelector('[data-testid=project-panel]')");
      const current = JSON.parse((await answerText(app, "project_current")).text);
      assert.equal(current.root, folder);
      const list = JSON.parse((await answerText(app, "project_list")).text);
      assert.deepEqual(list.map((project) => [project.root, project.title]), [[folder, "Night Train"]]);
      await app.screenshot("shell-project-open");

      // Claude Code, set up from the window, reaches the same endpoint.
      if (existsSync(claude)) {
        const agentEnv = { ...process.env, ...home.env, ...agentFolders, DISABLE_AUTOUPDATER: "1", CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC: "1", DISABLE_TELEMETRY: "1", DISABLE_ERROR_REPORTING: "1" };
        const linked = await answerText(app, "agent_link", { agent: "claudeCode" });
        assert.ok(linked.text, JSON.stringify(linked));
        const listed = spawnSync(claude, ["mcp", "list"], { cwd: home.root, env: agentEnv, encoding: "utf8", timeout: 120000 });
        assert.equal(listed.status, 0, listed.stdout + listed.stderr);
        assert.match(listed.stdout, new RegExp(`tarnwick-ossel: ${program.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")} mcp - [✓✔] Connected`), listed.stdout);
      } else if (process.env.CI) {
        throw new Error("Claude Code is not installed (npm ci in mcp/tests/agent_cli)");
      }

      // The window goes before its answer could come back.
      await app.driver.executeScript("setTimeout(() => window.__TARNWICK__.invoke('window:close', {}), 100)");
      closed = true;
      await until("mcp.json to go", () => !existsSync(join(home.config, "mcp.json")));
      assert.ok(existsSync(join(home.config, "mcp-token")), "the token stays for the next run");
    } finally {
      await app.close().catch((error) => {
        if (!closed)
          throw error;
      });
      home.cleanup();
    }
  });
});
