// Many agents at once on one project of the running program: N official
// MCP SDK clients over the endpoint's Streamable HTTP, each making M mixed
// tool calls, beside the window's own commands. Each client owns its pages,
// its media and its timeline, so their final state follows from the calls
// that succeeded; a few shared operations are contested on purpose and
// their outcome is read back (one winner per contested rename, every added
// scene of the shared timeline kept, the shared page holding one of the
// texts written to it).
//
// Used by shell/tests/e2e/load.test.mjs (a bounded run) and by
// bench/load/bench.mjs (the full run, with its figures).
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { sdkPeer } from "../../../../test-support/e2e/harness.mjs";

export const sharedTimeline = "shared/Timeline";
export const sharedBoard = "shared/board.md";
const maxUndoSteps = 100;
// A one-pixel PNG, imported again and again under new names.
const pixel = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
const pixelBytes = Buffer.from(pixel, "base64");

// A small seeded generator, so a failing run can be repeated.
function generator(seed) {
  let state = seed >>> 0 || 1;
  return () => {
    state ^= state << 13;
    state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5;
    state >>>= 0;
    return state / 4294967296;
  };
}

function pick(random, items) {
  return items[Math.floor(random() * items.length)];
}

function textOf(result) {
  return result?.content?.map((item) => item.text ?? "").join("") ?? "";
}

// Every call in flight, for the watchdog's report.
export class Calls {
  constructor() {
    this.pending = new Map();
    this.next = 0;
    this.latencies = [];
    this.failures = [];
    this.counts = new Map(); // who -> calls made
    this.byTool = new Map(); // tool -> latencies
  }

  async run(who, name, args, body) {
    const id = this.next++;
    const started = performance.now();
    this.pending.set(id, { who, name, args, started });
    this.counts.set(who, (this.counts.get(who) ?? 0) + 1);
    try {
      return await body();
    } finally {
      this.pending.delete(id);
      const took = performance.now() - started;
      this.latencies.push(took);
      if (!this.byTool.has(name))
        this.byTool.set(name, []);
      this.byTool.get(name).push(took);
    }
  }

  fail(message) {
    this.failures.push(message);
  }

  // What is still waiting, oldest first, as text.
  dump(now = performance.now()) {
    return [...this.pending.values()]
      .sort((a, b) => a.started - b.started)
      .map((call) => `${call.who} ${call.name} ${JSON.stringify(call.args).slice(0, 200)} waiting ${Math.round(now - call.started)} ms`)
      .join("\n");
  }
}

// Rejects once any call has waited longer than `limit` ms, with what is
// pending; `stop` ends it.
export function watchdog(calls, limit) {
  let timer;
  const tripped = new Promise((_, reject) => {
    timer = setInterval(() => {
      const now = performance.now();
      for (const call of calls.pending.values()) {
        if (now - call.started > limit) {
          clearInterval(timer);
          reject(new Error(`no answer within ${limit} ms; pending:\n${calls.dump(now)}`));
          return;
        }
      }
    }, 250);
  });
  tripped.catch(() => {});
  return { tripped, stop: () => clearInterval(timer) };
}

export async function connect(url, token, name) {
  const { httpTransport, newClient } = await sdkPeer();
  const client = newClient(name);
  await client.connect(httpTransport(url, token));
  return client;
}

// One tool call: its result, or the thrown error as { thrown }.
async function call(calls, who, client, name, args) {
  return await calls.run(who, name, args, async () => {
    try {
      return await client.callTool({ name, arguments: args }, undefined, { timeout: 600000 });
    } catch (error) {
      return { thrown: String(error?.message ?? error) };
    }
  });
}

// A call that must succeed: a tool error or a thrown one is recorded as a
// failure the calls did not earn.
async function must(calls, who, client, name, args) {
  const result = await call(calls, who, client, name, args);
  if (result.thrown || result.isError) {
    calls.fail(`${who} ${name} ${JSON.stringify(args)}: ${result.thrown ?? textOf(result)}`);
    return null;
  }
  return result.structuredContent ?? {};
}

// The project every client works on, with its shared items.
export async function setUpProject(calls, client, folder, shared) {
  const created = await must(calls, "setup", client, "create_project", { path: folder, title: "Many Agents" });
  if (!created)
    throw new Error("create_project failed: " + calls.failures.join("\n"));
  for (let j = 0; j < shared; ++j)
    await must(calls, "setup", client, "write_text_file", { path: `shared/s${j}.md`, content: `# Shared ${j}\n` });
  await must(calls, "setup", client, "write_text_file", { path: sharedBoard, content: "# Board\n" });
  await must(calls, "setup", client, "create_timeline", { folder: "shared", name: "Timeline" });
}

