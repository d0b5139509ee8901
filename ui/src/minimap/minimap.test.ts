import { describe, expect, test } from 'vitest';
import { type MinimapElements, counts, measure } from './minimap';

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
