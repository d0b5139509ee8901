// The whole road as a new user walks it, in the real window: the welcome
// page, connecting the agents, then a project the agent (the official MCP
// SDK client) makes with pages, a timeline of ffmpeg's media and a recording
// with a script, which the person (the window's driver) opens, chooses in
// (by a click and in the full-screen chooser), plays, exports, records a take
// of with WebKit's mock microphone, keeps and plays; and the settings. Every step is saved at 1440×900 and at the
// window's minimum size, and holds what a person would notice there.
// One program for the whole file.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Key } from 'selenium-webdriver';
import { missingPeer, sdkPeer, skipOrFail } from '../../../test-support/e2e/harness.mjs';
import { ffmpeg_missing, make_media } from '../timeline/media.mjs';
import { program, program_windows } from './program.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '../../..');
const missing = missingPeer()
  ?? (program && existsSync(program) ? null : 'the program (TARNWICK_APP; ctest sets it)')
  ?? (existsSync(join(root, 'mcp/tests/sdk_peer/node_modules')) ? null : 'mcp/tests/sdk_peer/node_modules (scripts/setup.sh)')
  ?? (existsSync(join(dirname(dirname(program ?? '')), 'wasm-core', 'tarnwick_core.wasm')) ? null : 'a build with the WebAssembly core')
  ?? (ffmpeg_missing() ? 'ffmpeg' : null)
  ?? (spawnSync('ffprobe', ['-version'], { stdio: 'ignore' }).error ? 'ffprobe' : null);

const windows = program_windows();
const { driver, h, start_app, stop_app } = windows;

const VIDEO = 'media/Video';
const sizes = [[1440, 900], [900, 560]];

