// Recording in the real window: the microphone the program opens, through
// the page's own road (WebKit's mock microphone, an audio worklet from the
// app scheme) and through the window's native capture from a real sound
// source (a PulseAudio null sink's monitor playing a known WAV); then the
// whole recording flow with the agent, once the program runs the shell's
// commands.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, unlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { Key } from "selenium-webdriver";
import { connectAgent, endpointFile, makeHome, missingPeer, openWindow, skipOrFail } from "../../../test-support/e2e/harness.mjs";
import { micName, startVirtualSource, toneFile, virtualSourceMissing } from "../../../test-support/e2e/virtual_source.mjs";

const program = process.env.TARNWICK_APP;
const missing = missingPeer() ?? (program ? null : "TARNWICK_APP is not set (run through ctest)");

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// The samples of a 24-bit mono PCM WAV file, as numbers from -1 to 1.
function samplesOf(wav) {
  const data = wav.indexOf("data", 36);
  const bytes = wav.readUInt32LE(data + 4);
  const out = new Float64Array(bytes / 3);
  for (let i = 0; i < out.length; ++i)
    out[i] = wav.readIntLE(data + 8 + 3 * i, 3) / (out[i] < 0 ? 8388608 : 8388607);
  return out;
}

// Where the sound is: the first and last sample louder than `floor`.
function soundSpan(samples, floor = 0.02) {
  let first = -1;
  let last = -1;
  samples.forEach((sample, i) => {
    if (Math.abs(sample) > floor) {
      if (first < 0)
        first = i;
      last = i;
    }
  });
  return { first, last };
}

function ffprobe(file) {
  const probe = spawnSync("ffprobe", ["-v", "error", "-show_entries", "stream=codec_name,channels,sample_rate,bits_per_sample:format=duration",
    "-of", "json", file], { encoding: "utf8" });
  assert.equal(probe.status, 0, probe.stderr);
  const read = JSON.parse(probe.stdout);
  return { ...read.streams[0], duration: Number(read.format.duration) };
}

describe("the page's own road with WebKit's mock microphone", () => {
  test("getUserMedia with the capture constraints feeds the worklet from the app scheme", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const home = makeHome();
    const app = await openWindow({ binary: program, args: ["--mock-capture-devices"], env: home.env });
    try {
      await app.waitFor("return !!window.__TARNWICK__");
      assert.equal(await app.driver.executeScript("return window.__TARNWICK__.capture"), "page");
      const got = await app.script(`
        const stream = await navigator.mediaDevices.getUserMedia({ audio: { channelCount: 1, echoCancellation: false,
          noiseSuppression: false, autoGainControl: false } });
        const context = new AudioContext({ latencyHint: "interactive" });
        await context.audioWorklet.addModule("take-worklet.js");
        const node = new AudioWorkletNode(context, "take-capture", { numberOfInputs: 1, numberOfOutputs: 1, channelCount: 1,
          channelCountMode: "explicit" });
        let frames = 0, levels = 0, loudest = 0, stopped;
        node.port.onmessage = (event) => {
          if (event.data.level !== undefined) { levels += 1; loudest = Math.max(loudest, event.data.level); }
          if (event.data.samples) frames += event.data.samples.length;
          if (event.data.stopped) stopped();
        };
        context.createMediaStreamSource(stream).connect(node).connect(context.destination);
        if (context.state === "suspended") await context.resume();
        node.port.postMessage("start");
        await new Promise((resolve) => setTimeout(resolve, 1000));
        await new Promise((resolve) => { stopped = resolve; node.port.postMessage("stop"); });
        const devices = (await navigator.mediaDevices.enumerateDevices()).filter((d) => d.kind === "audioinput");
        const label = stream.getAudioTracks()[0].label;
        stream.getTracks().forEach((track) => track.stop());
        await context.close();
        return { frames, rate: context.sampleRate, levels, loudest, label, devices: devices.length };`);
      assert.ok(got.frames > 0.7 * got.rate && got.frames < 1.5 * got.rate, JSON.stringify(got));
      assert.ok(got.levels >= 15 && got.loudest > 0, JSON.stringify(got));
      assert.ok(got.devices >= 1, JSON.stringify(got));
    } finally {
      await app.close();
      home.cleanup();
    }
  });
});

