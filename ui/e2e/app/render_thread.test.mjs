// A long page an agent shows renders on the renderer's own threads, loaded
// from the app's own scheme under the window's policy, and draws the same
// HTML as a short page renders in the window: pictures and sound players
// carry the window's addresses and markup. Run under
// scripts/with-display.sh (CTest's ui_app_e2e).
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { missingPeer, skipOrFail } from '../../../test-support/e2e/harness.mjs';
import { call_tool as call, program, program_windows } from './program.mjs';

const missing = missingPeer() ?? (program && existsSync(program) ? null : 'the program (TARNWICK_APP; ctest sets it)');
const { driver, h, start_app, stop_app, agent_in_project } = program_windows();

const MEDIA = 'A picture ![the harbour](../pics/harbour.png) and a sound ![the waves](../sounds/waves.mp3).\n\n';
const SECTIONS = 1500;
const section = (n) => `## Section ${n}\n\nSection ${n}: the harbour at first light, a drone shot along the coast.\n\n`
  + `- the first item of ${n}\n- the second item of ${n}\n\n`;
// The picture and the sound come last, past what the window renders itself
// while the threads start.
const long_page = Array.from({ length: SECTIONS }, (_, i) => section(i + 1)).join('') + MEDIA;

// The paragraph with the picture and the sound, once the players' pass has
// read the sound's length (there is no such file: it finds none).
async function media_html() {
  // Players are read near the screen.
  await driver.executeScript(() => document.querySelector('.page-scroll .markdown p:has(img)').scrollIntoView({ block: 'center' }));
  await h.until_page(() => document.querySelector('.page-scroll .markdown p audio[data-length]') !== null, 'the players\' pass', 10000);
  return driver.executeScript(() => document.querySelector('.page-scroll .markdown p:has(img)').outerHTML);
}

test('a long page renders on threads of its own to the HTML the window renders', async (t) => {
  if (missing)
    return skipOrFail(t, missing);
  const base = mkdtempSync(join(tmpdir(), 'tarnwick-render-thread-'));
  await start_app();
  let client;
  try {
    client = await agent_in_project(base, 'Thread');
    await call(client, 'write_text_file', { path: 'notes/short.md', content: MEDIA });
    await call(client, 'write_text_file', { path: 'notes/long.md', content: long_page });

    await call(client, 'show_in_app', { path: 'notes/short.md' });
    await h.until_page(() => document.querySelector('.page-scroll .markdown p img') !== null, 'the short page', 10000);
    const short = await media_html();

    // Notes each thread the window starts and what it hears from it.
    await driver.executeScript(() => {
      const Started = window.Worker;
      window.__threads = [];
      window.Worker = function (url, options) {
        const thread = new Started(url, options);
        const seen = { url: String(url), answers: 0, failed: false };
        window.__threads.push(seen);
        thread.addEventListener('message', () => { seen.answers += 1; });
        thread.addEventListener('error', () => { seen.failed = true; });
        return thread;
      };
    });
    await call(client, 'show_in_app', { path: 'notes/long.md' });
    await h.until_page((last) => [...document.querySelectorAll('.page-scroll .markdown h2')].at(-1)?.textContent === last,
      'the last section', 30000, `Section ${SECTIONS}`);
    const threads = await driver.executeScript(() => window.__threads);
    const cores = await driver.executeScript(() => navigator.hardwareConcurrency || 1);
    assert.ok(threads.length >= 1, 'the window started the renderer\'s threads');
    if (cores > 2)
      assert.ok(threads.length > 1, `a machine of ${cores} cores shares the page between threads (${threads.length})`);
    assert.deepEqual(await driver.executeScript(() => [...document.querySelectorAll('.page-scroll .markdown h2')].map((h2) => h2.textContent)),
      Array.from({ length: SECTIONS }, (_, i) => `Section ${i + 1}`), 'their shares drawn in the page\'s order');
    for (const [i, thread] of threads.entries()) {
      assert.match(thread.url, /^tarnwick:.*\/render_worker-[^/]*\.js$/, `thread ${i} from the app's own scheme`);
      assert.ok(thread.answers > 0, `thread ${i} rendered its share of the page`);
      assert.equal(thread.failed, false, `thread ${i} never failed`);
    }
    assert.equal(await media_html(), short, 'the picture and the sound player are those the window renders');
    await h.screenshot('render-thread-long-page');
  } finally {
    await client?.close().catch(() => undefined);
    await stop_app();
    rmSync(base, { recursive: true, force: true });
  }
  return undefined;
});
