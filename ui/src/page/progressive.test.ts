import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { core } from '../lib/core';
import { renderer } from '../markdown/render';
import { type PageElement, page_elements } from '../marks/page_elements';
import { Growing, render_progressively } from './progressive';

const loaded = core();
const missing = !loaded && !process.env['CI'];

function context() {
  return { core: loaded!, asset_url: (path: string) => `http://media/${path}`, sound_player: (url: string) => `<span data-src="${url}"></span>` };
}

// A page long enough to take many slices, with a component block and text
// around it; each call gives a text of its own, so none is rendered before.
let pages = 0;
function long_page(count = 1500): string {
  pages += 1;
  const sections = Array.from({ length: count }, (_, i) => `## Part ${pages}.${i}\n\nThe harbour at first light, take ${i}.\n\n- one\n- two\n\n`);
  return `${sections.slice(0, count / 2).join('')}\`\`\`tarnwick\nstatus: Drafting\n\`\`\`\n\n${sections.slice(count / 2).join('')}`;
}

const without_parts = (element: PageElement): PageElement => (element.kind === 'Html' ? { kind: 'Html', html: element.html } : element);
const html_of = (elements: PageElement[]) => elements.map((element) => (element.kind === 'Html' ? element.html : element.kind)).join('');

describe.skipIf(missing)('a page rendered a slice at a time', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout'] }));
  afterEach(() => vi.useRealTimers());

  test.each([
    ['first shown, without marks', Growing.Yes, false],
    ['first shown, with marks', Growing.Yes, true],
    ['already drawn, with marks', Growing.No, true],
    // Long enough that, already drawn, its parse and its comparison take a task each.
    ['already drawn, with marks, 300 KB', Growing.No, true, 6000],
    ['first shown, without marks, 300 KB', Growing.Yes, false, 6000],
  ])('%s: ends with the elements of the whole page', (_name, growing, marked, count = 1500) => {
    const current = long_page(count);
    const seen = marked ? current.replace('take 3.', 'take three.').replace('take 1400.', 'the last take.') : undefined;
    const shown: PageElement[][] = [];
    render_progressively(loaded!, seen, current, 'tarnwick', context(), growing, (elements) => shown.push(elements));
    vi.runAllTimers();
    const last = shown.at(-1)!;
    // A piece's parts make its HTML.
    for (const element of last) {
      if (element.kind === 'Html' && element.parts)
        expect(element.parts.join('')).toBe(element.html);
    }
    expect(last.map(without_parts)).toEqual(page_elements(loaded!, seen, current, 'tarnwick', renderer('tarnwick', context())));
    if (growing === Growing.No) {
      expect(shown).toHaveLength(1);
      return;
    }
    // It grew: each showing begins with what the one before showed, up to where that one was cut.
    expect(shown.length).toBeGreaterThan(1);
    for (let i = 1; i < shown.length; i += 1)
      expect(html_of(shown[i]!).startsWith(html_of(shown[i - 1]!))).toBe(true);
  });

  test('stopped before a long page is laid out, it shows nothing', () => {
    const shown: PageElement[][] = [];
    const stop = render_progressively(loaded!, long_page(6000), long_page(6000), 'tarnwick', context(), Growing.No, (elements) => shown.push(elements));
    stop();
    vi.runAllTimers();
    expect(shown).toHaveLength(0);
  });

  test('stopped, it shows nothing more', () => {
    const shown: PageElement[][] = [];
    const stop = render_progressively(loaded!, undefined, long_page(), 'tarnwick', context(), Growing.Yes, (elements) => shown.push(elements));
    stop();
    vi.runAllTimers();
    expect(shown).toHaveLength(1);
  });
});
