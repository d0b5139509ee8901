import { describe, expect, test } from 'vitest';
import { patch_html } from '../components/html_patch';
import { COPY_SLICES_MOST, COPY_SLICE_LEAST, type MinimapElements, counts, measure, new_changes, note_change, redraw_copy } from './minimap';

// The long blocks' cases build thousands of nodes in the test document, which
// takes seconds on a busy machine: far over the default time-out.
const LONG_BLOCK_TIME_OUT = 60_000;

function elements(page: { width: number }, minimap: { width: number; height: number }, scroller: { S: number; C: number; T: number }): MinimapElements {
  const fake = (props: Record<string, number>) => props as unknown as HTMLElement;
  return {
    page: fake({ offsetWidth: page.width }),
    minimap: fake({ clientWidth: minimap.width, clientHeight: minimap.height }),
    scroller: fake({ scrollHeight: scroller.S, clientHeight: scroller.C, scrollTop: scroller.T }),
    drawing: fake({}), holder: fake({}), box: fake({}),
  };
}

describe('the layout', () => {
  test.each([
    // A page shorter than its scroller: no range, the box hidden.
    ['a short page', { width: 1000 }, { S: 500, C: 800, T: 0 }, { range: 0, box_top: 0, shift: 0 }],
    // 1000 wide into 100: scale 0.1. The drawing (300) is shorter than the minimap (800): the box moves range × scale.
    ['a drawing shorter than the minimap, scrolled to the end', { width: 1000 }, { S: 3000, C: 800, T: 2200 },
      { range: 2200, box_top: 220, shift: 0, box_height: 80 }],
    // A long page at its end: the box touches the bottom, the drawing moves up.
    ['a long page at its end', { width: 1000 }, { S: 20000, C: 800, T: 19200 },
      { box_top: 720, shift: 1200, box_height: 80 }],
    ['a long page at its top', { width: 1000 }, { S: 20000, C: 800, T: 0 }, { box_top: 0, shift: 0 }],
  ])('%s', (_name, page, scroller, expected) => {
    expect(measure(elements(page, { width: 100, height: 800 }, scroller))).toMatchObject(expected);
  });

  test('without a width there is no measure', () => {
    expect(measure(elements({ width: 0 }, { width: 100, height: 800 }, { S: 1, C: 1, T: 0 }))).toBeUndefined();
  });
});

describe('which changes redraw the copy', () => {
  const page = document.createElement('div');
  page.innerHTML = '<div class="video-block"><div class="player"><span>0:01</span></div></div><section class="scene current"></section><p>x</p>';
  const record = (target: Node, extra: Partial<MutationRecord> = {}) => ({ type: 'childList', target, ...extra }) as MutationRecord;
  test.each([
    ['a change inside the playing player', record(page.querySelector('.player span')!.firstChild!), false],
    ['the current scene moving on', record(page.querySelector('.scene')!, { type: 'attributes', attributeName: 'class', oldValue: 'scene' }), false],
    ['a class that really changed', record(page.querySelector('.scene')!, { type: 'attributes', attributeName: 'class', oldValue: 'scene current changed' }), true],
    ['a new paragraph', record(page), true],
  ])('%s', (_name, given, expected) => expect(counts(given)).toBe(expected));
});

