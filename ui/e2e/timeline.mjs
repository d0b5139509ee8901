// The timeline suite: the timeline page, its player and the full-screen
// chooser with the mock host and a stand-in shell (e2e/timeline) that keeps
// the timeline and its history and applies edits with the shared core,
// served under the window's content-security policy with real media from
// the page server's media server, in Chromium or (E2E_ENGINE=webkit) WebKitGTK's
// MiniBrowser. Usage (suite.mjs says which folders it takes):
//   node --test e2e/timeline.mjs
// Needs the built WebAssembly core, the policy printer (TARNWICK_PAGE_POLICY)
// and ffmpeg for the media; a missing peer skips, except under CI.
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { By, Key, until } from 'selenium-webdriver';
import { build_fixture_page, served_under } from './fixture_page.mjs';
import { assert } from './helpers.mjs';
import { lit_share_of_box } from './lit_share.mjs';
import { build_dir, run_suite } from './suite.mjs';
import { VIDEOS, ffmpeg_missing, make_media } from './timeline/media.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const core_dir = join(build_dir, 'wasm-core');

// The project: real pictures, videos and sounds made by ffmpeg.
let root;

// The fixture page, built with the front end's own tool chain.
async function prepare() {
  root = mkdtempSync(join(tmpdir(), 'tarnwick-timeline-e2e-'));
  make_media(root);
  const page_dir = join(build_dir, 'ui/e2e-timeline');
  await build_fixture_page({
    vite: await import('vite'), solid: (await import('vite-plugin-solid')).default,
    root: join(here, 'timeline'), base: '/timeline/', out_dir: page_dir, core: join(core_dir, 'tarnwick_core.mjs'),
  });
  return { extra: served_under('/timeline/', page_dir), cleanup: () => rmSync(root, { recursive: true, force: true }) };
}

// What the suite's runner gives the tests.
let driver, server, media_origin, frames, shot, view_size;

const TIMELINE_PATH = 'Edit';
const option = (id, path, extra = {}) => ({ id: `option-${id}`, path: `media/${path}`, ...extra });
const TIMELINE = {
  type: 'timeline', version: 4, id: 'tl-1',
  scenes: [
    { id: 'scene-1', duration: 3, title: 'Harbour at dawn', script: 'The boats come in as the light rises over the water.',
      notes: 'Keep it slow; no cut before the gulls.',
      parts: [
        { id: 'part-1', name: 'Picture', selectedOptionId: 'option-1', continues: false, options: [
          option(1, 'harbour.mp4', { label: 'Harbour, moving', model: 'veo-3', prompt: 'A harbour at dawn, boats returning, soft light '
            + 'over the water, gulls wheeling above the masts, the town still asleep behind the quay and the mist lifting off the sea' }),
          option(2, 'harbour.png', { label: 'Harbour, still', model: 'imagen-4' })] },
        { id: 'part-2', name: 'Music', selectedOptionId: 'option-3', continues: false, options: [
          option(3, 'music.wav', { label: 'Calm strings' }), option(4, 'piano.wav', { label: 'Piano' })] },
      ] },
    { id: 'scene-2', duration: 3, title: 'The lighthouse', script: 'Up on the cliff the lighthouse turns.',
      parts: [
        { id: 'part-3', name: 'Picture', selectedOptionId: 'option-5', continues: false, options: [
          option(5, 'lighthouse.png', { label: 'Day' }), option(6, 'lighthouse-night.png', { label: 'Night' }),
          option(7, 'lighthouse-wide.png', { label: 'Wide' })] },
        { id: 'part-4', name: 'Music', options: [], continues: true },
      ] },
    { id: 'scene-3', duration: 3, title: 'Drone over the coast',
      parts: [
        { id: 'part-5', name: 'Picture', selectedOptionId: 'option-8', continues: false, options: [
          option(8, 'drone.mp4', { label: 'Drone' }), option(9, 'coast.png', { label: 'Coast' })] },
        { id: 'part-6', name: 'Narration', selectedOptionId: 'option-10', continues: false, options: [
          option(10, 'voice.wav', { label: 'Take 1' }), option(11, 'voice-2.wav', { label: 'Take 2' })] },
      ] },
  ],
};
// As the person last saw it: the coast picture is new since.
const SEEN = structuredClone(TIMELINE);
SEEN.scenes[2].parts[0].options.pop();

