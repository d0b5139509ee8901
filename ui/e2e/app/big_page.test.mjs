// A long page on the real program: an agent (the official MCP SDK client)
// writes a page of many sections and shows it, which the window draws a
// slice at a time, in steps that each add a small share of the page, and
// the minimap copies likewise; then it changes one word in the middle while
// the page is open, which marks that word and leaves every other block of
// the page, and of the minimap's copy, as it was. Run under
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

// Enough sections (about 1.6 MB) that the page takes many slices to render
// and many steps to grow.
const SECTIONS = 8000;
const section = (n) => `## Section ${n}\n\nSection ${n} of the long page: the harbour at first light, a drone shot along the coast, `
  + `the boat coming in and the narration over the waves.\n\n- the first item of ${n}\n- the second item of ${n}\n\n`;
const sections = Array.from({ length: SECTIONS }, (_, i) => section(i + 1));

const headings = () => driver.executeScript(() => [...document.querySelectorAll('.page-scroll .markdown h2')].map((h2) => h2.textContent));

test('a long page shows whole and in order, and a one-word edit marks the word and keeps the other blocks', async (t) => {
  if (missing)
    return skipOrFail(t, missing);
  const base = mkdtempSync(join(tmpdir(), 'tarnwick-long-page-'));
  await start_app();
  let client;
  try {
    client = await agent_in_project(base, 'Long');
    await call(client, 'write_text_file', { path: 'notes/long.md', content: sections.join('') });
    // The most sections one change of the page, and of the minimap's copy, adds.
    await driver.executeScript(() => {
      window.__steps = { page: 0, minimap: 0 };
      const sections_in = (node) => (node.nodeType !== Node.ELEMENT_NODE ? 0 : node.matches('h2') + node.querySelectorAll('h2').length);
      window.__step_watch = new MutationObserver((records) => {
        for (const record of records) {
          const side = record.target.closest?.('.minimap') ? 'minimap' : record.target.closest?.('.page-scroll') ? 'page' : undefined;
          if (side)
            window.__steps[side] = Math.max(window.__steps[side], [...record.addedNodes].reduce((n, node) => n + sections_in(node), 0));
        }
      });
      window.__step_watch.observe(document.body, { childList: true, subtree: true });
    });
    await call(client, 'show_in_app', { path: 'notes/long.md' });
    await h.until_page((last) => [...document.querySelectorAll('.page-scroll .markdown h2')].at(-1)?.textContent === last,
      'the last section', 60000, `Section ${SECTIONS}`);
    assert.deepEqual(await headings(), sections.map((_, i) => `Section ${i + 1}`));
    // The minimap's copy is complete once it shows the last section too.
    await h.until_page((last) => [...document.querySelectorAll('.minimap-page .markdown h2')].at(-1)?.textContent === last,
      'the minimap copies the last section', 20000, `Section ${SECTIONS}`);
    const steps = await driver.executeScript(() => {
      window.__step_watch.disconnect();
      return window.__steps;
    });
    assert.ok(steps.page <= SECTIONS / 4, `the page grew by at most a quarter at a step (${steps.page} of ${SECTIONS} sections)`);
    assert.ok(steps.minimap <= SECTIONS / 4, `the minimap copied the page in steps (${steps.minimap} of ${SECTIONS} sections at once)`);
    await driver.executeScript(() => {
      window.__kept = [...document.querySelectorAll('.page-scroll .markdown > p')].slice(0, 3);
      window.__kept_copies = [...document.querySelectorAll('.minimap-page .markdown > p')].slice(0, 3);
    });

    const middle = SECTIONS / 2;
    const edited = [...sections];
    edited[middle] = edited[middle].replace('of the long page', 'from the long page');
    await call(client, 'write_text_file', { path: 'notes/long.md', content: edited.join('') });
    await h.until_page(() => document.querySelector('.page-scroll .markdown mark.added')?.textContent === 'from', 'the new word marked', 10000);
    // The count is drawn with the review bar, which may come a frame after the mark.
    await h.until_page(() => document.querySelector('[data-testid=marks-count]')?.textContent === '1 change', 'the count of changes', 5000);
    assert.deepEqual(await headings(), sections.map((_, i) => `Section ${i + 1}`));
    assert.deepEqual(await driver.executeScript(() => window.__kept.map((p) => p.isConnected)), [true, true, true],
      'the blocks the edit did not touch are the same nodes');
    await h.until_page(() => document.querySelector('.minimap-page .markdown mark.added')?.textContent === 'from', 'the minimap shows the mark', 5000);
    assert.deepEqual(await driver.executeScript(() => window.__kept_copies.map((p) => p.isConnected)), [true, true, true],
      'the minimap copied again only what changed');
    await driver.executeScript(() => document.querySelector('.page-scroll .markdown mark.added').scrollIntoView({ block: 'center' }));
    await h.screenshot('long-page-edited');
  } finally {
    await client?.close().catch(() => undefined);
    await stop_app();
    rmSync(base, { recursive: true, force: true });
  }
  return undefined;
});
