// A page as the list of elements the page view draws: HTML of its Markdown
// pieces with their change marks, the entries of its component blocks, the
// notes under blocks that changed and the text taken out between them.

import type { PageComponent, PagePiece, SharedCore } from '../lib/core';
import { escape_html } from '../markdown/escape';
import type { RenderMarkdown } from '../markdown/render';
import { type BlockChange, block_change } from './block_change';
import { type LineComparison, type RemovedText, compare_lines, compute_marks, marks_in_piece, NO_MARKS } from './marks';

export type PageElement =
  // `parts`, when the renderer knows them: the same HTML cut between its
  // top-level blocks, so a long page is drawn and brought up to date a part
  // at a time.
  | { kind: 'Html'; html: string; parts?: readonly string[] }
  | { kind: 'Video'; path: string; repeat: boolean }
  | { kind: 'Scenes'; path: string }
  | { kind: 'Component'; component: Exclude<PageComponent, { type: 'Video' } | { type: 'Scenes' }> };

export interface KeyedElement {
  key: string;
  element: PageElement;
}

const encoder = new TextEncoder();

/** FNV-1a over the text's UTF-8 bytes, as 16 lower-case hexadecimal digits. */
export function fnv1a_64(text: string): string {
  const bytes = encoder.encode(text);
  let hi = 0xcbf29ce4;
  let lo = 0x84222325;
  for (let i = 0; i < bytes.length; i += 1) {
    lo = (lo ^ bytes[i]!) >>> 0;
    // Times 0x100000001b3: 0x1b3 on both halves, and 2^40 moves the low half up by 8 bits.
    const low = lo * 0x1b3;
    const carry = Math.floor(low / 0x100000000);
    hi = (Math.imul(hi, 0x1b3) + carry + (lo << 8)) >>> 0;
    lo = low >>> 0;
  }
  return hi.toString(16).padStart(8, '0') + lo.toString(16).padStart(8, '0');
}

// The hashes of parts lately keyed: a long page growing as it renders is
// keyed again at every step, and hashing its whole HTML each time would
// cost more the longer it grows.
const MAX_PART_HASHES = 65536;
const part_hashes = new Map<string, string>();

function hash_of_parts(parts: readonly string[]): string {
  if (part_hashes.size > MAX_PART_HASHES)
    part_hashes.clear();
  let hashes = '';
  for (const part of parts) {
    let hash = part_hashes.get(part);
    if (hash === undefined) {
      hash = fnv1a_64(part);
      part_hashes.set(part, hash);
    }
    hashes += hash;
  }
  return fnv1a_64(hashes);
}

function base_key(element: PageElement): string {
  switch (element.kind) {
    case 'Html':
      return element.parts ? `parts:${hash_of_parts(element.parts)}` : `text:${fnv1a_64(element.html)}`;
    case 'Video':
      return `video:${element.path}:${element.repeat}`;
    case 'Scenes':
      return `scenes:${element.path}`;
    case 'Component':
      return `component:${fnv1a_64(JSON.stringify(element.component))}`;
  }
}

/** Keys that stay with an element while it is unchanged; equal elements are told apart by "#n". */
export function keyed(elements: readonly PageElement[]): KeyedElement[] {
  const seen = new Map<string, number>();
  return elements.map((element) => {
    const key = base_key(element);
    const n = (seen.get(key) ?? 0) + 1;
    seen.set(key, n);
    return { key: `${key}#${n}`, element };
  });
}

function component_elements(components: readonly PageComponent[]): PageElement[] {
  return components.map((component): PageElement => {
    if (component.type === 'Video')
      return { kind: 'Video', path: component.path, repeat: component.repeat };
    if (component.type === 'Scenes')
      return { kind: 'Scenes', path: component.path };
    return { kind: 'Component', component };
  });
}

function removed_html(texts: readonly string[], render: RenderMarkdown): string {
  return texts.map((text) => `<div class="removed" title="Taken out">${render(text, NO_MARKS)}</div>\n`).join('');
}

function block_note(change: BlockChange): string | undefined {
  if (change.kind === 'New')
    return '<div class="changed block-change"><p class="block-change-head">New: the block above</p></div>\n';
  if (change.kind === 'Unchanged')
    return undefined;
  const lines = change.lines.map((line) => line.kind === 'Removed'
    ? `<del class="removed">${escape_html(line.text)}</del>\n`
    : `<ins class="added">${escape_html(line.text)}</ins>\n`).join('');
  return `<div class="changed block-change"><p class="block-change-head">Changed in the block above</p><pre class="block-diff">${lines}</pre></div>\n`;
}

/**
 * The page's elements. `render` turns a Markdown text with its marks into
 * HTML for the page's folder; without a seen text nothing is marked.
 */
export function page_elements(core: SharedCore, seen: string | undefined, current: string, folder: string,
  render: RenderMarkdown): PageElement[] {
  const pieces: PagePiece[] = core.parse_page(current, folder);
  return elements_of(pieces, seen, current, seen === undefined ? undefined : compare_lines(seen, current), render);
}

/**
 * The same from its two longest steps, which a long page takes one at a
 * time: the current text's pieces (`parse_page`), and, with a seen text,
 * its lines compared with the current text's (`compare_lines`).
 */
export function elements_of(pieces: readonly PagePiece[], seen: string | undefined, current: string,
  comparison: LineComparison | undefined, render: RenderMarkdown): PageElement[] {
  const out: PageElement[] = [];
  if (seen === undefined || comparison === undefined) {
    for (const piece of pieces) {
      if (piece.kind === 'markdown')
        out.push({ kind: 'Html', html: render(piece.text, NO_MARKS) });
      else
        out.push(...component_elements(piece.components));
    }
    return out;
  }
  const marks = compute_marks(seen, current, comparison);
  const changes = pieces.map((piece) => piece.kind === 'components' ? block_change(comparison, piece.start, piece.end) : undefined);
  const before: string[][] = pieces.map(() => []);
  const after: string[] = [];
  for (const removed of marks.removed_lines)
    place_removed(removed, pieces, changes, before, after);
  pieces.forEach((piece, i) => {
    if (before[i]!.length > 0)
      out.push({ kind: 'Html', html: removed_html(before[i]!, render) });
    if (piece.kind === 'markdown') {
      out.push({ kind: 'Html', html: render(piece.text, marks_in_piece(marks, piece.start, piece.end)) });
      return;
    }
    out.push(...component_elements(piece.components));
    const note = block_note(changes[i]!);
    if (note)
      out.push({ kind: 'Html', html: note });
  });
  if (after.length > 0)
    out.push({ kind: 'Html', html: removed_html(after, render) });
  return out;
}

function place_removed(removed: RemovedText, pieces: readonly PagePiece[], changes: readonly (BlockChange | undefined)[],
  before: string[][], after: string[]): void {
  for (let i = 0; i < pieces.length; i += 1) {
    const piece = pieces[i]!;
    if (piece.kind === 'markdown' && piece.start <= removed.offset && removed.offset <= piece.end)
      return;
    if (piece.kind === 'components' && changes[i]!.kind === 'Changed' && piece.start < removed.offset && removed.offset < piece.end)
      return;
  }
  const next = pieces.findIndex((piece) => piece.end > removed.offset);
  if (next < 0)
    after.push(removed.text);
  else
    before[next]!.push(removed.text);
}
