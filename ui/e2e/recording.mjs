// The recording suite: the recording view over the mock host, with the
// browser's own fake microphone (Chromium's fake capture device, or WebKit's
// mock capture devices in MiniBrowser with E2E_ENGINE=webkit), under the
// window's content-security policy. Usage (suite.mjs says which folders it takes):
//   node --test e2e/recording.mjs
// Records line 1, moves to line 2 with Down while live (two takes), plays
// and keeps a take, saves again after a failed save, and checks each take's
// WAV; screenshots of the view idle and while recording go with the others.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { By, Key, until } from 'selenium-webdriver';
import { build_fixture_page, served_under } from './fixture_page.mjs';
import { assert } from './helpers.mjs';
import { build_dir, run_suite } from './suite.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));

// The fixture page, built with the front end's own tool chain.
async function prepare() {
  const page_dir = join(build_dir, 'ui/e2e-recording');
  const core = join(build_dir, 'wasm-core/tarnwick_core.mjs');
  await build_fixture_page({
    vite: await import('vite'), solid: (await import('vite-plugin-solid')).default,
    root: join(here, 'recording'), base: '/recording/', out_dir: page_dir,
    core: existsSync(core) ? core : join(here, '../src/lib/core_missing.ts'),
  });
  return { extra: served_under('/recording/', page_dir) };
}

// What the suite's runner gives the tests.
let driver, server, shot, view_size;

const wait_for = (script, ms = 8000) => driver.wait(async () => await driver.executeScript(script), ms);
const text_of = (selector) => driver.executeScript(`return document.querySelector(${JSON.stringify(selector)})?.textContent`);
const press = (key) => driver.findElement(By.css('body')).sendKeys(key);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const takes_sent = () => driver.executeScript(() => window.__recording.sent);

// The WAV the page sent, read in the page: header fields and length.
const wav_facts = (index) => driver.executeScript((at) => {
  const wav = window.__recording.wavs[at];
  const view = new DataView(wav.buffer);
  const text = (from) => String.fromCharCode(...wav.subarray(from, from + 4));
  return { riff: text(0), wave: text(8), format: view.getUint16(20, true), channels: view.getUint16(22, true),
    rate: view.getUint32(24, true), bits: view.getUint16(34, true), data: view.getUint32(40, true), size: wav.length };
}, index);

async function open_view(lines) {
  await driver.get(`${server.url}/blank.html`);
  await driver.executeScript((text, given) => {
    localStorage.clear();
    sessionStorage.setItem('mock-scenario', text);
    if (given)
      sessionStorage.setItem('recording-lines', given);
    else
      sessionStorage.removeItem('recording-lines');
  }, JSON.stringify({
    replies: {
      mcp_status: { listening: false }, project_list: [], agent_setups: [], settings: null,
      project_current: { name: 'Trip', root: '/home/me/Trip' },
      settings_change: { settings: { group_projects: false, show_hidden_files: false, show_archive: false }, revision: 1 },
    },
    requests: { pages: { setUp: true, pages: [] }, list: [] },
  }), lines && JSON.stringify(lines));
  await driver.get(`${server.url}/recording/index.html`);
  // The first page a fresh browser opens compiles the core and the page's
  // script cold; on a loaded machine that alone has taken over ten seconds.
  await driver.wait(until.elementLocated(By.css('[data-testid=recording] .line-row')), 30000);
}