// What each client did that succeeded, and the shared outcomes.
export function newModel() {
  return {
    clients: [],
    renameWinners: new Map(), // shared index -> [client names that renamed it]
    sharedScenes: new Set(),
    boardTexts: new Set(["# Board\n"]),
    renameMisses: 0, // contested renames lost: errors the calls earned
  };
}

// One client's run of `count` calls.
export async function runClient({ calls, model, client, index, count, seed, shared }) {
  const who = `c${index}`;
  const base = `agents/${who}`;
  const random = generator(seed * 7919 + index + 1);
  const own = {
    who,
    base,
    pages: new Map(), // path -> text
    media: new Set(),
    folders: new Set(), // empty folders of its own, made and renamed
    scenes: [], // { id, title, duration }
    undo: [],
    redo: [],
  };
  model.clients.push(own);
  let serial = 0;
  const timeline = `${base}/Timeline`;
  if (!await must(calls, who, client, "create_timeline", { folder: base, name: "Timeline" }))
    return own;

  const snapshot = () => own.scenes.map((scene) => ({ ...scene }));
  const edited = (before) => {
    own.undo.push(before);
    if (own.undo.length > maxUndoSteps)
      own.undo.shift();
    own.redo = [];
  };
  const pagePaths = () => [...own.pages.keys()];

  const actions = [
    // Page writes: a new page or a new text for one of its own.
    [6, async () => {
      const path = own.pages.size > 0 && random() < 0.5 ? pick(random, pagePaths()) : `${base}/p${serial}.md`;
      const content = `# ${who} ${serial}\n\nWritten by ${who} as its call ${serial}.\n`;
      const answer = await must(calls, who, client, "write_text_file", { path, content });
      if (answer) {
        if (answer.path !== path)
          calls.fail(`${who} write_text_file ${path} answered the path ${answer.path}`);
        own.pages.set(path, content);
      }
    }],
    // Its own page read back: the last text written.
    [3, async () => {
      if (own.pages.size === 0)
        return;
      const path = pick(random, pagePaths());
      const answer = await must(calls, who, client, "read_text_file", { path });
      if (answer && answer.content !== own.pages.get(path))
        calls.fail(`${who} read_text_file ${path} read ${JSON.stringify(answer.content)} after writing ${JSON.stringify(own.pages.get(path))}`);
    }],
    // Renames and moves of its own pages.
    [3, async () => {
      if (own.pages.size === 0)
        return;
      const path = pick(random, pagePaths());
      const folder = path.slice(0, path.lastIndexOf("/"));
      let answer;
      let expected;
      if (random() < 0.5 || folder !== base) {
        const name = `r${serial}.md`;
        expected = `${folder}/${name}`;
        answer = await must(calls, who, client, "rename_path", { path, name });
      } else {
        expected = `${base}/moved/${path.slice(path.lastIndexOf("/") + 1)}`;
        // A move needs its folder.
        if (!own.moveFolder) {
          if (!await must(calls, who, client, "create_folder", { path: `${base}/moved` }))
            return;
          own.moveFolder = true;
        }
        answer = await must(calls, who, client, "move_path", { path, folder: `${base}/moved` });
      }
      if (answer) {
        if (answer.path !== expected)
          calls.fail(`${who} moving ${path} answered ${answer.path}, not ${expected}`);
        own.pages.set(answer.path, own.pages.get(path));
        own.pages.delete(path);
      }
    }],
    // Folders of its own made and renamed while others list the project.
    [1, async () => {
      const path = `${base}/d${serial}`;
      if (await must(calls, who, client, "create_folder", { path }))
        own.folders.add(path);
    }],
    [1, async () => {
      if (own.folders.size === 0)
        return;
      const path = pick(random, [...own.folders]);
      const answer = await must(calls, who, client, "rename_path", { path, name: `e${serial}` });
      if (answer) {
        own.folders.delete(path);
        own.folders.add(answer.path);
      }
    }],
    // Timeline edits of its own timeline, undo and redo among them.
    [5, async () => {
      const before = snapshot();
      const title = `${who} scene ${serial}`;
      const duration = 1 + (serial % 7);
      const answer = await must(calls, who, client, "add_scene", { timeline, title, duration });
      if (answer) {
        own.scenes.push({ id: answer.sceneId, title, duration });
        edited(before);
      }
    }],
    [2, async () => {
      if (own.scenes.length === 0)
        return;
      const before = snapshot();
      const scene = pick(random, own.scenes);
      const title = `${who} retitled ${serial}`;
      if (await must(calls, who, client, "update_scene", { timeline, scene_id: scene.id, title })) {
        scene.title = title;
        edited(before);
      }
    }],
    [1, async () => {
      if (own.scenes.length === 0)
        return;
      const before = snapshot();
      const scene = pick(random, own.scenes);
      if (await must(calls, who, client, "remove_scene", { timeline, scene_id: scene.id })) {
        own.scenes = own.scenes.filter((other) => other !== scene);
        edited(before);
      }
    }],
    [1, async () => {
      if (own.undo.length === 0)
        return;
      if (await must(calls, who, client, "undo_timeline", { timeline })) {
        own.redo.push(snapshot());
        own.scenes = own.undo.pop();
      }
    }],
    [1, async () => {
      if (own.redo.length === 0)
        return;
      if (await must(calls, who, client, "redo_timeline", { timeline })) {
        own.undo.push(snapshot());
        own.scenes = own.redo.pop();
      }
    }],
    // Imports into its own media folder.
    [2, async () => {
      const name = `m${serial}.png`;
      const answer = await must(calls, who, client, "import_media", { source: `data:image/png;base64,${pixel}`, folder: `${base}/media`, name });
      if (answer) {
        if (answer.path !== `${base}/media/${name}`)
          calls.fail(`${who} import_media ${name} answered ${answer.path}`);
        own.media.add(answer.path);
      }
    }],
    // Listings and reads.
    [1, async () => void await must(calls, who, client, "list_files", { depth: 3 })],
    [1, async () => void await must(calls, who, client, "list_pages", {})],
    [1, async () => void await must(calls, who, client, "list_timelines", {})],
    [1, async () => void await must(calls, who, client, "find_files", { query: who + "/" })],
    [1, async () => {
      const answer = await must(calls, who, client, "get_timeline", { timeline });
      if (answer) {
        const got = (answer.scenes ?? []).map((scene) => scene.title).join(" | ");
        const wanted = own.scenes.map((scene) => scene.title).join(" | ");
        if (got !== wanted)
          calls.fail(`${who} get_timeline read [${got}] where the model has [${wanted}]`);
      }
    }],
    // Contested: renaming a shared page another client may have renamed.
    [1, async () => {
      const j = Math.floor(random() * shared);
      const result = await call(calls, who, client, "rename_path", { path: `shared/s${j}.md`, name: `s${j}-${who}.md` });
      if (result.thrown) {
        calls.fail(`${who} rename_path shared/s${j}.md threw ${result.thrown}`);
      } else if (result.isError) {
        if (textOf(result) !== `"shared/s${j}.md" does not exist`)
          calls.fail(`${who} rename_path shared/s${j}.md: ${textOf(result)}`);
        ++model.renameMisses;
      } else {
        const winners = model.renameWinners.get(j) ?? [];
        winners.push(who);
        model.renameWinners.set(j, winners);
      }
    }],
    // Contested: scenes added to the shared timeline, and the shared page.
    [1, async () => {
      const title = `${who} shared ${serial}`;
      if (await must(calls, who, client, "add_scene", { timeline: sharedTimeline, title }))
        model.sharedScenes.add(title);
    }],
    [1, async () => {
      const content = `# Board\n\n${who} wrote this as its call ${serial}.\n`;
      model.boardTexts.add(content);
      await must(calls, who, client, "write_text_file", { path: sharedBoard, content });
    }],
  ];
  const total = actions.reduce((sum, [weight]) => sum + weight, 0);
  while ((calls.counts.get(who) ?? 0) < count) {
    let roll = random() * total;
    let chosen = actions[0][1];
    for (const [weight, action] of actions) {
      roll -= weight;
      if (roll < 0) {
        chosen = action;
        break;
      }
    }
    await chosen();
    ++serial;
  }
  return own;
}

