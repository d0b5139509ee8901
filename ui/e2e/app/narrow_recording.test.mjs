// The recording view in the narrowest viewer pane, in the real window: the
// window at its minimum size with the projects sidebar and the pages panel
// open, a recording the agent (the official MCP SDK client) writes, and the
// person reaching every control of the view, idle, while recording (WebKit's
// mock microphone) and with a take. One program for the whole file.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { skipOrFail } from '../../../test-support/e2e/harness.mjs';
import { agent_window_missing, call_tool, program_windows } from './program.mjs';

const missing = agent_window_missing();

const windows = program_windows();
const { driver, h, start_app, stop_app } = windows;

const RECORDING = 'Narration for the harbour film at dawn';

/**
 * Of each control of `selectors` found in the view: whether it lies whole
 * inside the viewer pane and is what a click at its centre reaches; and
 * whether the recording's name and path keep any width.
 */
function reach(selectors) {
  const pane = document.querySelector('.main-content').getBoundingClientRect();
  const out = {};
  for (const selector of selectors) {
    const element = document.querySelector(`[data-testid=recording] ${selector}`);
    if (!element) {
      out[selector] = 'missing';
      continue;
    }
    // A take is brought up to the top of the stage's scroll area, by its height alone: a row that runs out
    // sideways is out of reach, since the area shows no scroll bar.
    const scroller = element.closest('.stage-scroll');
    if (scroller && element.closest('.takes'))
      scroller.scrollTop += element.getBoundingClientRect().top - scroller.getBoundingClientRect().top - 8;
    const box = element.getBoundingClientRect();
    const inside = box.width > 0 && box.left >= pane.left - 0.5 && box.right <= pane.right + 0.5
      && box.top >= pane.top - 0.5 && box.bottom <= pane.bottom + 0.5;
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    const reached = !!hit && (hit === element || element.contains(hit));
    out[selector] = inside && reached ? 'reachable'
      : `${inside ? '' : `out of the pane (${Math.round(box.left)}–${Math.round(box.right)} × ${Math.round(box.top)}–${Math.round(box.bottom)}`
        + ` in ${Math.round(pane.left)}–${Math.round(pane.right)} × ${Math.round(pane.top)}–${Math.round(pane.bottom)}) `}`
        + `${reached ? '' : `under ${hit?.className || hit?.tagName}`}`;
  }
  const head = document.querySelector('[data-testid=recording] .title-block');
  out.title = Math.round(head.querySelector('h1').getBoundingClientRect().width) > 0 ? 'shown' : 'squeezed to nothing';
  out.path = Math.round(head.querySelector('p').getBoundingClientRect().width) > 0 ? 'shown' : 'squeezed to nothing';
  return out;
}

const toolbar = ['[data-testid=kept-count]', '[data-testid=mic-select]', '[data-testid=meter]', '[data-testid=text-smaller]',
  '[data-testid=text-larger]'];
const transport = ['[data-testid=previous]', '[data-testid=record]', '[data-testid=next]'];
const take = ['[data-testid=take-play]', '.take-wave', '[data-testid=keep]'];
// The minimum size, the widths where the view's narrow rules start and the window's stop, and the usual size.
const sizes = [[900, 560], [1000, 640], [1200, 720], [1440, 900]];

describe('the recording view in the narrowest viewer pane', () => {
  let base;
  let client;

  before(async () => {
    if (missing)
      return;
    base = mkdtempSync(join(tmpdir(), 'tarnwick-narrow-'));
    await start_app({ args: ['--mock-capture-devices'] });
    client = await windows.agent_in_project(base, 'Harbour film');
    await call_tool(client, 'create_recording', { name: RECORDING, lines: [
      { text: 'The boats come in as the light rises over the *harbour*, and the gulls follow them in / one by one.' },
      { title: 'Outro', text: 'Thanks for watching.' }] });
    await call_tool(client, 'show_in_app', { path: RECORDING });
    await h.until_page(() => !!document.querySelector('[data-testid=recording] .line-row'), 'the script', 10000);
    await h.until_page(() => !document.querySelector('[data-testid=record]')?.disabled, 'the microphone ready', 10000);
  });

  after(async () => {
    await client?.close().catch(() => undefined);
    await stop_app();
    if (base)
      rmSync(base, { recursive: true, force: true });
  });

  const everything = (selectors) => Object.fromEntries([...selectors, 'title', 'path']
    .map((key) => [key, key === 'title' || key === 'path' ? 'shown' : 'reachable']));
  const steps = [
    { name: 'idle', controls: [...toolbar, ...transport] },
    { name: 'recording', controls: [...toolbar, ...transport], before: () => driver.actions().sendKeys(' ').perform(),
      ready: () => !!document.querySelector('[data-testid=rec]') },
    { name: 'take', controls: [...toolbar, ...transport, ...take], before: () => driver.actions().sendKeys(' ').perform(),
      ready: () => !!document.querySelector('[data-testid=take-play]') },
  ];

  test('from the minimum size up every control is on screen and reached, and the name and path show', async (t) => {
    if (missing)
      return skipOrFail(t, `needs ${missing}`);
    await h.view_size(900, 560);
    const pane = await driver.executeScript(() => Math.round(document.querySelector('.main-content').getBoundingClientRect().width));
    assert.ok(pane <= 440, `with both sidebars open the viewer pane is ${pane}px wide`);
    for (const step of steps) {
      await step.before?.();
      if (step.ready)
        await h.until_page(step.ready, step.name, 10000);
      for (const [width, height] of sizes) {
        await h.view_size(width, height);
        const seen = await driver.executeScript(reach, step.controls);
        await h.screenshot(`narrow-recording-${step.name}-${width}x${height}`);
        assert.deepEqual(seen, everything(step.controls), `${step.name} at ${width}×${height}`);
      }
      await h.view_size(900, 560);
    }
  });
});
