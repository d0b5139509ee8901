// What changed between the text of a page the person last saw and its
// text now: the lines that are new or changed, the words added and taken
// out inside them, and the lines taken out. Every offset is a UTF-8 byte
// offset into the current text, as the page parser's ranges are.

import { type DiffOp, diff, is_blank, split_words } from '../diff/myers';
import { utf8_length } from '../lib/format';
import { Offsets } from './offsets';
import { line_starts, split_lines } from './text_lines';

export interface TextRange {
  start: number;
  end: number;
}

export interface RemovedText {
  offset: number;
  text: string;
}

export interface ChangeMarks {
  changed_lines: TextRange[];
  added_words: TextRange[];
  removed_words: RemovedText[];
  removed_lines: RemovedText[];
}

/** The marks of one Markdown piece, relative to the piece's start. */
export type PieceMarks = ChangeMarks;

export const NO_MARKS: PieceMarks = Object.freeze({
  changed_lines: [], added_words: [], removed_words: [], removed_lines: [],
}) as PieceMarks;

/** Old and new together above this many bytes are not compared word by word. */
export const WORD_DIFF_LIMIT = 16384;
/** Shared words over the larger side below this are too different to compare. */
export const SIMILAR_ENOUGH = 0.4;

/** The line comparison of two texts, kept for the block classification. */
export interface LineComparison {
  old_text: string;
  new_text: string;
  old_starts: number[];
  new_starts: number[];
  old_lines: string[];
  new_lines: string[];
  ops: DiffOp[];
  old_offsets: Offsets;
  new_offsets: Offsets;
}

export function compare_lines(old_text: string, new_text: string): LineComparison {
  const old_starts = line_starts(old_text);
  const new_starts = line_starts(new_text);
  const old_lines = split_lines(old_text, old_starts);
  const new_lines = split_lines(new_text, new_starts);
  // The byte tables are built when a mark needs them.
  let old_offsets: Offsets | undefined;
  let new_offsets: Offsets | undefined;
  return {
    old_text, new_text, old_starts, new_starts, old_lines, new_lines,
    ops: diff(old_lines, new_lines),
    get old_offsets() {
      old_offsets ??= new Offsets(old_text);
      return old_offsets;
    },
    get new_offsets() {
      new_offsets ??= new Offsets(new_text);
      return new_offsets;
    },
  };
}

// The UTF-16 index where line `line` starts; past the table, the text's end.
function start_of(starts: readonly number[], line: number, text: string): number {
  return line < starts.length ? starts[line]! : text.length;
}

function trimmed_range(text: string, start: number, end: number): [number, number] {
  while (start < end && /\s/u.test(text[start]!))
    start += 1;
  while (end > start && /\s/u.test(text[end - 1]!))
    end -= 1;
  return [start, end];
}

interface Builder {
  changed_lines: [number, number][];
  added_words: [number, number][];
  removed_words: { index: number; text: string }[];
  removed_lines: { index: number; text: string }[];
}

function add_removed_lines(out: Builder, index: number, text: string): void {
  if (is_blank(text))
    return;
  const last = out.removed_lines[out.removed_lines.length - 1];
  if (last && last.index === index)
    last.text += text;
  else
    out.removed_lines.push({ index, text });
}

function add_changed_lines(out: Builder, c: LineComparison, from: number, to: number): void {
  for (let line = from; line < to; line += 1) {
    if (is_blank(c.new_lines[line]!))
      continue;
    const start = c.new_starts[line]!;
    const end = start + c.new_lines[line]!.length;
    const last = out.changed_lines[out.changed_lines.length - 1];
    if (last && last[1] === start)
      last[1] = end;
    else
      out.changed_lines.push([start, end]);
  }
}

function non_blank_bytes(tokens: readonly string[], from = 0, to = tokens.length): number {
  let bytes = 0;
  for (let i = from; i < to; i += 1) {
    if (!is_blank(tokens[i]!))
      bytes += utf8_length(tokens[i]!);
  }
  return bytes;
}

type WordStep = { kind: 'equal' | 'removed' | 'added'; text: string };