describe('the copy kept between redraws', () => {
  const SCENE = (n: number) => `<section class="scene" data-scene="s${n}"><h2 id="t${n}">Scene ${n}</h2>`
    + `<div class="part" data-testid="part"><button class="alt">${n}</button><audio src="a.wav"></audio></div></section>`;
  const MARKDOWN = '<h2 id="one">One</h2>\n<p>The first <mark class="added">word</mark>.</p>\n<ul>\n<li>a</li>\n</ul>\n<p data-testid="p">Last</p>\n';
  const make_page = () => {
    const page = document.createElement('div');
    page.id = 'page';
    page.innerHTML = '<div class="video-block"><div class="player"><span>0:00</span><video src="v.mp4"></video></div></div>'
      + `<div class="scenes-block"><div class="scenes">${[1, 2, 3, 4].map(SCENE).join('')}</div></div><p>After</p>`
      + `<article class="markdown">${MARKDOWN}</article>`;
    document.body.append(page);
    return page;
  };
  const whole_copy = (page: HTMLElement) => redraw_copy(page, undefined, new_changes()).outerHTML;

  test.each<[string, (page: HTMLElement) => void]>([
    ['a text inside a scene', (page) => { page.querySelector('[data-scene="s3"] h2')!.textContent = 'Renamed'; }],
    ['a class inside a scene', (page) => { page.querySelector('[data-scene="s2"] .alt')!.classList.add('selected'); }],
    ['a scene\'s own class', (page) => { page.querySelector('[data-scene="s4"]')!.classList.add('changed'); }],
    ['two scenes at once', (page) => {
      page.querySelector('[data-scene="s1"] .alt')!.append(' more');
      page.querySelector('[data-scene="s4"] .part')!.remove();
    }],
    ['a scene added', (page) => { page.querySelector('.scenes')!.insertAdjacentHTML('beforeend', SCENE(5)); }],
    ['a scene removed', (page) => { page.querySelector('[data-scene="s2"]')!.remove(); }],
    ['the player changing, as it does while playing', (page) => { page.querySelector('.player span')!.textContent = '0:03'; }],
    ['a block outside the scenes', (page) => { page.querySelector('p')!.textContent = 'Changed'; }],
    ['a block added to the page', (page) => { page.insertAdjacentHTML('afterbegin', '<div class="markdown"><p>New</p></div>'); }],
    ['a word inside a Markdown block', (page) => { page.querySelector('.markdown mark')!.firstChild!.textContent = 'term'; }],
    ['a Markdown block brought up to date in place', (page) => {
      patch_html(page.querySelector('.markdown')!, MARKDOWN.replace('<li>a</li>', '<li>b</li>').replace('Last', 'End'));
    }],
    ['a Markdown block\'s children added and taken out', (page) => {
      const block = page.querySelector('.markdown')!;
      block.insertAdjacentHTML('afterbegin', '<p>New</p>\n');
      block.querySelector('ul')!.remove();
    }],
    ['a Markdown block\'s own class', (page) => { page.querySelector('.markdown')!.classList.add('wide'); }],
    ['a node added and taken out again', (page) => {
      const added = document.createElement('em');
      page.querySelector('[data-scene="s3"] .part')!.append(added);
      added.textContent = 'gone';
      added.remove();
    }],
  ])('after %s it equals a whole copy', (_name, change) => {
    const page = make_page();
    const changes = new_changes();
    const copy = redraw_copy(page, undefined, changes);
    const observer = new MutationObserver(() => undefined);
    observer.observe(page, { childList: true, subtree: true, characterData: true, attributes: true,
      attributeFilter: ['class'], attributeOldValue: true });
    change(page);
    for (const record of observer.takeRecords())
      note_change(page, changes, record);
    observer.disconnect();
    expect(redraw_copy(page, copy, changes).outerHTML).toBe(whole_copy(page));
    page.remove();
  });

  const observe_changes = (page: HTMLElement, changes: ReturnType<typeof new_changes>, change: () => void) => {
    const observer = new MutationObserver(() => undefined);
    observer.observe(page, { childList: true, subtree: true, characterData: true, attributes: true,
      attributeFilter: ['class'], attributeOldValue: true });
    change();
    for (const record of observer.takeRecords())
      note_change(page, changes, record);
    observer.disconnect();
  };
  const height = (element: Element, value: number) => Object.defineProperty(element, 'offsetHeight', { value, configurable: true });

  test('a scene added, then a change inside it, still equals a whole copy', () => {
    const page = make_page();
    const changes = new_changes();
    const copy = redraw_copy(page, undefined, changes);
    observe_changes(page, changes, () => page.querySelector('.scenes')!.insertAdjacentHTML('beforeend', SCENE(5)));
    expect(redraw_copy(page, copy, changes)).toBe(copy);
    observe_changes(page, changes, () => { page.querySelector('[data-scene="s5"] h2')!.textContent = 'Renamed'; });
    expect(redraw_copy(page, copy, changes).outerHTML).toBe(whole_copy(page));
    page.remove();
  });

  test('a copied scene takes its scene\'s height when copied again, and every scene does after a resize', () => {
    const page = make_page();
    const changes = new_changes();
    const copy = redraw_copy(page, undefined, changes);
    const copied_height = (n: number) => (copy.querySelector(`[data-scene="s${n}"]`) as HTMLElement).style.height;
    page.querySelectorAll('.scene').forEach((scene) => height(scene, 90));
    observe_changes(page, changes, () => { page.querySelector('[data-scene="s2"] h2')!.textContent = 'Longer'; });
    redraw_copy(page, copy, changes);
    expect([1, 2, 3, 4].map(copied_height)).toEqual(['0px', '90px', '0px', '0px']);
    changes.sizes = true;
    redraw_copy(page, copy, changes);
    expect([1, 2, 3, 4].map(copied_height)).toEqual(['90px', '90px', '90px', '90px']);
    page.remove();
  });

  test('the copy has no ids, test ids, sound or video of its own', () => {
    const page = make_page();
    const copy = redraw_copy(page, undefined, new_changes());
    expect(copy.querySelectorAll('[id], [data-testid], audio, video')).toHaveLength(0);
    expect(copy.id).toBe('');
    expect(copy.querySelectorAll('.minimap-video')).toHaveLength(1);
    page.remove();
  });

  test('a change inside one scene copies that scene\'s content alone', () => {
    const page = make_page();
    const changes = new_changes();
    const copy = redraw_copy(page, undefined, changes);
    const untouched = copy.querySelector('[data-scene="s1"]');
    const changed = copy.querySelector('[data-scene="s3"]');
    const observer = new MutationObserver(() => undefined);
    observer.observe(page, { childList: true, subtree: true, characterData: true });
    page.querySelector('[data-scene="s3"] h2')!.textContent = 'Renamed';
    for (const record of observer.takeRecords())
      note_change(page, changes, record);
    observer.disconnect();
    expect(redraw_copy(page, copy, changes)).toBe(copy);
    expect(copy.querySelector('[data-scene="s1"]')).toBe(untouched);
    // The copied scene keeps its element, of a fixed size, and takes the new content.
    expect(copy.querySelector('[data-scene="s3"]')).toBe(changed);
    expect(copy.querySelector('[data-scene="s3"] h2')!.textContent).toBe('Renamed');
    page.remove();
  });

  test('a change inside one child of a Markdown block copies that child alone', () => {
    const page = make_page();
    const changes = new_changes();
    const copy = redraw_copy(page, undefined, changes);
    const copied = () => [...copy.querySelector('.markdown')!.children];
    const before = copied();
    observe_changes(page, changes, () => patch_html(page.querySelector('.markdown')!, MARKDOWN.replace('<li>a</li>', '<li>b</li>')));
    redraw_copy(page, copy, changes);
    expect(copied().map((child, i) => child === before[i])).toEqual([true, true, false, true]);
    page.remove();
  });

  // A page copied once, then its Markdown block grown by `count` paragraphs.
  const grown_block = (count: number) => {
    const page = make_page();
    const changes = new_changes();
    const copy = redraw_copy(page, undefined, changes);
    const block = page.querySelector('.markdown')!;
    const copied_before = copy.querySelector('.markdown')!.childNodes.length;
    const more = Array.from({ length: count }, (_, i) => `<p>More ${i}</p>\n`).join('');
    observe_changes(page, changes, () => patch_html(block, MARKDOWN + more));
    return { page, changes, copy, block, copied_before };
  };

  test('a Markdown block grown long is copied some thousands of nodes at a time, in order, to the whole copy', () => {
    const { page, changes, copy, block } = grown_block(1500);
    redraw_copy(page, copy, changes, Infinity);
    const first = copy.querySelector('.markdown')!.childNodes.length;
    expect(first).toBeLessThan(block.childNodes.length);
    expect(changes.inside.size).toBe(1);
    let slices = 1;
    while (changes.inside.size > 0) {
      redraw_copy(page, copy, changes, Infinity);
      slices += 1;
    }
    expect(slices).toBeGreaterThan(1);
    expect(copy.outerHTML).toBe(redraw_copy(page, undefined, new_changes()).outerHTML);
    page.remove();
  }, LONG_BLOCK_TIME_OUT);
  test('a slice past its time still copies its fewest nodes, so a busy machine does not copy a node at a time', () => {
    const { page, changes, copy, copied_before } = grown_block(1500);
    redraw_copy(page, copy, changes, 0);
    expect(copy.querySelector('.markdown')!.childNodes.length - copied_before).toBeGreaterThanOrEqual(COPY_SLICE_LEAST);
    page.remove();
  }, LONG_BLOCK_TIME_OUT);
  test('however busy the machine, a long block is copied in a bounded number of slices', () => {
    const { page, changes, copy } = grown_block(2000);
    let slices = 0;
    while ((slices === 0 || changes.inside.size > 0) && slices < 40) {
      redraw_copy(page, copy, changes, 0);
      slices += 1;
    }
    expect(slices).toBeLessThanOrEqual(COPY_SLICES_MOST + 1);
    expect(copy.outerHTML).toBe(redraw_copy(page, undefined, new_changes()).outerHTML);
    page.remove();
  }, LONG_BLOCK_TIME_OUT);
});
