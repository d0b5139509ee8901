// How faithfully each road records a real source, the figures behind the
// window capturing the microphone itself: a 10 s, 440 Hz tone played into a
// PulseAudio null sink whose monitor is the microphone, recorded five times
// by the page's own road (getUserMedia with the capture constraints and the
// take worklet, in WebKitGTK's MiniBrowser) and five times by the window's
// native capture (GStreamer). Printed: how long the tone lasts in each take
// against its 10 s (target within 50 ms) and how late it starts.
//   scripts/with-display.sh node bench/ui/capture_roads.mjs BUILD_DIR
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';

const here = fileURLToPath(new URL('.', import.meta.url));
const root = join(here, '../..');
const build_dir = resolve(process.argv[2] ?? join(root, 'build'));
const e2e = (name) => import(pathToFileURL(join(root, name)).href);
const { startVirtualSource, toneFile, micName } = await e2e('test-support/e2e/virtual_source.mjs');
const { makeHome, openWindow } = await e2e('test-support/e2e/harness.mjs');

const RUNS = 5;
const SECONDS = 10;
const folder = mkdtempSync(join(tmpdir(), 'tarnwick-roads-'));
const source = await startVirtualSource();
const tone = await toneFile(folder, { seconds: SECONDS, volume: 0.5 });

// Where the tone is in a take's samples: first and last sample above 0.02.
const SPAN = `(samples, rate) => {
  let first = -1, last = -1;
  for (let i = 0; i < samples.length; i += 1)
    if (Math.abs(samples[i]) > 0.02) { if (first < 0) first = i; last = i; }
  return { heard: (last - first + 1) / rate, onset: first / rate };
}`;

function report(name, takes) {
  const errors = takes.map((take) => (take.heard - SECONDS) * 1000);
  const within = errors.filter((error) => Math.abs(error) <= 50).length;
  console.log(`  ${name}: tone length off by ${errors.map((error) => error.toFixed(0).replace(/^-0$/, '0')).join(', ')} ms `
    + `(${within} of ${takes.length} within 50 ms); onset ${takes.map((take) => (take.onset * 1000).toFixed(0)).join(', ')} ms after start`);
}

console.log(`a ${SECONDS} s tone from a real source (PulseAudio null sink monitor), ${RUNS} takes each:`);
try {
  // The page's road, in the window's engine.
  Object.assign(process.env, source.env);
  process.env.E2E_ENGINE = 'webkit';
  const { serve } = await e2e('ui/e2e/serve.mjs');
  const { start_browser } = await e2e('ui/e2e/browser.mjs');
  const server = await serve(join(build_dir, 'ui/dist'));
  const browser = await start_browser();
  const page = [];
  try {
    await browser.driver.manage().setTimeouts({ script: 60000 });
    await browser.driver.get(`${server.url}/blank.html`);
    const opened = await browser.driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      (async () => {
        const stream = await navigator.mediaDevices.getUserMedia({ audio: { channelCount: 1, echoCancellation: false, noiseSuppression: false, autoGainControl: false } });
        const context = new AudioContext({ latencyHint: 'interactive' });
        await context.audioWorklet.addModule('/take-worklet.js');
        const node = new AudioWorkletNode(context, 'take-capture', { numberOfInputs: 1, numberOfOutputs: 1, channelCount: 1, channelCountMode: 'explicit' });
        window.road = { context, node, blocks: [], stopped: null };
        node.port.onmessage = (event) => {
          if (event.data.samples) window.road.blocks.push(event.data.samples);
          if (event.data.stopped) window.road.stopped();
        };
        context.createMediaStreamSource(stream).connect(node).connect(context.destination);
        if (context.state === 'suspended') await context.resume();
      })().then(done, (error) => done(String(error)));`);
    if (opened)
      throw new Error(`the page's road did not open the microphone: ${opened}`);
    for (let run = 0; run < RUNS; run += 1) {
      await browser.driver.executeScript("window.road.blocks = []; window.road.node.port.postMessage('start')");
      await source.play(tone);
      await new Promise((done) => setTimeout(done, 500));
      page.push(await browser.driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
        window.road.stopped = () => {
          const frames = window.road.blocks.reduce((sum, block) => sum + block.length, 0);
          const all = new Float32Array(frames);
          let at = 0;
          for (const block of window.road.blocks) { all.set(block, at); at += block.length; }
          done((${SPAN})(all, window.road.context.sampleRate));
        };
        window.road.node.port.postMessage('stop');`));
    }
  } finally {
    await browser.stop();
    await server.close();
  }
  report("the page's road (getUserMedia, the worklet; MiniBrowser)", page);

  // The window's native capture.
  const home = makeHome();
  const app = await openWindow({ binary: join(build_dir, 'bin/tarnwick-ossel'), env: { ...home.env, ...source.env } });
  const native = [];
  try {
    await app.waitFor('return !!window.__TARNWICK__');
    const opened = await app.call('capture:open', { deviceId: micName });
    for (let run = 0; run < RUNS; run += 1) {
      await app.call('capture:start', { handle: opened.value.handle });
      await source.play(tone);
      await new Promise((done) => setTimeout(done, 500));
      native.push(await app.script(`const take = await window.__TARNWICK__.invoke('capture:stop', { handle: arguments[0] });
        const binary = atob(take.wav);
        const frames = (binary.length - 44) / 3;
        const samples = new Float64Array(frames);
        for (let i = 0; i < frames; i += 1) {
          let value = binary.charCodeAt(44 + 3 * i) | (binary.charCodeAt(45 + 3 * i) << 8) | (binary.charCodeAt(46 + 3 * i) << 16);
          if (value & 0x800000) value -= 0x1000000;
          samples[i] = value / 8388608;
        }
        return (${SPAN})(samples, arguments[1]);`, opened.value.handle, opened.value.sampleRate));
    }
  } finally {
    await app.close();
    home.cleanup();
  }
  report('native capture (GStreamer in the window)', native);
} finally {
  source.stop();
  rmSync(folder, { recursive: true, force: true });
}