function scenario(timeline = TIMELINE, seen = SEEN) {
  const entry = { name: 'Edit', path: TIMELINE_PATH, kind: 'timeline', media: 'other', hidden: false };
  return {
    timeline, timeline_path: TIMELINE_PATH, media_origin, export_to: 'Exports/Edit.mp4',
    replies: {
      mcp_status: { listening: false }, project_list: [], agent_setups: [], settings: null,
      settings_change: { settings: { group_projects: false, show_hidden_files: false, show_archive: false }, revision: 1 },
      project_current: { name: 'Trip', root },
    },
    requests: {
      pages: { setUp: true, pages: [{ entry, title: 'Edit', updated: true }] },
      list: [entry],
      seePage: { first: false, timelines: { [TIMELINE_PATH]: seen } },
    },
  };
}

async function open_page(given = scenario()) {
  await driver.get(`${server.url}/blank.html`);
  await driver.executeScript((text) => {
    localStorage.clear();
    sessionStorage.setItem('mock-scenario', text);
  }, JSON.stringify(given));
  await driver.get(`${server.url}/timeline/index.html`);
  // A loaded machine can keep the engine's first layout of the page waiting.
  await driver.wait(until.elementLocated(By.css('.page-scroll [data-scene="scene-3"]')), 30000);
}

// WebKit's driver hands objects back with their keys in an order of its own.
function canonical(value) {
  if (Array.isArray(value))
    return value.map(canonical);
  if (value && typeof value === 'object')
    return Object.fromEntries(Object.keys(value).sort().map((key) => [key, canonical(value[key])]));
  return value;
}
const same_json = (a, b) => JSON.stringify(canonical(a)) === JSON.stringify(canonical(b));

// The page itself, not the minimap's copy.
const in_page = (selector) => `.page-scroll ${selector}`;
// Scenes off screen are not laid out (content-visibility): brought into view first.
// The element once it can take a click: scrolled into view with a size of
// its own that held still for a frame (a picture still loading, or a list
// still being laid out, has no centre a click can reach yet).
async function find(selector) {
  const css = in_page(selector);
  let last = '';
  await driver.wait(async () => {
    const box = await driver.executeScript((given) => {
      const element = document.querySelector(given);
      if (!element)
        return '';
      element.scrollIntoView({ block: 'center' });
      const r = element.getBoundingClientRect();
      const inside = r.width > 0 && r.height > 0 && r.bottom > 0 && r.right > 0
        && r.top < window.innerHeight && r.left < window.innerWidth;
      return inside ? [r.left, r.top, r.width, r.height].map((n) => n.toFixed(1)).join(',') : '';
    }, css);
    const still = box !== '' && box === last;
    last = box;
    if (!still)
      await frames();
    return still;
  }, 10000, `${selector} did not come into view with a size`);
  return driver.findElement(By.css(css));
}
const text_of = (selector) => driver.executeScript((given) => document.querySelector(given)?.textContent ?? null, in_page(selector));
const timeline_requests = () => driver.executeScript(() => window.__mock.calls.filter((call) => call.command === 'project_request')
  .map((call) => call.args.request).filter((request) => /Timeline$/.test(request.request) && request.request !== 'loadTimeline'
    && request.request !== 'timelineHistory'));
const edits = async () => (await timeline_requests()).filter((request) => request.request === 'editTimeline').map((request) => request.op);
const selected_option = (part) => driver.executeScript((given) => document.querySelector(given)?.getAttribute('data-option'),
  in_page(`[data-part="${part}"] .alt.selected`));
const press = (...keys) => driver.actions().sendKeys(...keys).perform();
const wait_for = (what, condition, timeout = 5000) => driver.wait(condition, timeout).catch(() => assert(false, what));

// A longer timeline: a video option in every scene, so some are loaded out of the view.
const VIDEO_OPTIONS = {
  type: 'timeline', version: 4, id: 'tl-2',
  scenes: Array.from({ length: 16 }, (_, i) => ({
    id: `scene-${i + 1}`, duration: 2, title: `Scene ${i + 1}`, script: 'Words.',
    parts: [{ id: `part-${i + 1}`, name: 'Picture', selectedOptionId: `option-${i}-a`, continues: false, options: [
      option(`${i}-a`, VIDEOS[i % 2]), option(`${i}-b`, VIDEOS[(i + 1) % 2]), option(`${i}-c`, 'coast.png')] }],
  })),
};

// The share of the element's box, as the page is drawn, that is not near black.
async function lit_share(selector) {
  const box = await driver.executeScript((given) => {
    const r = document.querySelector(given).getBoundingClientRect();
    return [r.left + 2, r.top + 2, r.width - 4, r.height - 4];
  }, in_page(selector));
  return lit_share_of_box(driver, box);
}

