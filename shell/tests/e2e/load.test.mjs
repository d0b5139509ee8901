// Many agents at once on the running program (a bounded run; the full one
// is bench/load): every client's calls succeed unless the model says they
// lose a contest, the final project equals the model of what succeeded,
// and no call waits past the watchdog's limit.
// Environment (set by ctest): TARNWICK_APP, TARNWICK_ARTIFACTS, and
// optionally LOAD_CLIENTS, LOAD_CALLS, LOAD_SEED.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, test } from "node:test";
import { missingPeer, skipOrFail } from "../../../test-support/e2e/harness.mjs";
import { describeFigures } from "./load/agents.mjs";
import { runLoad } from "./load/run.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, "../../..");
const program = process.env.TARNWICK_APP;
const missing = missingPeer()
  ?? (program ? null : "TARNWICK_APP is not set (run through ctest)")
  ?? (existsSync(join(root, "mcp/tests/sdk_peer/node_modules")) ? null : "mcp/tests/sdk_peer/node_modules is missing (scripts/setup.sh)");

describe("many agents at once", () => {
  test("official SDK clients and the window's commands on one project lose nothing and wait for nothing", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const clients = Number(process.env.LOAD_CLIENTS ?? 64);
    const calls = Number(process.env.LOAD_CALLS ?? 40);
    const seed = Number(process.env.LOAD_SEED ?? 1);
    const report = await runLoad(program, { clients, calls, seed, limit: 60000 });
    assert.equal(report.pending, "", "a call waited past the watchdog");
    assert.deepEqual(report.failures, [], "calls failed that the model expects to succeed");
    assert.deepEqual(report.problems, [], "the final state differs from the model");
    t.diagnostic(describeFigures(`${clients} clients x ${calls} calls`, report.figures));
    t.diagnostic(describeFigures("the window's commands meanwhile", report.windowFigures));
    t.diagnostic(`contested renames lost: ${report.renameMisses}`);
  });
});
