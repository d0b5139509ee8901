// Drives the real window through WebKitWebDriver. Reusable by every
// end-to-end suite: run under scripts/with-display.sh, which provides the X
// display, the window manager and the D-Bus session.
//
//   const app = await openWindow({ binary, args, env });
//   await app.call("mcp_status", {});   // { ok, value } or { ok: false, error }
//   await app.screenshot("welcome");    // PNG under $TARNWICK_ARTIFACTS
//   await app.close();
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { Builder } from "selenium-webdriver";

// The keys a test presses, from the one selenium the harness drives.
export { Key } from "selenium-webdriver";

export const browserName = "tarnwick-ossel";

// Missing peers skip the suite outside CI and fail it in CI.
export function missingPeer() {
  const driver = spawnSync("WebKitWebDriver", ["--help"], { stdio: "ignore" });
  if (driver.error)
    return "WebKitWebDriver is not installed (webkit2gtk-driver)";
  if (!process.env.DISPLAY)
    return "no X display: run under scripts/with-display.sh";
  return null;
}

// Polls `check` until it answers something truthy, and answers that.
export async function until(what, check, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value)
      return value;
    if (Date.now() > end)
      throw new Error("timed out waiting for " + what);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

export function skipOrFail(t, why) {
  if (process.env.CI)
    throw new Error(why);
  t.skip(why);
}

// Where the program writes its MCP endpoint (url and token) in a home
// made by makeHome.
export function endpointFile(home) {
  return join(home.env.XDG_CONFIG_HOME, "dev.tarnwick.ossel", "mcp.json");
}

// The folder holding the official MCP SDK client (its npm folder) and the
// agent-side helpers every suite drives it with.
export const sdkPeerFolder = join(dirname(fileURLToPath(import.meta.url)), "../../mcp/tests/sdk_peer");

// Those helpers (newClient, httpTransport, relayTransport, failure), loaded
// only when a test needs them, so that a missing SDK skips only its tests.
export const sdkPeer = () => import(pathToFileURL(join(sdkPeerFolder, "peer.mjs")).href);

// The official MCP SDK client, connected as the agent to the endpoint of
// the program running in `home`.
export async function connectAgent(home, name) {
  const fromPeer = createRequire(join(sdkPeerFolder, "package.json"));
  const { Client } = await import(pathToFileURL(fromPeer.resolve("@modelcontextprotocol/sdk/client/index.js")).href);
  const { StreamableHTTPClientTransport } = await import(pathToFileURL(fromPeer.resolve("@modelcontextprotocol/sdk/client/streamableHttp.js")).href);
  const { url, token } = JSON.parse(readFileSync(endpointFile(home), "utf8"));
  const client = new Client({ name, version: "1.0.0" });
  await client.connect(new StreamableHTTPClientTransport(new URL(url), { requestInit: { headers: { Authorization: `Bearer ${token}` } } }));
  return client;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Drags `paths` from another program (the drag source) and drops them on
// the screen point `at` ([x, y]) with the mouse, as a person would
// (xdotool). `afterDrop` runs while the source still offers the files; the
// source ends after it.
export async function dropFromOutside(dragSource, paths, [x, y], afterDrop = async () => undefined) {
  const source = spawn(dragSource, paths, { stdio: "ignore" });
  try {
    await sleep(800);
    spawnSync("xdotool", ["mousemove", "100", "100", "mousedown", "1"]);
    for (let step = 1; step <= 20; ++step) {
      spawnSync("xdotool", ["mousemove", String(100 + ((x - 100) * step) / 20), String(100 + ((y - 100) * step) / 20)]);
      await sleep(30);
    }
    await sleep(200);
    spawnSync("xdotool", ["mouseup", "1"]);
    return await afterDrop();
  } finally {
    source.kill();
  }
}

async function freePort() {
  return await new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForDriver(url, child) {
  for (let i = 0; i < 200; ++i) {
    if (child.exitCode !== null)
      throw new Error("WebKitWebDriver ended with " + child.exitCode);
    try {
      const answer = await fetch(url + "/status");
      if (answer.ok)
        return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error("WebKitWebDriver did not start");
}

// A fresh home for the program's files (configuration, web view storage),
// removed by `cleanup`. Pass the same one to several windows to test what
// survives a restart.
export function makeHome() {
  const root = mkdtempSync(join(tmpdir(), "tarnwick-e2e-"));
  return {
    root,
    env: {
      HOME: root,
      XDG_CONFIG_HOME: join(root, "config"),
      XDG_DATA_HOME: join(root, "data"),
      XDG_CACHE_HOME: join(root, "cache"),
      // Mesa's shader cache is written by the web view's helper processes,
      // which may outlive the window for a while: without it the home can
      // be removed at once.
      MESA_SHADER_CACHE_DISABLE: "true",
      MESA_GLSL_CACHE_DISABLE: "true",
    },
    cleanup() {
      // A helper process that is still ending may write meanwhile: a home
      // left behind in the temporary folder is reported, not a failure.
      try {
        rmSync(root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
      } catch (error) {
        console.error(`# left ${root} behind: ${error.message}`);
      }
    },
  };
}

export async function openWindow({ binary, args = [], env = {} }) {
  const port = await freePort();
  const child = spawn("WebKitWebDriver", ["--port=" + port, "--host=127.0.0.1"], {
    env: { ...process.env, ...env },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let driverLog = "";
  child.stderr.on("data", (chunk) => (driverLog += chunk));
  const url = "http://127.0.0.1:" + port;
  try {
    await waitForDriver(url, child);
  } catch (error) {
    child.kill();
    throw new Error(error.message + "\n" + driverLog);
  }
  const driver = await new Builder()
    .usingServer(url)
    .withCapabilities({ browserName, "webkitgtk:browserOptions": { binary, args: ["--automation", ...args] } })
    .build();
  await driver.manage().setTimeouts({ script: 120000 });

  const app = {
    driver,
    // Runs the bridge's invoke in the page and reports its outcome.
    async call(name, callArgs) {
      return await driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         window.__TARNWICK__.invoke(arguments[0], arguments[1]).then(
           (value) => done({ ok: true, value }),
           (error) => done({ ok: false, error }));`,
        name,
        callArgs);
    },
    async script(body, ...values) {
      return await driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         (async (...values) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1)).then(done, (error) => done({ thrown: String(error) }));`,
        ...values);
    },
    async waitFor(condition, timeout = 10000) {
      return await driver.wait(async () => await driver.executeScript(condition), timeout);
    },
    async screenshot(name) {
      // Two animation frames: what the page last changed is then on screen.
      await driver.executeAsyncScript("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));");
      const folder = process.env.TARNWICK_ARTIFACTS || join(tmpdir(), "tarnwick-artifacts");
      mkdirSync(folder, { recursive: true });
      const path = join(folder, name + ".png");
      writeFileSync(path, Buffer.from(await driver.takeScreenshot(), "base64"));
      return path;
    },
    async close() {
      try {
        await driver.quit();
      } finally {
        child.kill();
      }
    },
  };
  return app;
}