describe('the road of a new user in the real window', () => {
  let base;
  let project;
  let client;
  let home;

  async function must(name, args) {
    const answer = await client.callTool({ name, arguments: args });
    const text = answer.content?.map((part) => part.text ?? '').join('') ?? '';
    assert.ok(!answer.isError, `${name}: ${text}`);
    return answer.structuredContent ?? JSON.parse(text);
  }
  const metadata = (folder) => JSON.parse(readFileSync(join(project, folder, 'metadata.json'), 'utf8'));
  const click = (css) => driver.executeScript((given) => {
    const element = document.querySelector(given);
    element.scrollIntoView({ block: 'center' });
    element.click();
  }, css);
  const press = (...keys) => driver.actions().sendKeys(...keys).perform();

  /**
   * The view at both sizes: a screenshot each, and what a person would
   * notice (the harness's layout checks) gathered rather than thrown, so
   * that every step is saved before the road fails.
   */
  async function both(name, scope = 'body') {
    const seen = [];
    for (const [width, height] of sizes) {
      await h.view_size(width, height);
      await h.layout_holds(scope).catch((error) => seen.push(`${width}×${height}: ${error.message}`));
      await h.screenshot(`road-${name}-${width}x${height}`);
    }
    await h.view_size(...sizes[0]);
    return seen;
  }

  before(async () => {
    if (missing)
      return;
    base = mkdtempSync(join(tmpdir(), 'tarnwick-road-'));
    project = join(base, 'Harbour film');
    make_media(base);
    const started = await start_app({ args: ['--mock-capture-devices'] });
    home = started.home;
    await h.until_here(async () => {
      const answer = await started.app.call('mcp_status', {});
      return answer.ok && answer.value.listening;
    }, 'the MCP endpoint listening', 10000);
  });

  after(async () => {
    await client?.close().catch(() => undefined);
    await stop_app();
    if (base)
      rmSync(base, { recursive: true, force: true });
  });

  const problems = [];
  after(() => {
    if (problems.length)
      console.log(`# what the layout checks saw:\n# ${problems.join('\n# ')}`);
  });

  test('welcome, and the three agents connected from it', async (t) => {
    if (missing)
      return skipOrFail(t, `needs ${missing}`);
    await h.until_page(() => !!document.querySelector('[data-testid=welcome]'), 'the welcome page');
    problems.push(...await both('welcome'));
    await click('[data-testid=welcome-connect]');
    await h.until_page(() => document.querySelectorAll('[data-testid=agent-row] [data-testid=agent-add]').length === 3, 'three agents to add', 8000);
    problems.push(...await both('connect'));
    await click('.by-hand summary');
    problems.push(...await both('connect-by-hand'));
    await click('.by-hand summary');
    for (const agent of ['Claude Code', 'Claude Desktop', 'Codex']) {
      const row = `[data-testid=agent-row][data-agent="${agent}"]`;
      await click(`${row} [data-testid=agent-add]`);
      await h.until_page((at) => document.querySelector(`${at} .agent-done`)?.textContent === 'Added', `${agent} added`, 8000, row);
    }
    const written = {
      'Claude Code': join(home.root, '.claude.json'),
      'Claude Desktop': join(home.root, 'config', 'Claude', 'claude_desktop_config.json'),
      Codex: join(home.root, '.codex', 'config.toml'),
    };
    for (const [agent, file] of Object.entries(written))
      assert.match(readFileSync(file, 'utf8'), /tarnwick-ossel/, `${agent}'s configuration`);
    problems.push(...await both('connected'));
    await press(Key.ESCAPE);
    await h.until_page(() => !document.querySelector('[data-testid=agent-row]'), 'the dialog closed');
  });

  test('the agent makes a project with pages, a timeline and a recording; the person reads the pages and the files', async (t) => {
    if (missing)
      return skipOrFail(t, `needs ${missing}`);
    const status = (await windows.current().app.call('mcp_status', {})).value;
    const peer = await sdkPeer();
    client = peer.newClient('road-e2e');
    await client.connect(peer.httpTransport(status.url, status.token));
    await must('create_project', { path: project, title: 'Harbour film' });
    await must('open_project', { path: project });
    await must('write_text_file', { path: 'tarnwick/Plan.md', content: [
      '# Plan', '', 'A short film of the harbour at dawn, cut from what we shot on Saturday.', '',
      '## To do', '', '- [x] Shoot the harbour', '- [ ] Choose the lighthouse shot', '- [ ] Record the narration', '',
      '```tarnwick', 'scenes: ../media/Video', '```', ''].join('\n') });
    const media = (name) => join(base, 'media', name);
    const option = (name, label) => ({ source: media(name), label });
    await must('add_scenes', { timeline: VIDEO, scenes: [
      { title: 'Harbour at dawn', duration: 3, script: 'The boats come in as the light rises.', parts: [
        { name: 'Picture', options: [option('harbour.mp4', 'Moving'), option('harbour.png', 'Still')] },
        { name: 'Music', options: [option('music.wav', 'Strings'), option('piano.wav', 'Piano')] }] },
      { title: 'The lighthouse', duration: 3, parts: [
        { name: 'Picture', options: [option('lighthouse.png', 'Day'), option('lighthouse-night.png', 'Night'), option('lighthouse-wide.png', 'Wide')] },
        { name: 'Music', continues: true }] },
      { title: 'Drone over the coast', duration: 3, parts: [
        { name: 'Picture', options: [option('drone.mp4', 'Drone'), option('coast.png', 'Coast')] },
        { name: 'Narration', options: [option('voice.wav', 'Take 1'), option('voice-2.wav', 'Take 2')] }] },
    ] });
    await must('create_recording', { name: 'Narration', lines: [
      { text: 'The boats come in as the light rises over the *harbour*.' },
      { title: 'Outro', text: 'Thanks for watching.' }] });

    await h.until_page(() => document.querySelectorAll('[data-testid=page-row]').length >= 2, 'the pages listed', 10000);
    problems.push(...await both('project'));
    const pages = await driver.executeScript(() => [...document.querySelectorAll('[data-testid=page-row]')].map((row) => row.dataset.path));
    assert.ok(pages.includes('tarnwick/Plan.md'), pages.join(', '));
    for (const page of pages) {
      await click(`[data-testid=page-row][data-path="${page}"]`);
      await h.until_page(() => !!document.querySelector('.page-scroll'), `the page ${page}`, 8000);
      problems.push(...await both(`page-${page.replace(/^.*\//, '').replace(/\.md$/, '').toLowerCase()}`));
    }
    await click('[data-testid=files-toggle]');
    await h.until_page(() => document.querySelectorAll('[data-testid=files-panel] [data-testid=tree] .row').length > 2, 'the files panel', 8000);
    problems.push(...await both('files'));
    await click('[data-testid=files-panel] .row[data-path="media"]');
    await h.until_page(() => !!document.querySelector('[data-testid=files-panel] .row[data-path^="media/"]'), 'the media folder open', 8000);
    problems.push(...await both('files-media'));
    await click('[data-testid=files-close]');
    await h.until_page(() => !document.querySelector('[data-testid=files-panel]'), 'the files panel closed');
  });

  test('the timeline: the person chooses, plays and exports, and ffprobe reads the film', async (t) => {
    if (missing)
      return skipOrFail(t, `needs ${missing}`);
    await must('show_in_app', { path: VIDEO });
    await h.until_page(() => document.querySelectorAll('.page-scroll [data-scene]').length === 3, 'the three scenes', 15000);
    problems.push(...await both('timeline'));
    const lighthouse = metadata(VIDEO).scenes[1].parts[0];
    await click(`.page-scroll [data-part="${lighthouse.id}"] button[data-option="${lighthouse.options[1].id}"]`);
    await h.until_here(() => metadata(VIDEO).scenes[1].parts[0].selectedOptionId === lighthouse.options[1].id, 'the choice on disk', 8000);
    problems.push(...await both('timeline-chosen'));
    await click(`.page-scroll [data-part="${lighthouse.id}"] .chosen-media img`);
    await h.until_page(() => !!document.querySelector('[data-testid=full-screen]'), 'the full-screen chooser', 8000);
    problems.push(...await both('chooser', '[data-testid=full-screen]'));
    await press(Key.ESCAPE);
    await h.until_page(() => !document.querySelector('[data-testid=full-screen]'), 'the chooser closed');

    await press(Key.HOME);
    await click('.page-scroll [data-testid=play]');
    await h.until_page(() => (document.querySelector('.page-scroll [data-testid=clock]')?.textContent ?? '') >= '0:00.8', 'the clock running', 10000);
    await h.screenshot('road-timeline-playing-1440x900');
    await press(' ');

    await click('.page-scroll [data-testid=export]');
    await h.until_page(() => /^Exporting \d+%$/.test(document.querySelector('.page-scroll [data-testid=export]')?.textContent ?? ''), 'the export under way', 20000);
    await h.screenshot('road-timeline-exporting-1440x900');
    await h.until_page(() => /^Exported ".+"\.$/.test(document.querySelector('[data-testid=toast]')?.textContent ?? ''), 'the export', 120000);
    const toast = await h.text_of('[data-testid=toast]');
    problems.push(...await both('timeline-exported'));
    const film = join(project, /^Exported "(.+)"\.$/.exec(toast)[1]);
    const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-show_format', '-of', 'json', film], { encoding: 'utf8' }));
    assert.deepEqual(probe.streams.map((stream) => [stream.codec_type, stream.codec_name]).sort(), [['audio', 'aac'], ['video', 'h264']]);
    assert.ok(Math.abs(Number(probe.format.duration) - 9) < 0.5, `the film lasts ${probe.format.duration} s`);
  });

  test('the recording: a take recorded with the mock microphone, kept and played', async (t) => {
    if (missing)
      return skipOrFail(t, `needs ${missing}`);
    await must('show_in_app', { path: 'Narration' });
    await h.until_page(() => !!document.querySelector('[data-testid=recording] .line-row'), 'the script', 10000);
    await h.until_page(() => !document.querySelector('[data-testid=record]')?.disabled, 'the microphone ready', 10000);
    problems.push(...await both('recording'));
    // A word wider than the card at the minimum size breaks inside it rather than running out over its edge.
    for (const size of sizes) {
      await h.view_size(...size);
      const spilled = await driver.executeScript(() => [...document.querySelectorAll('[data-testid=words] p')]
        .filter((words) => words.scrollWidth > words.clientWidth + 1).map((words) => `${words.scrollWidth} > ${words.clientWidth}`));
      assert.deepEqual(spilled, [], `the card's words at ${size.join('×')}`);
    }
    await h.view_size(...sizes[0]);
    await press(' ');
    await h.until_page(() => !!document.querySelector('[data-testid=rec]'), 'recording', 8000);
    problems.push(...await both('recording-live'));
    // The Recording pill stays inside the card at either size.
    for (const size of sizes) {
      await h.view_size(...size);
      const out = await driver.executeScript(() => {
        const card = document.querySelector('.read').getBoundingClientRect();
        const pill = document.querySelector('[data-testid=rec]').getBoundingClientRect();
        return Math.max(0, Math.round(pill.right - card.right), Math.round(card.left - pill.left));
      });
      assert.equal(out, 0, `the pill runs ${out}px out of the card at ${size.join('×')}`);
    }
    await h.view_size(...sizes[0]);
    await press(' ');
    await h.until_here(() => (metadata('Narration').lines[0].takes ?? []).length === 1, 'the take saved', 10000);
    await click('[data-testid=keep]');
    await h.until_here(() => metadata('Narration').lines[0].takes[0].kept === true, 'the take kept', 8000);
    await click('[data-testid=take-play]');
    await h.until_page(() => document.querySelector('[data-testid=take-play]')?.title === 'Pause', 'the take playing', 8000);
    problems.push(...await both('recording-take'));
  });

  test('the settings', async (t) => {
    if (missing)
      return skipOrFail(t, `needs ${missing}`);
    await click('[data-testid=settings-open]');
    await h.until_page(() => !!document.querySelector('[data-testid=settings]'), 'the settings page');
    problems.push(...await both('settings'));
    await click('[data-testid=settings-section-agents]');
    problems.push(...await both('settings-agents'));
  });
});
