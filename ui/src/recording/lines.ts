// The script as the recording view shows it: each line's name and row in
// the lines rail, and the words of the line being read, with the agent's
// marks for words to lean on ("*word*") and pauses ("/" and "//").

import type { Line, Recording } from '../host/types';

export interface LineRow {
  id: string;
  name: string;
  /** Position from 1. */
  number: number;
  takes: number;
  kept: number;
}

/**
 * The title when the line has one (even an empty one); else its first five
 * words with every "*" taken out; else "Line " and its number.
 */
export function line_name(line: Pick<Line, 'title' | 'text'>, number: number): string {
  if (line.title !== undefined)
    return line.title;
  const words = line.text.split(/\s+/).filter((word) => word !== '');
  if (words.length === 0)
    return `Line ${number}`;
  return words.slice(0, 5).join(' ').replaceAll('*', '');
}

export function line_rows(recording: Recording): LineRow[] {
  return recording.lines.map((line, index) => ({
    id: line.id,
    name: line_name(line, index + 1),
    number: index + 1,
    takes: line.takes.length,
    kept: line.takes.filter((take) => take.kept).length,
  }));
}

/** "01", "02", … "10", "123". */
export function line_number_text(number: number): string {
  return String(number).padStart(2, '0');
}

/** "" for none, "1 take", "3 takes". */
export function takes_text(count: number): string {
  if (count === 0)
    return '';
  return count === 1 ? '1 take' : `${count} takes`;
}

/** (lines with a kept take, lines). */
export function kept_count(recording: Recording): { kept: number; lines: number } {
  return { kept: recording.lines.filter((line) => line.takes.some((take) => take.kept)).length, lines: recording.lines.length };
}

export type WordRun =
  | { kind: 'text'; text: string }
  | { kind: 'lean'; text: string }
  | { kind: 'pause'; text: string };

/** One paragraph per piece between blank lines, each a list of runs. */
export function read_words(text: string): WordRun[][] {
  return text.split('\n\n').map((piece) => piece.trim()).filter((piece) => piece !== '').map(paragraph_runs);
}

function paragraph_runs(paragraph: string): WordRun[] {
  const runs: WordRun[] = [];
  paragraph.split('*').forEach((piece, index) => {
    if (index % 2 === 1) {
      runs.push({ kind: 'lean', text: piece });
      return;
    }
    plain_runs(piece, runs);
  });
  return runs;
}

// Words split at single spaces; a pause word stands alone. The space
// before a pause stays with the run it ends, the space after one starts
// the next run; a space at the very start of a piece is dropped.
function plain_runs(piece: string, runs: WordRun[]): void {
  let current: string | undefined;
  piece.split(' ').forEach((word, index) => {
    if (word === '/' || word === '//') {
      if (current !== undefined && current !== '')
        runs.push({ kind: 'text', text: current + ' ' });
      current = undefined;
      runs.push({ kind: 'pause', text: word });
      return;
    }
    if (current === undefined)
      current = (index > 0 ? ' ' : '') + word;
    else
      current += ' ' + word;
  });
  if (current !== undefined && current !== '')
    runs.push({ kind: 'text', text: current });
}