// Every file and empty folder under `folder` of the project on disk, as
// project paths.
function filesUnder(root, folder) {
  const found = [];
  const walk = (relative) => {
    const absolute = join(root, relative);
    if (!existsSync(absolute))
      return;
    const names = readdirSync(absolute);
    if (names.length === 0 && relative !== folder)
      found.push(relative + "/");
    for (const name of names) {
      const path = `${relative}/${name}`;
      if (statSync(join(root, path)).isDirectory())
        walk(path);
      else
        found.push(path);
    }
  };
  walk(folder);
  return found.sort();
}

// The final state against the model: read from the disk and through a
// fresh client. Answers the list of differences.
export async function checkModel({ calls, model, client, root, shared, windowScenes }) {
  const problems = [];
  for (const own of model.clients) {
    const wanted = [...own.pages.keys(), ...own.media, ...[...own.folders].map((path) => path + "/")].sort();
    const onDisk = filesUnder(root, own.base).filter((path) => !path.startsWith(`${own.base}/Timeline/`));
    if (JSON.stringify(onDisk) !== JSON.stringify(wanted))
      problems.push(`${own.who}: the files are ${JSON.stringify(onDisk)}, the model has ${JSON.stringify(wanted)}`);
    for (const [path, text] of own.pages) {
      const absolute = join(root, path);
      if (existsSync(absolute) && readFileSync(absolute, "utf8") !== text)
        problems.push(`${path} holds ${JSON.stringify(readFileSync(absolute, "utf8"))}, not ${JSON.stringify(text)}`);
    }
    for (const path of own.media) {
      const absolute = join(root, path);
      if (existsSync(absolute) && !readFileSync(absolute).equals(pixelBytes))
        problems.push(`${path} is not the imported picture`);
    }
    const timeline = await must(calls, "check", client, "get_timeline", { timeline: `${own.base}/Timeline` });
    const got = (timeline?.scenes ?? []).map((scene) => `${scene.title} (${scene.duration})`).join(" | ");
    const wantedScenes = own.scenes.map((scene) => `${scene.title} (${scene.duration})`).join(" | ");
    if (got !== wantedScenes)
      problems.push(`${own.who}/Timeline has [${got}], the model [${wantedScenes}]`);
  }
  const sharedFiles = filesUnder(root, "shared").filter((path) => !path.startsWith(`${sharedTimeline}/`));
  for (let j = 0; j < shared; ++j) {
    const winners = model.renameWinners.get(j) ?? [];
    const names = sharedFiles.filter((path) => path === `shared/s${j}.md` || path.startsWith(`shared/s${j}-`));
    const wanted = winners.length === 0 ? [`shared/s${j}.md`] : [`shared/s${j}-${winners[0]}.md`];
    if (winners.length > 1)
      problems.push(`shared/s${j}.md was renamed by ${winners.join(", ")}`);
    if (JSON.stringify(names) !== JSON.stringify(wanted))
      problems.push(`shared/s${j}: the files are ${JSON.stringify(names)}, the model has ${JSON.stringify(wanted)}`);
    else if (readFileSync(join(root, names[0]), "utf8") !== `# Shared ${j}\n`)
      problems.push(`${names[0]} lost its text`);
  }
  const board = readFileSync(join(root, sharedBoard), "utf8");
  if (!model.boardTexts.has(board))
    problems.push(`${sharedBoard} holds a text no one wrote: ${JSON.stringify(board)}`);
  const timeline = await must(calls, "check", client, "get_timeline", { timeline: sharedTimeline });
  const titles = (timeline?.scenes ?? []).map((scene) => scene.title);
  const wantedTitles = new Set([...model.sharedScenes, ...windowScenes]);
  const missing = [...wantedTitles].filter((title) => !titles.includes(title));
  const extra = titles.filter((title) => !wantedTitles.has(title));
  if (missing.length > 0 || extra.length > 0 || titles.length !== wantedTitles.size)
    problems.push(`${sharedTimeline}: missing ${JSON.stringify(missing)}, unexpected ${JSON.stringify(extra)}, ${titles.length} scenes for ${wantedTitles.size}`);
  return problems;
}

// Requests per second and latency percentiles of the recorded calls.
export function figures(latencies, seconds) {
  const sorted = [...latencies].sort((a, b) => a - b);
  const at = (fraction) => sorted.length === 0 ? 0 : sorted[Math.min(sorted.length - 1, Math.floor(fraction * sorted.length))];
  return {
    calls: sorted.length,
    seconds,
    perSecond: sorted.length / seconds,
    p50: at(0.5),
    p99: at(0.99),
    max: sorted.length === 0 ? 0 : sorted[sorted.length - 1],
  };
}

export function describeFigures(label, f) {
  return `${label}: ${f.calls} calls in ${f.seconds.toFixed(1)} s, ${f.perSecond.toFixed(0)} req/s, p50 ${f.p50.toFixed(1)} ms, p99 ${f.p99.toFixed(1)} ms, max ${f.max.toFixed(1)} ms`;
}
