// What the agent's show_in_app brings up in the real window, and where the
// timeline keys land on a page of two timelines: the agent is the official
// MCP SDK client on the program's endpoint, the person the window's driver.
// One program for the whole file, on a project the agent makes.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { sdkPeer, skipOrFail } from '../../../test-support/e2e/harness.mjs';
import { agent_window_missing, program_windows } from './program.mjs';

const missing = agent_window_missing();

const windows = program_windows();
const { driver, h, start_app, stop_app } = windows;

const VIDEO = 'media/Video';
const OTHER = 'media/Other';

describe('show_in_app and the timeline keys in the real window', () => {
  let why = missing;
  let base;
  let project;
  let client;

  /** The tool's structured answer, or its error text as { error }. */
  async function tool(name, args) {
    const answer = await client.callTool({ name, arguments: args });
    const text = answer.content?.map((part) => part.text ?? '').join('') ?? '';
    return answer.isError ? { error: text } : answer.structuredContent ?? JSON.parse(text);
  }
  async function must(name, args) {
    const answer = await tool(name, args);
    assert.equal(answer.error, undefined, `${name}: ${answer.error}`);
    return answer;
  }
  const scene_titles = (timeline) =>
    JSON.parse(readFileSync(join(project, timeline, 'metadata.json'), 'utf8')).scenes.map((scene) => scene.title);
  const press_undo = () => driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();

  before(async () => {
    if (why)
      return;
    base = mkdtempSync(join(tmpdir(), 'tarnwick-reveal-'));
    project = join(base, 'Trip');
    mkdirSync(join(base, 'outside'));
    writeFileSync(join(base, 'outside', 'secret.txt'), 'outside');
    const { app } = await start_app();
    const status = await h.until_here(async () => {
      const answer = await app.call('mcp_status', {});
      return answer.ok && answer.value.listening && answer.value.url ? answer.value : undefined;
    }, 'the MCP endpoint listening', 10000);
    const peer = await sdkPeer();
    client = peer.newClient('reveal-e2e');
    await client.connect(peer.httpTransport(status.url, status.token));
    await must('create_project', { path: project, title: 'Trip' });
    await must('open_project', { path: project });
    // The first page is the Video page, which embeds the project's timeline.
    await h.until_page(() => !!document.querySelector('.page-scroll [data-testid=video-block]'), 'the Video page', 10000);
  });

  after(async () => {
    await client?.close().catch(() => undefined);
    await stop_app();
    if (base)
      rmSync(base, { recursive: true, force: true });
  });

  test('a scene shown from the Video page ends at the top of the timeline, the playhead at its start', async (t) => {
    if (why)
      return skipOrFail(t, `needs ${why}`);
    const durations = [4, 6, 5, 5, 5, 5, 5, 5];
    await must('add_scenes', { timeline: VIDEO, scenes: durations.map((duration, i) => ({ title: `Scene ${i + 1}`, duration })) });
    const third = (await must('get_timeline', { timeline: VIDEO })).scenes[2].id;
    await h.until_page(() => document.querySelectorAll('.page-scroll .scene').length === 8, 'the scenes on the Video page', 10000);
    assert.deepEqual(await must('show_in_app', { path: VIDEO, scene_id: third }), { sceneId: third, show: VIDEO, start: 10 });
    // What the person sees: which view, the clock, and how far the scene's top is from the top of the view.
    const seen = (scene) => {
      const scroller = document.querySelector('.page-scroll');
      const section = scroller?.querySelector(`.scene[data-scene="${scene}"]`);
      return {
        view: document.querySelector('.page-view .pane-head .muted')?.textContent ?? null,
        clock: scroller?.querySelector('[data-testid=clock]')?.textContent.split(' ')[0] ?? null,
        // Scrolled to the start is where the page's scroll padding ends.
        top: section ? Math.round(section.getBoundingClientRect().top - scroller.getBoundingClientRect().top
          - parseFloat(getComputedStyle(scroller).scrollPaddingTop || '0')) : null,
      };
    };
    const wanted = { view: VIDEO, clock: '0:10.0', top: 0 };
    const settled = `const now = (${seen})(arguments[0]);
      return now.view === ${JSON.stringify(wanted.view)} && now.clock === ${JSON.stringify(wanted.clock)} && Math.abs(now.top) <= 2;`;
    await h.until_page(settled, 'the scene at the top', 8000, third).catch(() => undefined);
    const now = await driver.executeScript(`return (${seen})(arguments[0])`, third);
    assert.deepEqual({ ...now, top: Math.abs(now.top ?? 99) <= 2 ? 0 : now.top }, wanted);
    await h.screenshot('reveal-scene');
  });

  test('a folder or the root shown by the agent opens the files panel there; a link out is refused', async (t) => {
    if (why)
      return skipOrFail(t, `needs ${why}`);
    // Enough folders before it that the one shown starts below the panel's fold.
    for (let i = 0; i < 40; i += 1)
      await must('create_folder', { path: `a${String(i).padStart(2, '0')}` });
    await must('create_folder', { path: 'zz/inner' });
    symlinkSync(join(base, 'outside'), join(project, 'out'));
    symlinkSync(join(base, 'outside', 'secret.txt'), join(project, 'out-file'));
    assert.equal(await h.text_of('[data-testid=files-panel]'), null, 'the files panel starts closed');

    assert.deepEqual(await must('show_in_app', { path: 'zz' }), { show: 'zz' });
    // What the files panel shows of zz: open, highlighted, expanded, and within the tree's view.
    const panel_on = (path) => {
      const tree = document.querySelector('[data-testid=files-panel] [data-testid=tree]');
      const row = tree?.querySelector(`.row[data-path="${path}"]`);
      const view = tree?.getBoundingClientRect();
      const at = row?.getBoundingClientRect();
      return {
        panel: !!tree,
        highlighted: !!row?.classList.contains('focused'),
        expanded: !!row?.querySelector('.chevron.open') && !!tree.querySelector(`.row[data-path="${path}/inner"]`),
        in_view: !!at && at.top >= view.top && at.bottom <= view.bottom,
      };
    };
    const all_on = { panel: true, highlighted: true, expanded: true, in_view: true };
    await h.until_page(`return Object.values((${panel_on})(arguments[0])).every(Boolean)`, 'the files panel on zz', 8000, 'zz')
      .catch(() => undefined);
    assert.deepEqual(await driver.executeScript(`return (${panel_on})(arguments[0])`, 'zz'), all_on);
    await h.screenshot('reveal-folder');

    await (await h.find('[data-testid=files-close]')).click();
    await h.until_page(() => !document.querySelector('[data-testid=files-panel]'), 'the files panel closed');
    assert.deepEqual(await must('show_in_app', { path: '' }), { show: '' });
    await h.until_page(() => !!document.querySelector('[data-testid=files-panel] [data-testid=tree] .row'), 'the files panel open on the project', 8000);

    for (const link of ['out', 'out-file'])
      assert.deepEqual(await tool('show_in_app', { path: link }), { error: `"${link}" is a link to a folder or to something outside the project folder` });
  });

  test('Ctrl+Z on a page of two timelines undoes only the one last worked in', async (t) => {
    if (why)
      return skipOrFail(t, `needs ${why}`);
    await must('create_timeline', { folder: 'media', name: 'Other' });
    await must('add_scenes', { timeline: OTHER, scenes: [{ title: 'Other 1' }] });
    const video_scene = (await must('get_timeline', { timeline: VIDEO })).scenes[0].id;
    const other_scene = (await must('get_timeline', { timeline: OTHER })).scenes[0].id;
    await must('write_text_file', { path: 'tarnwick/Both.md',
      content: '# Both\n\n```tarnwick\nscenes: ../media/Video\n```\n\n```tarnwick\nscenes: ../media/Other\n```\n' });
    await must('update_scene', { timeline: VIDEO, scene_id: video_scene, title: 'Video, changed' });
    await must('update_scene', { timeline: OTHER, scene_id: other_scene, title: 'Other, changed' });
    const both = '[data-testid=page-row][data-path="tarnwick/Both.md"]';
    await h.until_page((row) => !!document.querySelector(row), 'the page of both timelines listed', 10000, both);
    await (await h.find(both)).click();
    await h.until_page(() => document.querySelectorAll('.page-scroll .scenes-block .scene').length === 9
      && document.querySelectorAll('.page-scroll .scenes-block .scene-title')[8]?.textContent === 'Other, changed', 'the page of both timelines', 10000);

    // Each row: the block the person clicks in, then what both timelines' first scenes are called after Ctrl+Z.
    const cases = [
      { block: 1, after: ['Video, changed', 'Other 1'] },
      { block: 0, after: ['Scene 1', 'Other 1'] },
    ];
    for (const { block, after: expected } of cases) {
      const parts = await driver.executeScript((at) => {
        const found = document.querySelectorAll('.page-scroll .scenes-block')[at].querySelector('.parts');
        found.scrollIntoView({ block: 'center' });
        return found;
      }, block);
      // Scenes off screen are laid out only as they come into view.
      await h.frames();
      await parts.click();
      await press_undo();
      const titles = () => [scene_titles(VIDEO)[0], scene_titles(OTHER)[0]];
      await h.until_here(() => JSON.stringify(titles()) === JSON.stringify(expected), 'the undo', 8000).catch(() => undefined);
      // A round trip through the shell after the undo: the other timeline's
      // undo, had it gone out with the same key, has been answered by now.
      await must('get_timeline', { timeline: OTHER });
      assert.deepEqual(titles(), expected, `after clicking in block ${block}`);
      const toast = await h.text_of('[data-testid=toast]');
      assert.ok(toast === null || !toast.includes('nothing to undo'), `one answer for one key: ${toast}`);
    }
    await h.screenshot('reveal-two-timelines');
  });
});