// The word comparison of a replaced group, or undefined when the two sides
// are too different for it.
function word_steps(old_text: string, new_text: string): WordStep[] | undefined {
  const old_words = split_words(old_text);
  const new_words = split_words(new_text);
  const ops = diff(old_words, new_words);
  let shared = 0;
  for (const op of ops) {
    if (op.kind === 'equal')
      shared += non_blank_bytes(old_words, op.old_start, op.old_end);
  }
  const greatest = Math.max(non_blank_bytes(old_words), non_blank_bytes(new_words), 1);
  if (shared / greatest < SIMILAR_ENOUGH)
    return undefined;
  const steps: WordStep[] = [];
  for (const op of ops) {
    if (op.kind === 'equal') {
      for (let i = op.old_start; i < op.old_end; i += 1)
        steps.push({ kind: 'equal', text: old_words[i]! });
      continue;
    }
    for (let i = op.old_start; i < op.old_end; i += 1)
      steps.push({ kind: 'removed', text: old_words[i]! });
    for (let j = op.new_start; j < op.new_end; j += 1)
      steps.push({ kind: 'added', text: new_words[j]! });
  }
  return steps;
}

// Runs of removed and added words, with the white space between them.
function add_word_marks(out: Builder, steps: readonly WordStep[], start: number): void {
  let at = start;
  let i = 0;
  while (i < steps.length) {
    if (steps[i]!.kind === 'equal') {
      at += steps[i]!.text.length;
      i += 1;
      continue;
    }
    const run_start = at;
    let removed = '';
    while (i < steps.length) {
      const step = steps[i]!;
      if (step.kind === 'removed') {
        removed += step.text;
      } else if (step.kind === 'added') {
        at += step.text.length;
      } else if (is_blank(step.text) && i + 1 < steps.length && steps[i + 1]!.kind !== 'equal') {
        removed += step.text;
        at += step.text.length;
      } else {
        break;
      }
      i += 1;
    }
    if (at > run_start)
      out.added_words.push([run_start, at]);
    if (!is_blank(removed))
      out.removed_words.push({ index: run_start, text: removed });
  }
}

/** The marks between what was seen and what is there now. */
export function compute_marks(seen: string, current: string, comparison = compare_lines(seen, current)): ChangeMarks {
  const c = comparison;
  const out: Builder = { changed_lines: [], added_words: [], removed_words: [], removed_lines: [] };
  for (const op of c.ops) {
    if (op.kind === 'equal')
      continue;
    const old_start = start_of(c.old_starts, op.old_start, c.old_text);
    const old_end = start_of(c.old_starts, op.old_end, c.old_text);
    const new_start = start_of(c.new_starts, op.new_start, c.new_text);
    const new_end = start_of(c.new_starts, op.new_end, c.new_text);
    const old_text = c.old_text.slice(old_start, old_end);
    if (op.kind === 'delete') {
      add_removed_lines(out, new_start, old_text);
      continue;
    }
    add_changed_lines(out, c, op.new_start, op.new_end);
    if (op.kind === 'insert')
      continue;
    const bytes = c.old_offsets.bytes_between(old_start, old_end) + c.new_offsets.bytes_between(new_start, new_end);
    const steps = bytes <= WORD_DIFF_LIMIT ? word_steps(old_text, c.new_text.slice(new_start, new_end)) : undefined;
    if (steps)
      add_word_marks(out, steps, new_start);
    else
      add_removed_lines(out, new_start, old_text);
  }
  const to_byte = (index: number) => c.new_offsets.to_byte(index);
  const range = ([start, end]: [number, number]): TextRange => ({ start: to_byte(start), end: to_byte(end) });
  const added_words: TextRange[] = [];
  for (const [start, end] of out.added_words) {
    const [s, e] = trimmed_range(c.new_text, start, end);
    if (s < e)
      added_words.push(range([s, e]));
  }
  const removed_words: RemovedText[] = [];
  for (const word of out.removed_words) {
    const text = word.text.trim();
    if (text !== '')
      removed_words.push({ offset: to_byte(word.index), text });
  }
  return {
    changed_lines: out.changed_lines.map(range),
    added_words,
    removed_words,
    removed_lines: out.removed_lines.map((removed) => ({ offset: to_byte(removed.index), text: removed.text })),
  };
}

/** The marks that fall in the piece [start, end), relative to its start. */
export function marks_in_piece(marks: ChangeMarks, start: number, end: number): PieceMarks {
  const ranges = (list: readonly TextRange[]) => list
    .filter((range) => range.end > start && range.start < end)
    .map((range) => ({ start: Math.max(range.start - start, 0), end: Math.min(range.end, end) - start }));
  const removed = (list: readonly RemovedText[]) => list
    .filter((removed) => start <= removed.offset && removed.offset <= end)
    .map((removed) => ({ offset: removed.offset - start, text: removed.text }));
  return {
    changed_lines: ranges(marks.changed_lines),
    added_words: ranges(marks.added_words),
    removed_words: removed(marks.removed_words),
    removed_lines: removed(marks.removed_lines),
  };
}
