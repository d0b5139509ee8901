// The timeline end to end in the real window, with the official MCP SDK
// client as the agent: it lays out three scenes with picture, video and
// sound options; the person chooses by click, by the arrow keys and by
// Enter in the full-screen chooser, each an edit seen on disk; the view's
// undo and redo and the agent's undo_timeline walk one history; the player
// plays the stage video and a sound; chapters and Home move the playhead;
// export shows its progress and ffprobe reads the MP4; an edit the rules
// refuse shows the shell's message and sends nothing.
//
// The flows need the shell's commands and the agent's tools in the
// program; a program without one fails every flow under CI and skips them
// elsewhere, with the reason that `unavailable` gives.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, test } from "node:test";
import { Key } from "selenium-webdriver";
import { connectAgent, endpointFile, makeHome, missingPeer, openWindow, skipOrFail } from "../../../test-support/e2e/harness.mjs";
// The media the browser suite makes: the agent brings them in from outside the project.
import { ffmpeg_missing, make_media } from "../timeline/media.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, "../../..");
const program = process.env.TARNWICK_APP;
const build = program ? dirname(dirname(program)) : join(root, "build");
const ffprobe = "ffprobe";
const missing = missingPeer()
  ?? (program ? null : "TARNWICK_APP is not set (run through ctest)")
  ?? (existsSync(join(root, "mcp/tests/sdk_peer/node_modules")) ? null : "mcp/tests/sdk_peer/node_modules is missing (scripts/setup.sh)")
  ?? (ffmpeg_missing() ? "ffmpeg is not installed" : null)
  ?? (spawnSync(ffprobe, ["-version"], { stdio: "ignore" }).error ? "ffprobe is not installed" : null);
const noCore = existsSync(join(build, "wasm-core", "tarnwick_core.wasm")) ? null : "this build has no WebAssembly core";

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function agentClient(home) {
  const client = await connectAgent(home, "timeline-e2e");
  return {
    client,
    // The tool's structured answer, or its error text as { error }.
    async call(name, args) {
      const answer = await client.callTool({ name, arguments: args });
      const text = answer.content?.map((part) => part.text ?? "").join("") ?? "";
      if (answer.isError)
        return { error: text };
      return answer.structuredContent ?? JSON.parse(text);
    },
  };
}

/**
 * Why the flows cannot run on this program, or none when they can. The program must answer the project commands and
 * the timeline requests (editTimeline among them), write its endpoint, run
 * the agent's project and timeline tools, and draw a timeline it is asked
 * to show. On the way it sets the project up and answers the new timeline.
 */
async function unavailable(app, home, project) {
  const waiting = (what) => ({ reason: `the program lacks what the flows need: ${what}` });
  mkdirSync(project, { recursive: true });
  const opened = await app.call("project_open", { path: project });
  if (!opened.ok && /not found|unknown/i.test(String(opened.error)))
    return waiting("it has no project_open command");
  const edited = await app.call("project_request", { request: { request: "editTimeline", path: "no such timeline",
    op: { op: "removeScene", sceneId: "scene-1" } } });
  if (!edited.ok && /not found|unknown|not available/i.test(String(edited.error)) && !/timeline/i.test(String(edited.error)))
    return waiting(`it does not answer editTimeline (${edited.error})`);
  if (!existsSync(endpointFile(home)))
    return waiting("it writes no mcp.json: the MCP endpoint is not started");
  const agent = await agentClient(home);
  try {
    const made = await agent.call("create_project", { path: project, title: "Trip" });
    if (made.error)
      return waiting(`the agent's create_project answers: ${made.error}`);
    const created = await agent.call("create_timeline", { name: "Edit" });
    if (created.error)
      return waiting(`the agent's create_timeline answers: ${created.error}`);
    const shown = await agent.call("show_in_app", { path: created.timeline });
    if (shown.error)
      return waiting(`the agent's show_in_app answers: ${shown.error}`);
    const drawn = await app.waitFor("return !!document.querySelector('.page-scroll [data-testid=player], .page-scroll .scenes-empty')", 8000)
      .then(() => true, () => false);
    if (!drawn)
      return waiting("the window's viewer does not draw a timeline it is asked to show");
    return { reason: null, timeline: created.timeline };
  } finally {
    await agent.client.close().catch(() => undefined);
  }
}

