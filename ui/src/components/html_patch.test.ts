import { expect, test } from 'vitest';
import { patch_html, patch_parts } from './html_patch';

const PAGE = '<h2>One</h2>\n<p>The <mark class="added">first</mark> part.</p>\n<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n<p>Last</p>\n';

test.each([
  ['one block changed', PAGE.replace('<li>b</li>', '<li>c</li>'), [true, true, true, true, false, true, true, true]],
  ['a block added at the start', `<p>New</p>\n${PAGE}`, [false, false, true, true, true, true, true, true, true, true]],
  ['the last block taken out', PAGE.replace('<p>Last</p>\n', ''), [true, true, true, true, true, true]],
  ['blocks added at the end, as a page grows while it renders', `${PAGE}<h2>Two</h2>\n<p>More</p>\n`, [true, true, true, true, true, true, true, true, false, false, false, false]],
  ['nothing changed', PAGE, [true, true, true, true, true, true, true, true]],
  ['all of it changed', '<p>Else</p>', [false]],
])('%s: the same nodes as inner HTML, the unchanged ones kept', (_name, next, kept) => {
  const element = document.createElement('article');
  patch_html(element, PAGE);
  const before = [...element.childNodes];
  patch_html(element, next);
  const reference = document.createElement('article');
  reference.innerHTML = next;
  expect(element.innerHTML).toBe(reference.innerHTML);
  expect([...element.childNodes].map((node) => before.includes(node))).toEqual(kept);
});

// The same page as parts, as the slice-by-slice renderer gives it.
const PARTS = ['<h2>One</h2>\n<p>The <mark class="added">first</mark> part.</p>\n', '<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n', '<p>Last</p>\n'];

test.each([
  ['one part changed', [PARTS[0]!, '<ul>\n<li>a</li>\n<li>c</li>\n</ul>\n', PARTS[2]!], [true, true, true, true, false, false, true, true]],
  ['a part added at the start', ['<p>New</p>\n', ...PARTS], [false, false, true, true, true, true, true, true, true, true]],
  ['the last part taken out', PARTS.slice(0, 2), [true, true, true, true, true, true]],
  ['parts added at the end, as a page grows while it renders', [...PARTS, '<h2>Two</h2>\n<p>More</p>\n'], [true, true, true, true, true, true, true, true, false, false, false, false]],
  ['nothing changed', [...PARTS], [true, true, true, true, true, true, true, true]],
  ['all of it changed', ['<p>Else</p>'], [false]],
])('as parts, %s: the same nodes as inner HTML, the unchanged ones kept', (_name, next, kept) => {
  const element = document.createElement('article');
  patch_parts(element, PARTS);
  const before = [...element.childNodes];
  patch_parts(element, next);
  const reference = document.createElement('article');
  reference.innerHTML = next.join('');
  expect(element.innerHTML).toBe(reference.innerHTML);
  expect([...element.childNodes].map((node) => before.includes(node))).toEqual(kept);
});

test('a piece given as parts after its whole HTML, and back, ends as inner HTML', () => {
  const element = document.createElement('article');
  patch_html(element, PAGE);
  patch_parts(element, PARTS);
  expect(element.innerHTML).toBe(PARTS.join(''));
  patch_html(element, '<p>Else</p>');
  patch_parts(element, PARTS.slice(1));
  expect(element.innerHTML).toBe(PARTS.slice(1).join(''));
});

test('parts that leave an element open lose no text', () => {
  const element = document.createElement('article');
  const open = ['<div class="row">\n<p>a</p>\n', '<p>b</p>\n</div>\n', '<p>c</p>\n'];
  patch_parts(element, open);
  patch_parts(element, [...open, '<p>d</p>\n']);
  expect(element.textContent!.replace(/\s+/g, '')).toBe('abcd');
});
