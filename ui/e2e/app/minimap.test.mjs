// The minimap of a long timeline on the real program: an agent (the
// official MCP SDK client) lays out many scenes and shows them. The
// minimap's copy draws the scenes near its window and leaves the far ones
// undrawn, their space kept; wherever the page is scrolled to, or jumped to
// by a press in the minimap, every copied scene the minimap shows is drawn
// in the very frame that shows it. Run under scripts/with-display.sh
// (CTest's ui_app_e2e).
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { missingPeer, skipOrFail } from '../../../test-support/e2e/harness.mjs';
import { ffmpeg_missing, make_media } from '../timeline/media.mjs';
import { call_tool as call, program, program_windows } from './program.mjs';

const missing = missingPeer() ?? (program && existsSync(program) ? null : 'the program (TARNWICK_APP; ctest sets it)')
  ?? (ffmpeg_missing() ? 'ffmpeg is not installed' : null);

const { driver, h, start_app, stop_app, agent_in_project } = program_windows();

// Enough scenes that most of the copy lies far beyond the minimap's window.
const SCENES = 240;

// Moves the page as the case says, and in the first frame after it answers
// how the copied scenes stand against the minimap: those it shows that are
// not drawn, and how many lie beyond a minimap's height of it and how many
// of those are drawn.
const AFTER_MOVE = `
const [how, done] = [arguments[0], arguments[arguments.length - 1]];
const scroller = document.querySelector('.page-scroll');
const minimap = document.querySelector('.minimap');
const box = minimap.getBoundingClientRect();
if (how.press !== undefined) {
  const y = box.top + box.height * how.press;
  minimap.dispatchEvent(new PointerEvent('pointerdown', { button: 0, clientX: box.left + 4, clientY: y, bubbles: true, pointerId: 1 }));
  minimap.dispatchEvent(new PointerEvent('pointerup', { button: 0, clientX: box.left + 4, clientY: y, bubbles: true, pointerId: 1 }));
} else {
  scroller.scrollTop = how.at * (scroller.scrollHeight - scroller.clientHeight);
}
requestAnimationFrame(() => {
  const out = { shown_undrawn: [], far: 0, far_drawn: 0, top: scroller.scrollTop };
  document.querySelectorAll('.minimap-page .scene').forEach((scene, i) => {
    const rect = scene.getBoundingClientRect();
    const drawn = getComputedStyle(scene).visibility === 'visible';
    if (rect.bottom > box.top && rect.top < box.bottom && !drawn)
      out.shown_undrawn.push(i);
    if (rect.bottom < box.top - box.height || rect.top > box.bottom + box.height) {
      out.far += 1;
      out.far_drawn += drawn ? 1 : 0;
    }
  });
  done(out);
});`;

test('the minimap of a long timeline draws the scenes it shows and leaves the far ones undrawn', async (t) => {
  if (missing)
    return skipOrFail(t, missing);
  const base = mkdtempSync(join(tmpdir(), 'tarnwick-minimap-'));
  try {
    make_media(base);
    await start_app();
    const client = await agent_in_project(base, 'Long');
    const { timeline } = await call(client, 'create_timeline', { name: 'Long' });
    const pictures = ['harbour.png', 'lighthouse.png', 'coast.png'];
    await call(client, 'add_scenes', { timeline, scenes: Array.from({ length: SCENES }, (_, i) => ({
      title: `Scene ${i + 1}`, duration: 1,
      parts: [{ name: 'Picture', options: [{ source: join(base, 'media', pictures[i % pictures.length]), label: `Take ${i + 1}` }] }],
    })) });
    await call(client, 'show_in_app', { path: timeline });
    await h.until_page((n) => document.querySelectorAll('.minimap-page .scene').length === n, 'the minimap copies every scene', 30000, SCENES);
    await client.close();

    for (const [name, how] of [
      ['at the top', { at: 0 }],
      ['scrolled to the middle', { at: 0.5 }],
      ['scrolled to the end', { at: 1 }],
      ['jumped to near the top by a press in the minimap', { press: 0.05 }],
      ['jumped to the bottom of the minimap by a press', { press: 0.97 }],
    ]) {
      await driver.sleep(300);
      const seen = await driver.executeAsyncScript(AFTER_MOVE, how);
      await h.screenshot(`minimap-${name.replace(/\W+/g, '-')}`);
      assert.deepEqual(seen.shown_undrawn, [], `${name}: every scene the minimap shows is drawn`);
      assert.ok(seen.far > 0, `${name}: some scenes lie far beyond the minimap's window`);
      assert.equal(seen.far_drawn, 0, `${name}: of the ${seen.far} scenes far from the minimap's window, none is drawn`);
    }
  } finally {
    await stop_app();
    rmSync(base, { recursive: true, force: true });
  }
});