describe("the window's native capture from a real sound source", () => {
  const soundMissing = virtualSourceMissing();
  let source;
  let app;
  let home;
  let folder;

  before(async () => {
    if (missing || soundMissing)
      return;
    folder = mkdtempSync(join(tmpdir(), "tarnwick-takes-"));
    source = await startVirtualSource();
    home = makeHome();
    app = await openWindow({ binary: program, env: { ...home.env, ...source.env } });
    await app.waitFor("return !!window.__TARNWICK__");
  });

  after(async () => {
    if (app)
      await app.close();
    source?.stop();
    home?.cleanup();
    if (folder)
      rmSync(folder, { recursive: true, force: true });
  });

  const skip = (t) => skipOrFail(t, missing ?? soundMissing);

  test("lists the source, refuses what it cannot open with the browser's error names", async (t) => {
    if (missing || soundMissing)
      return skip(t);
    assert.equal(await app.driver.executeScript("return window.__TARNWICK__.capture"), "native");
    const listed = await app.call("capture:list", {});
    assert.ok(listed.ok && listed.value.some((device) => device.id === micName), JSON.stringify(listed));
    const refused = await app.call("capture:open", { deviceId: "no-such-microphone" });
    assert.deepEqual(refused, { ok: false, error: 'NotFoundError: no microphone "no-such-microphone" is connected' });
    assert.deepEqual(await app.call("capture:start", { handle: 999 }), { ok: false, error: "The microphone is not on." });
    assert.deepEqual(await app.call("capture:stop", { handle: 999 }), { ok: true, value: null });
  });

  test("records a known WAV played into the source: its length, level and peaks, read back by ffprobe", async (t) => {
    if (missing || soundMissing)
      return skip(t);
    const seconds = 2;
    const tone = await toneFile(folder, { seconds, volume: 0.5 });
    const opened = await app.call("capture:open", { deviceId: micName });
    assert.ok(opened.ok, JSON.stringify(opened));
    const { handle, sampleRate, label } = opened.value;
    assert.equal(label, "Remapped Monitor of Null Output");
    await app.script(`window.__levels = [];
      await window.__TARNWICK__.listen("capture-level", (event) => event.payload.handle === arguments[0] && window.__levels.push(event.payload.level));`,
    handle);
    await sleep(300);
    const quiet = await app.driver.executeScript("return [window.__levels.length, Math.max(0, ...window.__levels)]");
    assert.ok(quiet[0] >= 5 && quiet[1] < 0.01, `levels before the sound: ${quiet}`);

    const started = Date.now();
    assert.deepEqual(await app.call("capture:start", { handle }), { ok: true, value: null });
    await sleep(250);
    await source.play(tone);
    await sleep(400);
    const answer = await app.script(`return await window.__TARNWICK__.invokeText("capture:stop", JSON.stringify({ handle: arguments[0] }));`, handle);
    const wall = (Date.now() - started) / 1000;
    const take = JSON.parse(answer);
    const file = join(folder, "take.wav");
    const wav = Buffer.from(take.wav, "base64");
    writeFileSync(file, wav);

    const probed = ffprobe(file);
    assert.deepEqual([probed.codec_name, probed.channels, Number(probed.sample_rate), probed.bits_per_sample], ["pcm_s24le", 1, sampleRate, 24]);
    assert.ok(Math.abs(probed.duration - take.seconds) < 0.001, `ffprobe ${probed.duration} s, the take ${take.seconds} s`);
    assert.ok(Math.abs(take.seconds - wall) < 0.3, `the take lasts ${take.seconds} s of ${wall} s recorded`);

    const samples = samplesOf(wav);
    assert.equal(samples.length, Math.round(take.seconds * sampleRate));
    const span = soundSpan(samples);
    const heard = (span.last - span.first + 1) / sampleRate;
    assert.ok(Math.abs(heard - seconds) < 0.05, `the sound lasts ${heard} s in the take, ${seconds} s in the file`);
    const loudest = samples.reduce((max, sample) => Math.max(max, Math.abs(sample)), 0);
    assert.ok(Math.abs(loudest - 0.5) < 0.01, `loudest sample ${loudest}`);
    // The bars wholly inside the sound read 50; those wholly outside 0.
    const bar = (i) => Math.min(47, Math.floor((i / samples.length) * 48));
    for (let i = 0; i < 48; ++i) {
      if (i > bar(span.first) && i < bar(span.last))
        assert.equal(take.peaks[i], 50, `bar ${i} of ${take.peaks}`);
      if (i < bar(span.first) || i > bar(span.last))
        assert.equal(take.peaks[i], 0, `bar ${i} of ${take.peaks}`);
    }
    const levels = await app.driver.executeScript("return window.__levels");
    assert.ok(Math.abs(Math.max(...levels) - 0.5) < 0.01, `loudest level ${Math.max(...levels)}`);
    assert.ok(levels.length > 25 * wall, `${levels.length} level messages in ${wall} s`);
    assert.deepEqual(await app.call("capture:close", { handle }), { ok: true, value: null });
  });
});

