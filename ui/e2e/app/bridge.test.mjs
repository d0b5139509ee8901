// The program's own window: its front end under the window's policy, and
// the shell answering through the bridge.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { makeHome, missingPeer, openWindow, skipOrFail } from "../../../test-support/e2e/harness.mjs";

const program = process.env.TARNWICK_APP;
const missing = missingPeer() ?? (program ? null : "TARNWICK_APP is not set (run through ctest)");

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

describe("the program", () => {
  test("opens its window and answers through the bridge", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const home = makeHome();
    const app = await openWindow({ binary: program, env: home.env });
    try {
      await app.waitFor("return document.readyState === 'complete' && !!window.__TARNWICK__");
      assert.equal(await app.driver.getTitle(), "Tarnwick Ossel");
      // The embedded front end starts under the window's policy (no eval,
      // hashed scripts only) and draws its frame.
      await app.waitFor("return !!document.querySelector('[data-testid=app] [data-testid=window-strip]')");
      const status = await app.call("mcp_status", {});
      assert.equal(status.ok, true);
      assert.equal(typeof status.value.listening, "boolean");
      const projects = await app.call("project_list", {});
      assert.equal(projects.ok, true);
      assert.ok(Array.isArray(projects.value));
      assert.deepEqual(await app.call("no_such_command", {}), { ok: false, error: 'command "no_such_command" not found' });
      assert.deepEqual(await app.call("window:set_title", {}), { ok: false, error: 'window command "set_title" is not allowed' });
      await app.driver.manage().window().setRect({ width: 300, height: 200 });
      await sleep(300);
      const [width, height] = await app.driver.executeScript("return [innerWidth, innerHeight]");
      assert.ok(width >= 900 && height >= 560, `shrunk to ${width} x ${height}`);
      await app.screenshot("program-start");
    } finally {
      await app.close();
      home.cleanup();
    }
  });
});
