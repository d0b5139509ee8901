// One whole run: the program's window opened, the project made, the clients
// and the window's commands at once under a watchdog, then the final state
// checked against the model. Needs the display of scripts/with-display.sh.
import { join } from "node:path";
import { Calls, checkModel, connect, figures, newModel, runClient, setUpProject, watchdog } from "./agents.mjs";
import { driveWindow, performance, startWindow } from "./window.mjs";

// { clients, calls, seed, limit (ms a call may take), shared (contested
// pages), window (drive its commands too) }
export async function runLoad(program, { clients, calls: count, seed = 1, limit = 60000, shared = 16, window = true }) {
  const { app, home, endpoint } = await startWindow(program);
  const calls = new Calls();
  const model = newModel();
  const opened = [];
  const report = { failures: calls.failures, problems: [], pending: "" };
  try {
    const folder = join(home.root, "projects", "Many Agents");
    const setup = await connect(endpoint.url, endpoint.token, "setup");
    opened.push(setup);
    await setUpProject(calls, setup, folder, shared);
    await app.waitFor("return !!document.querySelector('[data-testid=project-panel]')", 30000);
    for (let i = 0; i < clients; ++i)
      opened.push(await connect(endpoint.url, endpoint.token, `c${i}`));
    calls.latencies.length = 0;
    calls.byTool.clear();

    const dog = watchdog(calls, limit);
    const windowRun = window ? driveWindow(app) : null;
    const started = performance.now();
    const agents = Promise.all(opened.slice(1).map((client, index) =>
      runClient({ calls, model, client, index, count, seed, shared })));
    try {
      await Promise.race([agents, dog.tripped]);
    } catch (error) {
      report.pending = error.message;
      calls.fail(error.message);
      return report;
    } finally {
      dog.stop();
    }
    const seconds = (performance.now() - started) / 1000;
    report.figures = figures(calls.latencies, seconds);
    report.byTool = new Map([...calls.byTool].map(([name, latencies]) => [name, figures(latencies, seconds)]));
    report.latenciesByTool = calls.byTool;
    let windowScenes = [];
    if (windowRun) {
      windowRun.stop();
      const outcome = await windowRun.finished;
      calls.failures.push(...outcome.failures);
      windowScenes = outcome.titles;
      report.windowFigures = figures(outcome.latencies, seconds);
    }
    report.problems = await checkModel({ calls, model, client: setup, root: folder, shared, windowScenes });
    report.renameMisses = model.renameMisses;
    report.screenshot = await app.screenshot("load-after");
    return report;
  } finally {
    await Promise.all(opened.map((client) => client.close().catch(() => {})));
    await app.close().catch(() => {});
    home.cleanup();
  }
}

// The reference: the same kinds of calls from one client in sequence.
export async function runSequence(program, { calls: count, seed = 1, shared = 16 }) {
  const { app, home, endpoint } = await startWindow(program);
  const calls = new Calls();
  const model = newModel();
  try {
    const folder = join(home.root, "projects", "One Agent");
    const client = await connect(endpoint.url, endpoint.token, "one");
    try {
      await setUpProject(calls, client, folder, shared);
      calls.latencies.length = 0;
      calls.byTool.clear();
      const started = performance.now();
      await runClient({ calls, model, client, index: 0, count, seed, shared });
      const seconds = (performance.now() - started) / 1000;
      const result = { failures: calls.failures, figures: figures(calls.latencies, seconds) };
      result.byTool = new Map([...calls.byTool].map(([name, latencies]) => [name, figures(latencies, seconds)]));
      result.problems = await checkModel({ calls, model, client, root: folder, shared, windowScenes: [] });
      return result;
    } finally {
      await client.close().catch(() => {});
    }
  } finally {
    await app.close().catch(() => {});
    home.cleanup();
  }
}