// The whole flow: the agent writes a script through MCP, the person records
// line 1, moves to line 2 with Down while live, plays and keeps a take, a
// save fails and is saved again; the picker lists the device and the meter
// moves. It runs on the real virtual source.
describe("recording with the agent in the real window", () => {
  const soundMissing = virtualSourceMissing();
  let source;
  let app;
  let home;
  let why;
  let client;

  before(async () => {
    if (missing || soundMissing)
      return;
    source = await startVirtualSource();
    home = makeHome();
    mkdirSync(join(home.root, "tarnwick"), { recursive: true });
    writeFileSync(join(home.root, "tarnwick", "project.json"), JSON.stringify({ title: "Voice", pages: [] }, null, 2) + "\n");
    app = await openWindow({ binary: program, env: { ...home.env, ...source.env } });
    await app.waitFor("return !!document.querySelector('[data-testid=app]')");
    const opened = await app.call("project_open", { path: home.root });
    if (!opened.ok || !existsSync(endpointFile(home))) {
      why = `the program lacks what the flow needs: ${opened.ok ? "it writes no mcp.json" : `project_open answers ${opened.error}`}`;
      return;
    }
    client = await connectAgent(home, "recording-e2e");
  });

  after(async () => {
    await client?.close().catch(() => undefined);
    if (app)
      await app.close();
    source?.stop();
    home?.cleanup();
  });

  const tool = async (name, args) => {
    const answer = await client.callTool({ name, arguments: args });
    assert.ok(!answer.isError, answer.content?.map((part) => part.text).join(""));
    return answer.structuredContent;
  };
  const metadata = () => JSON.parse(readFileSync(join(home.root, "Narration", "metadata.json"), "utf8"));
  const press = (key) => app.driver.findElement({ css: "body" }).sendKeys(key);

  test("records two lines with Down while live, plays and keeps a take, saves again after a failure", async (t) => {
    if (missing || soundMissing || why)
      return skipOrFail(t, missing ?? soundMissing ?? why);
    const tone = await toneFile(home.root, { seconds: 1, volume: 0.5 });
    await tool("create_recording", { name: "Narration", lines: [{ text: "Welcome to the *harbour* / at dawn." }, { title: "Outro", text: "Thanks for watching." }] });
    await tool("show_in_app", { path: "Narration" });
    await app.waitFor("return !!document.querySelector('[data-testid=recording] .line-row')");
    await app.waitFor("return !document.querySelector('[data-testid=record]').disabled");
    await app.waitFor(`return [...document.querySelectorAll('[data-testid=mic-select] option')].some((o) => o.value === ${JSON.stringify(micName)})`, 10000);
    await app.screenshot("recording-idle");

    await press(" ");
    await app.waitFor("return !!document.querySelector('[data-testid=rec]')");
    await source.play(tone);
    await app.waitFor("return Number(getComputedStyle(document.querySelector('[data-testid=meter]')).getPropertyValue('--level')) > 0.3");
    await app.screenshot("recording-live");
    await press(Key.ARROW_DOWN);
    await app.waitFor("return document.querySelector('[data-testid=line-place]').textContent.startsWith('Line 2 of 2')");
    await source.play(tone);
    await press(" ");
    for (let i = 0; i < 100 && metadata().lines.some((line) => (line.takes ?? []).length !== 1); ++i)
      await sleep(100);
    assert.deepEqual(metadata().lines.map((line) => line.takes.length), [1, 1]);
    for (const line of metadata().lines) {
      const probed = ffprobe(join(home.root, "Narration", line.takes[0].path));
      assert.deepEqual([probed.codec_name, probed.channels], ["pcm_s24le", 1]);
      assert.ok(Math.abs(probed.duration - line.takes[0].duration) < 0.001);
    }

    await app.driver.executeScript("document.querySelector('[data-testid=take-play]').click()");
    await app.waitFor("return document.querySelector('[data-testid=take-play]').title === 'Pause'");
    await app.driver.executeScript("document.querySelector('[data-testid=keep]').click()");
    for (let i = 0; i < 50 && !metadata().lines[1].takes[0].kept; ++i)
      await sleep(100);
    assert.equal(metadata().lines[1].takes[0].kept, true);

    // A file where line 1's takes folder belongs makes its next save fail;
    // the folder is put back before Save again.
    await press(Key.ARROW_UP);
    await app.waitFor("return document.querySelector('[data-testid=line-place]').textContent.startsWith('Line 1 of 2')");
    const takes = join(home.root, "Narration", "takes", metadata().lines[0].id);
    renameSync(takes, takes + "-aside");
    writeFileSync(takes, "not a folder");
    await press(" ");
    await source.play(tone);
    await press(" ");
    await app.waitFor("return [...document.querySelectorAll('.stage-banner')].some((b) => b.textContent.includes(\"couldn't be saved\"))");
    unlinkSync(takes);
    renameSync(takes + "-aside", takes);
    await app.driver.executeScript("[...document.querySelectorAll('.stage-banner button')].find((b) => b.textContent === 'Save again').click()");
    await app.waitFor("return ![...document.querySelectorAll('.stage-banner')].some((b) => b.textContent.includes(\"couldn't be saved\"))");
    for (let i = 0; i < 50 && metadata().lines[0].takes.length !== 2; ++i)
      await sleep(100);
    assert.equal(metadata().lines[0].takes.length, 2);
  });
});