const tests = {
  async 'a timeline with scenes and options, at 1440x900 and 900x560'() {
    await open_page();
    const titles = await driver.executeScript((given) => [...document.querySelectorAll(given)].map((title) => title.textContent),
      in_page('.scene-title'));
    assert(same_json(titles, ['Harbour at dawn', 'The lighthouse', 'Drone over the coast']), `titles ${titles}`);
    assert(await text_of('[data-scene="scene-2"] .scene-time') === '0:03.0 · 3.0 s', 'the second scene starts at 0:03.0');
    assert(await text_of('[data-part="part-3"] .part-count') === '1 of 3', 'the lighthouse picture is 1 of 3');
    assert(await text_of('[data-part="part-4"] .part-continues') === '“Music” carries on from scene 1', 'the music carries on');
    const changed = await driver.executeScript((given) => [...document.querySelectorAll(given)].map((element) =>
      element.getAttribute('data-scene') ?? element.getAttribute('data-part') ?? element.getAttribute('data-option')), in_page('.changed'));
    assert(same_json(changed, ['scene-3', 'part-5', 'option-9']), `changed since last seen: ${changed}`);
    // A prompt cut after two lines shows nothing of the third: the box
    // that clips it ends where the third line begins.
    const prompt = await driver.executeScript((given) => {
      const element = document.querySelector(given);
      const style = getComputedStyle(element);
      const range = document.createRange();
      range.selectNodeContents(element);
      const tops = [...new Set([...range.getClientRects()].map((line) => Math.round(line.top)))].sort((a, b) => a - b);
      const box = element.getBoundingClientRect();
      return { tops, clip_bottom: box.bottom - parseFloat(style.borderBottomWidth) };
    }, in_page('[data-part="part-1"] .chosen-prompt'));
    assert(prompt.tops.length >= 3, `the prompt runs to ${prompt.tops.length} lines`);
    assert(prompt.clip_bottom <= prompt.tops[2] + 0.5,
      `the prompt shows ${(prompt.clip_bottom - prompt.tops[2]).toFixed(1)}px of its third line`);
    await driver.executeScript((given) => document.querySelector(given).scrollIntoView({ block: 'center' }),
      in_page('[data-part="part-1"] .chosen-prompt'));
    await shot('chosen-prompt');
    await driver.executeScript(() => { document.querySelector('.page-scroll').scrollTop = 0; });
    for (const [width, height] of [[1440, 900], [900, 560]]) {
      await view_size(width, height);
      await shot(`timeline-${width}x${height}`);
      await driver.executeScript((given) => document.querySelector(given).scrollIntoView({ block: 'start' }), in_page('[data-scene="scene-2"]'));
      await frames(4);
      await shot(`timeline-scenes-${width}x${height}`);
      await driver.executeScript(() => { document.querySelector('.page-scroll').scrollTop = 0; });
    }
    await view_size(1440, 900);
  },

  async 'picking an option by a click shows it at once and sends one editTimeline'() {
    await open_page();
    await (await find('[data-part="part-3"] button[data-option="option-6"]')).click();
    assert(await selected_option('part-3') === 'option-6', 'the night picture is selected');
    assert(await text_of('[data-part="part-3"] .part-count') === '2 of 3', 'the count follows');
    await wait_for('one editTimeline', async () => (await edits()).length === 1);
    const sent = await edits();
    assert(same_json(sent, [{ op: 'selectOption', optionId: 'option-6', partId: 'part-3' }]), JSON.stringify(sent));
    assert(await driver.executeScript(() => document.querySelector('.page-scroll .part.focused').getAttribute('data-part')) === 'part-3',
      'the part is focused');
  },

  async 'the arrow keys move the focus between parts and step the options'() {
    await open_page();
    await press(Key.ARROW_DOWN, Key.ARROW_DOWN);
    const focused = () => driver.executeScript(() => document.querySelector('.page-scroll .part.focused')?.getAttribute('data-part'));
    assert(await focused() === 'part-3', `focused ${await focused()}`);
    await press(Key.ARROW_RIGHT);
    await press(Key.ARROW_RIGHT);
    await wait_for('two editTimeline', async () => (await edits()).length === 2);
    assert(await selected_option('part-3') === 'option-7', `selected ${await selected_option('part-3')}`);
    await press(Key.ARROW_DOWN);
    assert(await focused() === 'part-5', 'the continuing music is skipped');
    const sent = await edits();
    assert(sent.every((op) => op.op === 'stepOption' && op.partId === 'part-3' && op.delta === 1), JSON.stringify(sent));
  },

  async 'the full-screen chooser steps with the arrows and chooses with Enter, an editTimeline'() {
    await open_page();
    await (await find('[data-part="part-3"] .chosen-media img')).click();
    const count = await driver.wait(until.elementLocated(By.css('[data-testid=full-screen-count]')), 5000);
    // The count is drawn a frame after the view opens.
    await wait_for(`count 1 / 3, not ${await count.getText()}`, async () => (await count.getText()) === '1 / 3');
    // The Chosen mark is a line of accent text centred under the picture,
    // not a card of the scenes list.
    const mark = await driver.executeScript(() => {
      const element = document.querySelector('[data-testid=full-screen-chosen]');
      const style = getComputedStyle(element);
      const box = element.getBoundingClientRect();
      const row = element.parentElement.getBoundingClientRect();
      return { width: box.width, content: element.scrollWidth, background: style.backgroundColor, border: style.borderTopWidth,
        off_centre: Math.abs(box.left + box.width / 2 - (row.left + row.width / 2)) };
    });
    assert(mark.background === 'rgba(0, 0, 0, 0)' && mark.border === '0px' && mark.width <= mark.content + 1 && mark.off_centre < 2,
      `the Chosen mark: ${JSON.stringify(mark)}`);
    await shot('chooser-chosen');
    await press(Key.ARROW_RIGHT, Key.ARROW_RIGHT, Key.ARROW_RIGHT);
    assert(await count.getText() === '3 / 3', 'ArrowRight stops at the last');
    await driver.findElement(By.css('[data-testid=full-screen-choose]'));
    await shot('chooser');
    await press(Key.ENTER);
    await driver.wait(until.elementLocated(By.css('[data-testid=full-screen-chosen]')), 5000);
    await wait_for('one editTimeline', async () => (await edits()).length === 1);
    assert(same_json(await edits(), [{ op: 'selectOption', optionId: 'option-7', partId: 'part-3' }]), 'Enter chose');
    await press(Key.HOME);
    assert(await count.getText() === '1 / 3', 'Home goes to the first');
    await press(Key.ESCAPE);
    await wait_for('Escape closes', async () => (await driver.findElements(By.css('[data-testid=full-screen]'))).length === 0);
    assert(await selected_option('part-3') === 'option-7', 'the page shows the choice');
  },

  async 'undo and redo in the view walk the shell\'s history'() {
    await open_page();
    await (await find('[data-part="part-1"] button[data-option="option-2"]')).click();
    const undo = await find('[data-testid=timeline-undo]');
    await wait_for('undo enabled', async () => await undo.isEnabled());
    await undo.click();
    await wait_for('undone', async () => await selected_option('part-1') === 'option-1');
    const redo = await find('[data-testid=timeline-redo]');
    await wait_for('redo enabled', async () => await redo.isEnabled());
    await driver.actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys('z').keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
    await wait_for('redone', async () => await selected_option('part-1') === 'option-2');
    const kinds = (await timeline_requests()).map((request) => request.request);
    assert(same_json(kinds, ['editTimeline', 'undoTimeline', 'redoTimeline']), `sent ${kinds}`);
  },

  async 'play: the clock advances, the stage video and a sound clip play; chapters and Home'() {
    await open_page();
    await (await find('[data-testid=play]')).click();
    await wait_for('the clock passes 0:00.8', async () => (await text_of('[data-testid=clock]')) >= '0:00.8', 6000);
    const state = await driver.executeScript(() => {
      const video = document.querySelector('.page-scroll video.stage-media');
      const clips = [...document.querySelectorAll('.page-scroll audio[data-clip]')];
      return {
        video: video && { paused: video.paused, time: video.currentTime, src: video.getAttribute('src') },
        playing_clips: clips.filter((clip) => !clip.paused).map((clip) => [clip.getAttribute('src'), clip.currentTime]),
      };
    });
    assert(state.video && !state.video.paused && state.video.time > 0.2 && state.video.src.endsWith('/media/harbour.mp4'),
      `the stage video plays: ${JSON.stringify(state.video)}`);
    assert(state.playing_clips.length === 1 && state.playing_clips[0][0].endsWith('/media/music.wav') && state.playing_clips[0][1] > 0.2,
      `the music plays: ${JSON.stringify(state.playing_clips)}`);
    await press(' ');
    const paused_at = await text_of('[data-testid=clock]');
    await driver.sleep(300);
    assert(await text_of('[data-testid=clock]') === paused_at, 'Space paused the clock');
    // A press on the third chapter, a quarter in.
    const chapter = await find('.chapter:nth-child(3)');
    const rect = await chapter.getRect();
    await driver.actions().move({ origin: chapter, x: Math.round(-rect.width / 4), y: 0 }).press().release().perform();
    const clock = await text_of('[data-testid=clock]');
    assert(clock >= '0:06.0' && clock < '0:08.0' && clock.endsWith('/ 0:09.0'), `the chapter moved the playhead: ${clock}`);
    assert(await driver.executeScript(() => document.querySelector('.page-scroll .chapter.current') === document.querySelector('.page-scroll .chapter:nth-child(3)')),
      'the third chapter is current');
    await wait_for('the drone video on the stage', async () => (await driver.executeScript(() =>
      document.querySelector('.page-scroll video.stage-media')?.getAttribute('src') ?? '')).endsWith('/media/drone.mp4'));
    await press(Key.HOME);
    assert(await text_of('[data-testid=clock]') === '0:00.0 / 0:09.0', 'Home goes back to the start');
  },

  async 'video options out of the view keep their pictures after the person chooses and plays'() {
    await open_page(scenario(VIDEO_OPTIONS, VIDEO_OPTIONS));
    const loaded = (scenes) => driver.executeScript((given) => [...document.querySelectorAll(given)]
      .every((video) => video.readyState >= 2), scenes.map((scene) => in_page(`[data-scene="scene-${scene}"] .alt video`)).join(', '));
    await wait_for('the first scenes\' options loaded', () => loaded([1, 2]), 15000);
    // The person's own clicks: a choice, which holds the focus in the second
    // scene, then play and Space, which take the view away from it.
    await (await find('[data-scene="scene-2"] button[data-option="option-1-c"]')).click();
    await (await find('[data-testid=play]')).click();
    await wait_for('the clock passes 0:01.0', async () => (await text_of('[data-testid=clock]')) >= '0:01.0', 6000);
    await press(' ');
    const option = '[data-scene="scene-2"] button[data-option="option-1-a"]';
    await find(option);
    // Drawn once it has decoded its picture; a black one never is.
    let share = 0;
    await driver.wait(async () => (share = await lit_share(option)) > 0.5, 5000).catch(() => undefined);
    await shot('timeline-video-options-after-playing');
    assert(share > 0.5, `${(share * 100).toFixed(0)}% of the second scene's first option is drawn`);
  },

  async 'the player filling the window, and Escape'() {
    await open_page();
    await (await find('[data-testid=player-full-screen]')).click();
    const player = await find('[data-testid=player]');
    assert((await player.getAttribute('class')).includes('expanded'), 'expanded');
    const rect = await player.getRect();
    assert(rect.x === 0 && rect.y === 0 && rect.width === 1440 && rect.height === 900, `over the window: ${JSON.stringify(rect)}`);
    await shot('player-expanded');
    await press(Key.ESCAPE);
    assert(!(await player.getAttribute('class')).includes('expanded'), 'Escape collapses it');
  },

  async 'export shows its progress, then where the file went'() {
    await open_page();
    const button = await find('[data-testid=export]');
    await button.click();
    await wait_for('the progress', async () => (await button.getText()) === 'Exporting 50%');
    assert(!(await button.isEnabled()), 'disabled while it runs');
    const toast = await driver.wait(until.elementLocated(By.css('[data-testid=toast]')), 5000);
    await wait_for('the toast', async () => (await toast.getText()) === 'Exported "Exports/Edit.mp4".');
    assert((await button.getText()) === 'Export', 'the label is back');
  },

  async 'a refused edit shows the shell\'s message as a toast and sends nothing'() {
    // A timeline written by hand with one part id twice: the rules find
    // the first part, which has no such option, as the shell would.
    const broken = structuredClone(TIMELINE);
    broken.scenes[2].parts[0].id = 'part-3';
    await open_page(scenario(broken, broken));
    await driver.executeScript((given) => document.querySelector(given).click(), in_page('[data-part="part-3"] button[data-option="option-9"]'));
    const toast = await driver.wait(until.elementLocated(By.css('[data-testid=toast]')), 5000);
    assert(await toast.getText() === 'part "part-3" has no option "option-9"', `toast ${await toast.getText()}`);
    await driver.sleep(200);
    assert((await edits()).length === 0, 'nothing was sent');
  },
};

await run_suite('timeline', (given) => {
  ({ driver, server, h: { frames, screenshot: shot, view_size } } = given);
  media_origin = server.media_origin;
  return tests;
}, {
  needs: () => (!existsSync(join(core_dir, 'tarnwick_core.mjs')) ? `the WebAssembly core in ${core_dir}` : undefined) ?? ffmpeg_missing(),
  prepare,
});
