import { readFileSync } from 'node:fs';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { NO_MARKS } from '../marks/marks';
import { in_order } from './off_thread';
import type { RenderedBatch, RenderedPart } from './off_thread_tokens';

const part = (piece: number, index: number): RenderedPart =>
  ({ piece, index, end: false, text: `${piece}.${index}`, marks: NO_MARKS, html: `<p>${piece}.${index}</p>`, paths: [] });
const end = (piece: number, count: number): RenderedPart =>
  ({ piece, index: count, end: true, text: '', marks: NO_MARKS, html: '', paths: [] });
const start = { piece: 0, index: 0 };
const batch = (...parts: RenderedPart[]): RenderedBatch => ({ id: 7, parts, failed: false });
const named = (parts: readonly RenderedPart[]) => parts.map((p) => (p.end ? `end ${p.piece}` : p.text));

describe('the threads\' parts in the page\'s order', () => {
  test.each([
    ['in order from one thread', start, [batch(part(0, 0), part(0, 1), end(0, 2))], ['0.0', '0.1', 'end 0']],
    ['a later run first', start, [batch(part(0, 2), part(0, 3), end(0, 4)), batch(part(0, 0), part(0, 1), end(0, 4))],
      ['0.0', '0.1', '0.2', '0.3', 'end 0']],
    ['pieces ending before their parts come', start, [batch(end(0, 1), end(1, 2), part(1, 1)), batch(part(0, 0), part(1, 0), end(0, 1), end(1, 2))],
      ['0.0', 'end 0', '1.0', '1.1', 'end 1']],
    ['an empty piece', start, [batch(end(0, 0), part(1, 0)), batch(end(0, 0), end(1, 1))], ['end 0', '1.0', 'end 1']],
    ['from a part the window rendered', { piece: 1, index: 2 }, [batch(part(1, 3), end(1, 4)), batch(part(1, 2), end(1, 4), end(2, 0))], ['1.2', '1.3', 'end 1', 'end 2']],
  ])('%s', (_name, from, batches, expected) => {
    const received: RenderedBatch[] = [];
    const take = in_order(from, (b) => received.push(b));
    for (const b of batches)
      take(b);
    expect(named(received.flatMap((b) => b.parts))).toEqual(expected);
    expect(received.every((b) => b.id === 7 && !b.failed && b.parts.length > 0)).toBe(true);
  });
});

// Threads that cannot start, or fail once started: the window renders the
// page itself, to the same elements; threads that have not answered yet:
// the window has drawn the page's start.
const core_dir = process.env['TARNWICK_WASM_CORE_DIR'];
const missing = !core_dir && !process.env['CI'];

class Unstartable {
  constructor() {
    throw new Error('no threads here');
  }
}
class Silent {
  static started = 0;
  constructor() {
    Silent.started += 1;
  }
  onerror: (() => void) | null = null;
  onmessage: unknown = null;
  postMessage() {}
  terminate() {}
}
class Failing extends Silent {
  override postMessage() {
    setTimeout(() => this.onerror?.(), 0);
  }
}

// Each case loads a core of its own and renders a long page, which a busy
// machine takes some seconds over.
const LOADS_CORE_MS = 60_000;

type Shown = { kind: string; html?: string }[];
const html = (elements: Shown) => elements.map((e) => e.html ?? e.kind).join('');

// A long page first shown with these threads, and the page's elements rendered in the window.
async function shown_with(Thread: unknown, name: string) {
  vi.resetModules();
  vi.stubGlobal('Worker', Thread);
  const { load_core } = await import('../lib/core');
  const core = await load_core(readFileSync(`${core_dir}/tarnwick_core.wasm`));
  const { Growing, render_progressively } = await import('../page/progressive');
  const { renderer } = await import('./render');
  const { page_elements } = await import('../marks/page_elements');
  vi.useFakeTimers({ toFake: ['setTimeout'] });
  const context = { core, asset_url: (path: string) => `http://media/${path}`, sound_player: (url: string) => `<span data-src="${url}"></span>` };
  const text = Array.from({ length: 1500 }, (_, i) => `## Part ${i} of ${name}\n\nThe harbour at first light, take ${i}.\n\n- one\n- two\n\n`).join('');
  const shown: Shown[] = [];
  render_progressively(core, undefined, text, 'tarnwick', context, Growing.Yes, (elements) => shown.push(elements));
  return { shown, whole: page_elements(core, undefined, text, 'tarnwick', renderer('tarnwick', context)) };
}

describe.skipIf(missing)('without the renderer\'s threads', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  test.each([['they cannot start', Unstartable], ['they fail once started', Failing]])('%s, the window renders the page', async (name, Thread) => {
    const { shown, whole } = await shown_with(Thread, name);
    vi.runAllTimers();
    expect(html(shown.at(-1)!)).toBe(html(whole));
  }, LOADS_CORE_MS);

  test('before they answer, the window has drawn the page\'s start', async () => {
    Silent.started = 0;
    const { shown, whole } = await shown_with(Silent, 'silent threads');
    // They start in a task after the one that drew the start.
    expect(Silent.started).toBe(0);
    vi.runAllTimers();
    expect(Silent.started).toBeGreaterThan(0);
    expect(shown).toHaveLength(1);
    expect(html(shown[0]!)).toContain('<h2>Part 0 of silent threads</h2>');
    expect(html(whole).startsWith(html(shown[0]!))).toBe(true);
  }, LOADS_CORE_MS);
});
