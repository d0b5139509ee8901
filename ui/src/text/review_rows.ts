// The rows of a plain-text file under review: its lines compared with the
// baseline, changed words emphasized inside replaced lines, and unchanged
// stretches folded away with three lines of context around each change.

import { diff, split_words } from '../diff/myers';
import { line_starts, split_lines } from '../marks/text_lines';

export interface Segment {
  emphasized: boolean;
  text: string;
}

export interface DiffRow {
  kind: 'Equal' | 'Gone' | 'Added';
  segments: Segment[];
}

export type RowItem = { kind: 'row'; row: DiffRow } | { kind: 'fold'; rows: DiffRow[] };

export const CONTEXT_LINES = 3;

function plain(kind: DiffRow['kind'], line: string): DiffRow {
  return { kind, segments: [{ emphasized: false, text: line }] };
}

/** Every line of a text as an unchanged row. */
export function plain_rows(text: string): DiffRow[] {
  return split_lines(text).map((line) => plain('Equal', line));
}

// Per character: inside a word outside the matching stretches.
function word_flags(old_text: string, new_text: string): { old: Uint8Array; new: Uint8Array } | undefined {
  const old_words = split_words(old_text);
  const new_words = split_words(new_text);
  const ops = diff(old_words, new_words);
  let matching = 0;
  for (const op of ops) {
    if (op.kind === 'equal')
      matching += op.old_end - op.old_start;
  }
  if ((2 * matching) / Math.max(old_words.length + new_words.length, 1) < 0.5)
    return undefined;
  const flags = (words: string[], ranges: [number, number][], length: number): Uint8Array => {
    const out = new Uint8Array(length);
    const starts: number[] = [];
    let at = 0;
    for (const word of words) {
      starts.push(at);
      at += word.length;
    }
    starts.push(at);
    for (const [from, to] of ranges)
      out.fill(1, starts[from], starts[to]);
    return out;
  };
  const old_ranges: [number, number][] = [];
  const new_ranges: [number, number][] = [];
  for (const op of ops) {
    if (op.kind === 'equal')
      continue;
    old_ranges.push([op.old_start, op.old_end]);
    new_ranges.push([op.new_start, op.new_end]);
  }
  return { old: flags(old_words, old_ranges, old_text.length), new: flags(new_words, new_ranges, new_text.length) };
}

function segments_of(line: string, flags: Uint8Array, from: number): Segment[] {
  const out: Segment[] = [];
  for (let i = 0; i < line.length; i += 1) {
    const c = line.charCodeAt(i);
    // Line breaks are never emphasized.
    const emphasized = c !== 10 && c !== 13 && flags[from + i] === 1;
    const last = out[out.length - 1];
    if (last && last.emphasized === emphasized)
      last.text += line[i];
    else
      out.push({ emphasized, text: line[i]! });
  }
  return out.length > 0 ? out : [{ emphasized: false, text: '' }];
}

function replaced_rows(old_lines: string[], new_lines: string[]): DiffRow[] {
  const o = old_lines.length;
  const n = new_lines.length;
  const old_text = old_lines.join('');
  const new_text = new_lines.join('');
  const flags = (2 * Math.min(o, n)) / (o + n) < 0.5 ? undefined : word_flags(old_text, new_text);
  if (!flags)
    return [...old_lines.map((line) => plain('Gone', line)), ...new_lines.map((line) => plain('Added', line))];
  const rows: DiffRow[] = [];
  let at = 0;
  for (const line of old_lines) {
    rows.push({ kind: 'Gone', segments: segments_of(line, flags.old, at) });
    at += line.length;
  }
  at = 0;
  for (const line of new_lines) {
    rows.push({ kind: 'Added', segments: segments_of(line, flags.new, at) });
    at += line.length;
  }
  return rows;
}

/** The baseline and the current text compared line by line. */
export function diff_rows(baseline: string, current: string): DiffRow[] {
  const old_lines = split_lines(baseline, line_starts(baseline));
  const new_lines = split_lines(current, line_starts(current));
  const rows: DiffRow[] = [];
  for (const op of diff(old_lines, new_lines)) {
    const gone = old_lines.slice(op.old_start, op.old_end);
    const added = new_lines.slice(op.new_start, op.new_end);
    if (op.kind === 'equal')
      rows.push(...added.map((line) => plain('Equal', line)));
    else if (op.kind === 'delete')
      rows.push(...gone.map((line) => plain('Gone', line)));
    else if (op.kind === 'insert')
      rows.push(...added.map((line) => plain('Added', line)));
    else
      rows.push(...replaced_rows(gone, added));
  }
  return rows;
}

/** Runs of unchanged rows folded, keeping context next to changes; a fold never hides one line. */
export function fold_rows(rows: readonly DiffRow[]): RowItem[] {
  const out: RowItem[] = [];
  let run: DiffRow[] = [];
  let changed_before = false;
  const flush = (changed_after: boolean) => {
    const lead = changed_before ? CONTEXT_LINES : 0;
    const trail = changed_after ? CONTEXT_LINES : 0;
    if (run.length <= lead + trail + 1) {
      out.push(...run.map((row): RowItem => ({ kind: 'row', row })));
    } else {
      out.push(...run.slice(0, lead).map((row): RowItem => ({ kind: 'row', row })));
      out.push({ kind: 'fold', rows: run.slice(lead, run.length - trail) });
      out.push(...run.slice(run.length - trail).map((row): RowItem => ({ kind: 'row', row })));
    }
    run = [];
  };
  for (const row of rows) {
    if (row.kind === 'Equal') {
      run.push(row);
      continue;
    }
    flush(true);
    out.push({ kind: 'row', row });
    changed_before = true;
  }
  flush(false);
  return out;
}
