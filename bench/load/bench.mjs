// Many agents at once, the full form: 64 official MCP SDK clients making
// 1,000 mixed tool calls each on one project of the running program while
// the window's commands run too, beside the reference: the same mix of
// calls from one client in sequence. Prints requests per second and the
// latency percentiles of each, and checks the final state as the test does.
// Needs a display:
//   scripts/with-display.sh node bench/load/bench.mjs BUILD_DIR [CLIENTS CALLS REFERENCE_CALLS]
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describeFigures, figures } from "../../shell/tests/e2e/load/agents.mjs";
import { runLoad, runSequence } from "../../shell/tests/e2e/load/run.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
const build = resolve(process.argv[2] ?? join(here, "../../build"));
const clients = Number(process.argv[3] ?? 64);
const calls = Number(process.argv[4] ?? 1000);
const referenceCalls = Number(process.argv[5] ?? 4000);
const program = join(build, "bin/tarnwick-ossel");
// The tools whose calls take the project's reviews lock: page writes and
// reads, renames and moves, and the listings that mark pages in review.
const reviewTools = ["write_text_file", "read_text_file", "rename_path", "move_path", "list_files", "find_files", "list_pages", "list_timelines"];

function verdict(label, report) {
  const wrong = [...report.failures, ...report.problems];
  if (report.pending)
    console.log(`${label}: stopped by the watchdog\n${report.pending}`);
  if (wrong.length > 0) {
    console.log(`${label}: ${wrong.length} differences from the model, the first:\n${wrong.slice(0, 20).join("\n")}`);
    process.exitCode = 1;
  }
}

const reference = await runSequence(program, { calls: referenceCalls });
verdict("reference", reference);
const load = await runLoad(program, { clients, calls, limit: 120000 });
verdict("mixed load", load);
console.log(describeFigures(`reference: 1 client in sequence x ${referenceCalls} calls`, reference.figures));
if (load.figures) {
  console.log(describeFigures(`mixed load: ${clients} clients x ${calls} calls`, load.figures));
  console.log(describeFigures("  the window's commands meanwhile", load.windowFigures));
  const reviewLatencies = reviewTools.flatMap((name) => load.latenciesByTool.get(name) ?? []);
  console.log(describeFigures("  calls that take the reviews lock", figures(reviewLatencies, load.figures.seconds)));
  console.log(`  contested renames lost (earned errors): ${load.renameMisses}`);
  console.log(`  throughput against the reference: ${(load.figures.perSecond / reference.figures.perSecond).toFixed(2)}x`);
  console.log("by tool, mixed load beside the reference (p50 / p99 ms):");
  for (const [name, f] of [...load.byTool].sort((a, b) => b[1].p99 - a[1].p99)) {
    const alone = reference.byTool.get(name);
    const beside = alone ? `${alone.p50.toFixed(1)} / ${alone.p99.toFixed(1)}` : "-";
    console.log(`  ${name.padEnd(16)} ${String(f.calls).padStart(6)} calls  ${f.p50.toFixed(1)} / ${f.p99.toFixed(1)}   alone ${beside}`);
  }
}
