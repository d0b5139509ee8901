import { describe, expect, test } from 'vitest';
import { core } from '../lib/core';
import { type PageElement, fnv1a_64, keyed, page_elements } from './page_elements';

const loaded = core();
const missing = !loaded && !process.env['CI'];
// Stands for the renderer: the Markdown with its marks' counts.
const render = (text: string, marks: { changed_lines: unknown[]; removed_lines: unknown[] }) =>
  `[${text.trim()}|${marks.changed_lines.length}|${marks.removed_lines.length}]`;
const html = (elements: PageElement[]) => elements.map((element) => (element.kind === 'Html' ? element.html : element.kind));

test.each([
  ['', 'cbf29ce484222325'],
  ['a', 'af63dc4c8601ec8c'],
  ['foobar', '85944171f73967e8'],
])('FNV-1a 64 of "%s"', (text, hash) => expect(fnv1a_64(text)).toBe(hash));

describe('keys', () => {
  test('equal paragraphs differ only in their #1 and #2', () => {
    const keys = keyed([{ kind: 'Html', html: '<p>x</p>' }, { kind: 'Html', html: '<p>x</p>' }, { kind: 'Scenes', path: 't' }])
      .map((item) => item.key);
    expect(keys).toEqual([`text:${fnv1a_64('<p>x</p>')}#1`, `text:${fnv1a_64('<p>x</p>')}#2`, 'scenes:t#1']);
  });

  test('a change in any field of a component changes its key; a video key names its repeat', () => {
    const gallery = (caption: string): PageElement => ({ kind: 'Component', component: { type: 'Gallery', title: null,
      items: [{ path: 'a.png', caption, chosen: false }] } });
    const [a, b] = keyed([gallery('one'), gallery('two')]);
    expect(a!.key).not.toBe(b!.key);
    expect(keyed([{ kind: 'Video', path: 'cut', repeat: true }])[0]!.key).toBe('video:cut:true#1');
  });
});

describe.skipIf(missing)('page_elements', () => {
  const block = '```tarnwick\nstatus: Drafting\n```\n';
  test.each([
    ['no seen text: nothing marked', undefined, `Intro\n${block}`, ['[Intro|0|0]', 'Component']],
    ['a new block gets its note', 'Intro\n', `Intro\n${block}`,
      ['[Intro|0|0]', 'Component', '<div class="changed block-change"><p class="block-change-head">New: the block above</p></div>\n']],
    ['a changed block lists its lines, escaped', `Intro\n${block}`, `Intro\n${block.replace('Drafting', '<b>Done</b>')}`,
      ['[Intro|0|0]', 'Component', '<div class="changed block-change"><p class="block-change-head">Changed in the block above</p><pre class="block-diff"><del class="removed">status: Drafting</del>\n<ins class="added">status: &lt;b&gt;Done&lt;/b&gt;</ins>\n</pre></div>\n']],
    ['lines removed before a block at the top stand before it', `Gone line\n${block}`, block,
      ['<div class="removed" title="Taken out">[Gone line|0|0]</div>\n', 'Component']],
    ['lines removed right before a block end the Markdown before it', `Intro\nGone\n${block}`, `Intro\n${block}`,
      ['[Intro|0|1]', 'Component']],
  ])('%s', (_name, seen, current, expected) => {
    expect(html(page_elements(loaded!, seen, current, 'tarnwick', render as never))).toEqual(expected);
  });
});
