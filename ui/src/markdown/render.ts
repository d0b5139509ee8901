// The one Markdown renderer of the page: every piece of Markdown it shows
// (a page's pieces, an included file, text the change marks bring back)
// becomes HTML here. Rendering is a pure function of its inputs.

import type { SharedCore } from '../lib/core';
import { type PieceMarks, NO_MARKS } from '../marks/marks';
import { Offsets } from '../marks/offsets';
import { safe_chunks } from './chunks';
import { type MediaRules, Writer } from './writer';

/** What rendering needs of the page around it. */
export interface MarkdownContext {
  core: SharedCore;
  /** The address of a project file. */
  asset_url(path: string): string;
  /** The sound player's markup for an address. */
  sound_player(url: string): string;
  /** Called when a sound player was written, so the players' pass can run. */
  on_sound?: () => void;
}

/** A renderer bound to a base folder and the page around it. */
export type RenderMarkdown = (text: string, marks: PieceMarks) => string;

// Parts rendered lately, by everything their HTML depends on, so a page
// redrawn after a small change parses only the parts that changed. The
// least lately used go first once the texts kept pass the budget, which
// holds a few of the largest pages: a page of thousands of parts, shown
// after another, must not push its own parts out.
const CACHE_CHARS = 24 * 1024 * 1024;
const cache = new Map<string, { html: string; sounds: number }>();
let cached_chars = 0;

function remember(key: string, entry: { html: string; sounds: number }): void {
  cache.set(key, entry);
  cached_chars += key.length + entry.html.length;
  for (const [oldest, known] of cache) {
    if (cached_chars <= CACHE_CHARS)
      break;
    cache.delete(oldest);
    cached_chars -= oldest.length + known.html.length;
  }
}

function rules(folder: string, context: MarkdownContext, on_sound: () => void): MediaRules {
  return {
    resolve: (target) => context.core.resolve_page_link(folder, target),
    kind: (path) => {
      const kind = context.core.media_kind_of(path);
      return kind === 'video' || kind === 'audio' ? kind : 'picture';
    },
    asset_url: (path) => context.asset_url(path),
    sound_player: (url) => context.sound_player(url),
    on_sound,
    render_plain: (removed) => render_markdown(removed, folder, NO_MARKS, context),
  };
}

// The marks of the part [start, end) of the text, relative to it; removed
// text at the boundary between two parts belongs to the later one.
function part_marks(marks: PieceMarks, start: number, end: number, last: boolean): PieceMarks {
  const inside = (offset: number) => start <= offset && (offset < end || (last && offset === end));
  const cut = (list: PieceMarks['changed_lines']) => list.filter((range) => range.end > start && range.start < end)
    .map((range) => ({ start: Math.max(range.start, start) - start, end: Math.min(range.end, end) - start }));
  const keep = (list: PieceMarks['removed_words']) => list.filter((removed) => inside(removed.offset))
    .map((removed) => ({ offset: removed.offset - start, text: removed.text }));
  return {
    changed_lines: cut(marks.changed_lines), added_words: cut(marks.added_words),
    removed_words: keep(marks.removed_words), removed_lines: keep(marks.removed_lines),
  };
}

function part_key(text: string, folder: string, marks: PieceMarks, root: string): string {
  return `${folder}\u0000${root}\u0000${JSON.stringify(marks)}\u0000${text}`;
}

/** Keeps a part rendered elsewhere, so the page's next rendering finds it. */
export function remember_part(text: string, folder: string, marks: PieceMarks, root: string, html: string, sounds: number): void {
  remember(part_key(text, folder, marks, root), { html, sounds });
}

function render_part(text: string, folder: string, marks: PieceMarks, context: MarkdownContext, root: string): string {
  const key = part_key(text, folder, marks, root);
  const known = cache.get(key);
  if (known) {
    cache.delete(key);
    cache.set(key, known);
    for (let i = 0; i < known.sounds; i += 1)
      context.on_sound?.();
    return known.html;
  }
  let sounds = 0;
  const html = new Writer(text, marks, rules(folder, context, () => {
    sounds += 1;
    context.on_sound?.();
  })).write();
  remember(key, { html, sounds });
  return html;
}

/**
 * The HTML of a Markdown text whose links and pictures resolve against
 * `folder` (a project path, "" for the root). Never fails.
 */
export function render_markdown(text: string, folder: string, marks: PieceMarks, context: MarkdownContext): string {
  let html = '';
  for (const part of markdown_parts(text, folder, marks, context))
    html += part;
  return html;
}

/**
 * The same HTML a part at a time, for a long page rendered in slices:
 * each part is one or more whole top-level blocks, as the whole text
 * renders them.
 */
export function* markdown_parts(text: string, folder: string, marks: PieceMarks, context: MarkdownContext): Generator<string, void, undefined> {
  const root = context.asset_url('');
  for (const part of text_parts(text, marks))
    yield render_part(part.text, folder, part.marks, context, root);
}

/** The parts `markdown_parts` renders, each with its marks. */
export function* text_parts(text: string, marks: PieceMarks): Generator<{ text: string; marks: PieceMarks }, void, undefined> {
  const parts = safe_chunks(text);
  if (parts.length === 1) {
    yield { text, marks };
    return;
  }
  const offsets = new Offsets(text);
  for (let i = 0; i < parts.length; i += 1) {
    const [start, end] = parts[i]!;
    yield { text: text.slice(start, end), marks: part_marks(marks, offsets.to_byte(start), offsets.to_byte(end), i === parts.length - 1) };
  }
}

/** The same without cutting the text in parts or remembering any (the reference for tests, and one part's HTML). */
export function render_markdown_whole(text: string, folder: string, marks: PieceMarks, context: MarkdownContext): string {
  return new Writer(text, marks, rules(folder, context, () => context.on_sound?.())).write();
}

export function renderer(folder: string, context: MarkdownContext): RenderMarkdown {
  return (text, marks) => render_markdown(text, folder, marks, context);
}