const tests = {
  async 'idle: the lines, the line in large type, the picker lists the device and the meter moves'() {
    await open_view();
    await wait_for("return !document.querySelector('[data-testid=record]').disabled");
    assert((await text_of('[data-testid=line-place]')) === 'Line 1 of 3 · Intro', `place: ${await text_of('[data-testid=line-place]')}`);
    assert((await driver.executeScript("return document.querySelectorAll('.read-words .lean').length")) === 1, 'the lean word is marked');
    assert((await driver.executeScript("return document.querySelectorAll('.read-words .pause').length")) === 2, 'two pauses');
    await wait_for("return document.querySelectorAll('[data-testid=mic-select] option').length >= 2");
    await wait_for("return Number(document.querySelector('[data-testid=meter]').style.getPropertyValue('--level')) > 0");
    await shot('recording-idle');
  },

  async 'records line 1, Down carries on with line 2 while live, Space stops: two takes with their WAVs'() {
    await open_view();
    await wait_for("return !document.querySelector('[data-testid=record]').disabled");
    await press(' ');
    await wait_for("return !!document.querySelector('[data-testid=rec]')");
    await sleep(1200);
    await shot('recording-live');
    await press(Key.ARROW_DOWN);
    await wait_for("return document.querySelector('[data-testid=line-place]').textContent.startsWith('Line 2 of 3')");
    assert(await driver.executeScript("return !!document.querySelector('[data-testid=rec]')"), 'still recording on line 2');
    await sleep(800);
    await press(' ');
    await wait_for("return document.querySelectorAll('.line-row .line-takes').length === 3 && document.querySelectorAll('[data-testid=take-play]').length === 1");
    const sent = await takes_sent();
    assert(JSON.stringify(sent.map((take) => take.lineId)) === '["line-1","line-2"]', `takes of ${sent.map((take) => take.lineId)}`);
    for (const [index, take] of sent.entries()) {
      const wav = await wav_facts(index);
      assert(wav.riff === 'RIFF' && wav.wave === 'WAVE' && wav.format === 1 && wav.channels === 1 && wav.bits === 24,
        `take ${index + 1} is 24-bit mono PCM: ${JSON.stringify(wav)}`);
      assert(wav.size === 44 + wav.data && Math.abs(wav.data / 3 / wav.rate - take.duration) < 1e-9, `length ${JSON.stringify(wav)} ${take.duration}`);
      assert(take.duration > 0.5 && take.duration < 3, `take ${index + 1} lasts ${take.duration} s`);
      assert(take.peaks.length === 48, '48 peaks');
    }
    assert(sent[0].text.startsWith('Welcome to the *harbour*'), 'the words the take was read from');
  },

  async 'take rows at 1180 px wide: the play icon is drawn, the waveform keeps clear of the notes, the badges show whole'() {
    const take = (number, kept, text) => ({ id: `take-${number}`, path: `takes/line-1/take-${number}.wav`, duration: 2.5 + number,
      recordedAt: `2026-03-04T14:0${number}:00.000Z`, text, kept, peaks: Array.from({ length: 48 }, (_, i) => (i * 37) % 100) });
    const words = 'Welcome to the harbour at dawn.';
    await open_view([{ id: 'line-1', title: 'Intro', text: words,
      takes: [take(1, true, words), take(2, false, words), take(3, true, 'Welcome to the old harbour.')] }]);
    await view_size(1180, 800);
    await wait_for("return document.querySelectorAll('.take').length === 3");
    const rows = await driver.executeScript(() => [...document.querySelectorAll('.take')].map((row) => {
      const icon = getComputedStyle(row.querySelector('.take-play .icon path'));
      const wave = row.querySelector('.take-wave');
      const notes = row.querySelector('.take-notes').getBoundingClientRect();
      const bars = [...wave.children].map((bar) => bar.getBoundingClientRect());
      return {
        take: row.getAttribute('data-take'),
        icon_painted: icon.fill !== 'none' || icon.stroke !== 'none',
        bars_past_wave: Math.max(...bars.map((bar) => bar.right)) - wave.getBoundingClientRect().right,
        bars_under_notes: Math.max(...bars.map((bar) => bar.right)) - notes.left,
        badges: [...row.querySelectorAll('.take-notes > span')].map((badge) => {
          const box = badge.getBoundingClientRect();
          return { text: badge.textContent, whole: box.left >= notes.left - 0.5 && box.right <= notes.right + 0.5
            && badge.scrollWidth <= badge.clientWidth };
        }),
      };
    }));
    await shot('recording-takes-1180');
    await view_size(1440, 900);
    const wrong = rows.flatMap((row) => [
      !row.icon_painted && `${row.take}: the play icon has neither fill nor stroke`,
      row.bars_past_wave > 0.5 && `${row.take}: the bars run ${row.bars_past_wave.toFixed(1)}px past the waveform`,
      row.bars_under_notes > 0.5 && `${row.take}: the bars run ${row.bars_under_notes.toFixed(1)}px under the notes`,
      ...row.badges.filter((badge) => !badge.whole).map((badge) => `${row.take}: the badge "${badge.text}" is cut`),
    ]).filter(Boolean);
    assert(JSON.stringify(rows[0].badges.map((badge) => badge.text)) === '["Part 2 of 2","Earlier script"]',
      `the newest take's notes: ${JSON.stringify(rows[0].badges)}`);
    assert(wrong.length === 0, wrong.join('; '));
  },

  async 'plays a take and keeps it; a failed save is saved again with the same take'() {
    await open_view();
    await wait_for("return !document.querySelector('[data-testid=record]').disabled");
    await press(' ');
    await sleep(900);
    await press(' ');
    await wait_for("return document.querySelectorAll('[data-testid=take-play]').length === 1");
    await driver.executeScript("document.querySelector('[data-testid=take-play]').click()");
    await wait_for("return document.querySelector('[data-testid=take-play]').title === 'Pause'");
    await shot('recording-take-playing');
    await driver.executeScript("document.querySelector('[data-testid=keep]').click()");
    await wait_for("return document.querySelector('[data-testid=keep]').textContent === 'Kept'");
    assert((await text_of('[data-testid=kept-count]')) === '1 of 3 lines kept', 'one line kept');
    const kept = await driver.executeScript(() => window.__mock.calls.length);
    assert(kept > 0, 'calls recorded');

    await driver.executeScript("window.__recording.fail_next = 'the disk is full'");
    await wait_for("return document.querySelector('[data-testid=take-play]').title === 'Play'", 8000).catch(() => undefined);
    await press(' ');
    await sleep(700);
    await press(' ');
    await wait_for("return [...document.querySelectorAll('.stage-banner')].some((b) => b.textContent.includes(\"A take couldn't be saved.\"))");
    assert((await text_of('[data-testid=toast]'))?.startsWith("A take couldn't be saved: the disk is full"), 'the toast says why');
    await driver.executeScript("[...document.querySelectorAll('.stage-banner button')].find((b) => b.textContent === 'Save again').click()");
    await wait_for("return !document.querySelector('.stage-banner')");
    const sent = await takes_sent();
    assert(sent.length === 3 && JSON.stringify(sent[1]) === JSON.stringify(sent[2]), 'Save again sent exactly the failed take');
    assert((await driver.executeScript("return document.querySelectorAll('[data-testid=take-play]').length")) === 2, 'two takes of line 1');
  },
};

let failures = 0;

await run_suite('recording', (given) => {
  ({ driver, server, h: { screenshot: shot, view_size } } = given);
  return tests;
}, {
  prepare,
  arguments: {
    chromium: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--autoplay-policy=no-user-gesture-required'],
    webkit: ['--enable-mock-capture-devices=true', '--enable-media-stream=true'],
  },
  // What the view showed when a test failed, and its picture.
  async on_failure() {
    const state = await driver.executeScript(() => ({
      picker: document.querySelector('.mic-picker')?.getAttribute('title'), toast: document.querySelector('[data-testid=toast]')?.textContent,
      banner: document.querySelector('.stage-banner')?.textContent,
      view: document.querySelector('[data-testid=recording]')?.textContent?.slice(0, 200) ?? document.body?.textContent?.slice(0, 200),
      at: location.pathname })).catch(() => ({}));
    failures += 1;
    await shot(`failed-${failures}`).catch(() => undefined);
    return JSON.stringify(state);
  },
});