describe("the timeline with the agent, in the real window", () => {
  let app;
  let home;
  let why;
  let agent;
  let media;
  let project;
  let timeline;
  let work;

  const onDisk = () => JSON.parse(readFileSync(join(project, timeline, "metadata.json"), "utf8"));
  const selected = (part) => onDisk().scenes.flatMap((scene) => scene.parts).find((candidate) => candidate.id === part)?.selectedOptionId;
  const inPage = (selector) => `.page-scroll ${selector}`;
  const click = (selector) => app.driver.executeScript((given) => {
    const element = document.querySelector(given);
    element.scrollIntoView({ block: "center" });
    element.click();
  }, inPage(selector));
  const textOf = (selector) => app.driver.executeScript((given) => document.querySelector(given)?.textContent ?? null, inPage(selector));
  const press = (...keys) => app.driver.actions().sendKeys(...keys).perform();
  const until = async (what, check, timeout = 10000) => {
    const end = Date.now() + timeout;
    while (Date.now() < end) {
      if (await check())
        return;
      await sleep(100);
    }
    assert.fail(`timed out: ${what}`);
  };

  before(async () => {
    if (missing || noCore)
      return;
    home = makeHome();
    work = mkdtempSync(join(tmpdir(), "tarnwick-timeline-e2e-"));
    project = join(home.root, "Trip");
    app = await openWindow({ binary: program, env: home.env });
    await app.waitFor("return !!document.querySelector('[data-testid=app]')");
    ({ reason: why, timeline } = await unavailable(app, home, project));
    if (why)
      return;
    make_media(work);
    media = (name) => join(work, "media", name);
    agent = await agentClient(home);
    const option = (name, label) => ({ source: media(name), label });
    for (const scene of [
      { title: "Harbour at dawn", duration: 3, script: "The boats come in as the light rises.", parts: [
        { name: "Picture", options: [option("harbour.mp4", "Moving"), option("harbour.png", "Still")] },
        { name: "Music", options: [option("music.wav", "Strings")] }] },
      { title: "The lighthouse", duration: 3, parts: [
        { name: "Picture", options: [option("lighthouse.png", "Day"), option("lighthouse-night.png", "Night"), option("lighthouse-wide.png", "Wide")] },
        { name: "Music", continues: true }] },
      { title: "Drone over the coast", duration: 3, parts: [
        { name: "Picture", options: [option("drone.mp4", "Drone"), option("coast.png", "Coast")] },
        { name: "Narration", options: [option("voice.wav", "Take 1"), option("voice-2.wav", "Take 2")] }] },
    ]) {
      const added = await agent.call("add_scene", { timeline, ...scene });
      assert.ok(!added.error, added.error);
    }
    await agent.call("show_in_app", { path: timeline });
    await app.waitFor("return document.querySelectorAll('.page-scroll [data-scene]').length === 3", 15000);
  });

  after(async () => {
    await agent?.client.close().catch(() => undefined);
    if (app)
      await app.close();
    home?.cleanup();
    if (work)
      rmSync(work, { recursive: true, force: true });
  });

  const skip = (t) => {
    if (noCore && !missing)
      return t.skip(noCore);
    return skipOrFail(t, missing ?? why);
  };
  const blocked = () => missing || noCore || why;

  test("the three scenes with their options, on screen", async (t) => {
    if (blocked())
      return skip(t);
    assert.deepEqual(await app.driver.executeScript(() => [...document.querySelectorAll(".page-scroll .scene-title")].map((h) => h.textContent)),
      ["Harbour at dawn", "The lighthouse", "Drone over the coast"]);
    assert.equal(await textOf("[data-part=\"part-4\"] .part-continues"), "“Music” carries on from scene 1");
    await app.screenshot("timeline-scenes");
  });

  test("a click, the arrow keys and Enter in the chooser each choose, and each is on disk", async (t) => {
    if (blocked())
      return skip(t);
    await click("[data-part=\"part-3\"] button[data-option=\"option-5\"]");
    await until("the click on disk", () => selected("part-3") === "option-5");
    await press(Key.ARROW_RIGHT);
    await until("the arrow key on disk", () => selected("part-3") === "option-6");
    await click("[data-part=\"part-3\"] .chosen-media img");
    await app.waitFor("return !!document.querySelector('[data-testid=full-screen]')");
    await press(Key.ARROW_LEFT, Key.ARROW_LEFT);
    assert.equal(await app.driver.executeScript("return document.querySelector('[data-testid=full-screen-count]').textContent"), "1 / 3");
    await app.screenshot("timeline-chooser");
    await press(Key.ENTER);
    await until("Enter on disk", () => selected("part-3") === "option-4");
    await press(Key.ESCAPE);
  });

  test("the view's undo and redo and the agent's undo_timeline walk one history", async (t) => {
    if (blocked())
      return skip(t);
    await click("[data-part=\"part-1\"] button[data-option=\"option-2\"]");
    await until("the choice on disk", () => selected("part-1") === "option-2");
    const undone = await agent.call("undo_timeline", { timeline });
    assert.ok(!undone.error, undone.error);
    await until("the agent's undo in the view", async () => await app.driver.executeScript((given) =>
      document.querySelector(given)?.getAttribute("data-option"), inPage("[data-part=\"part-1\"] .alt.selected")) === "option-1");
    await app.waitFor("return !document.querySelector('.page-scroll [data-testid=timeline-redo]').disabled");
    await click("[data-testid=timeline-redo]");
    await until("the view's redo on disk", () => selected("part-1") === "option-2");
    await click("[data-testid=timeline-undo]");
    await until("the view's undo on disk", () => selected("part-1") === "option-1");
  });

  test("play: the clock runs, the stage video and a sound play; a chapter and Home move the playhead", async (t) => {
    if (blocked())
      return skip(t);
    await press(Key.HOME);
    await click("[data-testid=play]");
    await until("the clock passes 0:00.8", async () => (await textOf("[data-testid=clock]")) >= "0:00.8");
    const state = await app.driver.executeScript(() => ({
      video: !document.querySelector(".page-scroll video.stage-media")?.paused,
      sounds: [...document.querySelectorAll(".page-scroll audio[data-clip]")].filter((clip) => !clip.paused).length,
    }));
    assert.deepEqual(state, { video: true, sounds: 1 });
    await app.screenshot("timeline-playing");
    await press(" ");
    await app.driver.executeScript(() => {
      const chapter = document.querySelector(".page-scroll .chapter:nth-child(3)");
      const rect = chapter.getBoundingClientRect();
      const at = { bubbles: true, button: 0, pointerId: 1, clientX: rect.left + rect.width / 4, clientY: rect.top + 2 };
      chapter.parentElement.dispatchEvent(new PointerEvent("pointerdown", at));
      chapter.parentElement.dispatchEvent(new PointerEvent("pointerup", at));
    });
    const clock = await textOf("[data-testid=clock]");
    assert.ok(clock >= "0:06.0" && clock < "0:08.0", clock);
    await press(Key.HOME);
    assert.equal(await textOf("[data-testid=clock]"), "0:00.0 / 0:09.0");
    await click("[data-testid=player-full-screen]");
    // Home brought back the first scene's video, which loads afresh: its first frame, then the screenshot.
    await app.waitFor("return document.querySelector('.page-scroll video.stage-media')?.readyState >= 2");
    await app.screenshot("timeline-player-expanded");
    await press(Key.ESCAPE);
  });

  test("export shows its progress and writes an MP4 that ffprobe reads", async (t) => {
    if (blocked())
      return skip(t);
    await click("[data-testid=export]");
    await until("the progress", async () => /^Exporting \d+%$/.test(await textOf("[data-testid=export]") ?? ""), 20000);
    await app.waitFor("return /^Exported \".+\"\\.$/.test(document.querySelector('[data-testid=toast]')?.textContent ?? '')", 120000);
    const toast = await app.driver.executeScript("return document.querySelector('[data-testid=toast]').textContent");
    const exported = join(project, /^Exported "(.+)"\.$/.exec(toast)[1]);
    const probe = JSON.parse(execFileSync(ffprobe, ["-v", "error", "-show_streams", "-show_format", "-of", "json", exported], { encoding: "utf8" }));
    const video = probe.streams.find((stream) => stream.codec_type === "video");
    assert.equal(video.codec_name, "h264");
    assert.ok(probe.streams.some((stream) => stream.codec_type === "audio"), "the film has sound");
    assert.ok(Math.abs(Number(probe.format.duration) - 9) < 0.5, `it lasts the timeline: ${probe.format.duration}`);
  });

  test("an edit the rules refuse shows the shell's message and sends nothing", async (t) => {
    if (blocked())
      return skip(t);
    // A timeline written by hand with one part id twice: the rules find the
    // first part, which has no such option.
    const stored = onDisk();
    stored.scenes[2].parts[0].id = "part-3";
    writeFileSync(join(project, timeline, "metadata.json"), JSON.stringify(stored, null, 2) + "\n");
    await app.waitFor("return document.querySelectorAll('.page-scroll [data-part=\"part-3\"]').length === 2", 10000);
    await app.driver.executeScript(() => {
      window.__sent = [];
      document.addEventListener("tarnwick-call", (event) => window.__sent.push(String(event.detail).split("\n")[2]));
    });
    const before = readFileSync(join(project, timeline, "metadata.json"), "utf8");
    await click("[data-part=\"part-3\"] button[data-option=\"option-8\"]");
    await app.waitFor("return document.querySelector('[data-testid=toast]')?.textContent === 'part \"part-3\" has no option \"option-8\"'");
    await sleep(300);
    const sent = await app.driver.executeScript("return window.__sent");
    assert.ok(!sent.some((line) => line.includes("editTimeline")), `sent ${sent}`);
    assert.equal(readFileSync(join(project, timeline, "metadata.json"), "utf8"), before);
  });
});
