// The program's window under the agents' load: it opens with a home of
// its own, tells where the endpoint listens, and keeps running the
// window's own commands (listings, the shared timeline's loads and edits,
// keeping the agents' changes of the shared page) until told to stop.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { makeHome, openWindow, until } from "../../../../test-support/e2e/harness.mjs";
import { sharedBoard, sharedTimeline } from "./agents.mjs";

export async function startWindow(program) {
  const home = makeHome();
  const config = join(home.root, "config", "dev.tarnwick.ossel");
  const app = await openWindow({ binary: program, env: { ...home.env, TARNWICK_OSSEL_CONFIG_DIR: config } });
  await app.waitFor("return !!document.querySelector('[data-testid=app] [data-testid=welcome]')", 30000);
  const endpoint = await until("mcp.json", () => existsSync(join(config, "mcp.json")) && JSON.parse(readFileSync(join(config, "mcp.json"), "utf8")), 20000);
  return { app, home, config, endpoint };
}

// One round of the window's commands, run in the page; answers what each
// did and the titles of the scenes it added.
const round = `
  const [round, timeline, board] = arguments;
  // What is waiting, for the report of a round that never ends.
  window.__loadPending ??= new Map();
  let next = 0;
  const call = async (name, args) => {
    const started = performance.now();
    const id = round + "." + next++;
    window.__loadPending.set(id, { name, args, started });
    try {
      return { name, value: await window.__TARNWICK__.invoke(name, args), ms: performance.now() - started };
    } catch (error) {
      return { name, error: String(error?.message ?? error), args, ms: performance.now() - started };
    } finally {
      window.__loadPending.delete(id);
    }
  };
  const request = (request) => call("project_request", { request });
  const title = "window scene " + round;
  const results = await Promise.all([
    call("project_current", {}),
    call("project_list", {}),
    call("mcp_status", {}),
    request({ request: "list", path: "" }),
    request({ request: "pages" }),
    request({ request: "loadTimeline", path: timeline }),
    request({ request: "editTimeline", path: timeline, op: { op: "addScene", title } }),
    request({ request: "search", query: "shared", includeHidden: false, includeArchive: false }),
    request({ request: "readReview", path: board }),
  ]);
  const kept = await request({ request: "keepChanges", path: board });
  return { results: [...results, kept], title };
`;

// Runs rounds until `stop()` is called; `finished` answers the failures,
// the titles added and the commands' latencies.
export function driveWindow(app) {
  let stopping = false;
  const failures = [];
  const titles = [];
  const latencies = [];
  const finished = (async () => {
    for (let n = 0; !stopping; ++n) {
      let outcome;
      try {
        outcome = await app.script(round, n, sharedTimeline, sharedBoard);
      } catch (error) {
        const pending = await app.driver.executeScript(
          "const now = performance.now(); return [...(window.__loadPending ?? new Map()).values()].map((c) => c.name + ' ' + JSON.stringify(c.args) + ' waiting ' + Math.round(now - c.started) + ' ms')")
          .catch((why) => [String(why)]);
        failures.push(`the window's round ${n} failed: ${error.name} ${error.message}; pending:\n${pending.join("\n")}`);
        break;
      }
      if (outcome?.thrown) {
        failures.push("the window's round threw " + outcome.thrown);
        break;
      }
      for (const [i, result] of outcome.results.entries()) {
        latencies.push(result.ms);
        // Keeping the shared page's changes when the agents have not
        // written it since the last keep is an error the call earned.
        const kept = i === outcome.results.length - 1;
        if (kept && result.error === `"${sharedBoard}" has no agent changes to review`)
          continue;
        if (result.error !== undefined)
          failures.push(`window ${result.name} ${JSON.stringify(result.args)}: ${result.error}`);
      }
      const edit = outcome.results[6];
      if (edit.error === undefined)
        titles.push(outcome.title);
    }
    return { failures, titles, latencies };
  })();
  return { finished, stop: () => { stopping = true; } };
}

export { performance };
