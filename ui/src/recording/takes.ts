// The takes of the line being read as the view lists them, and the small
// texts and shapes of a take row: its length, its time of day and its
// waveform.

import type { Line, Take } from '../host/types';
import { shortest_decimal } from '../lib/format';

export interface TakeRow {
  take: Take;
  /** Position in the line's list, from 1: the oldest take is Take 1. */
  number: number;
  /** Part k of n, when the line has two or more kept takes. */
  part?: { k: number; n: number };
  /** The take was read from words the line no longer has. */
  changed: boolean;
}

/** The rows of a line's takes, newest first. */
export function take_rows(line: Line): TakeRow[] {
  const kept = line.takes.filter((take) => take.kept);
  const rows = line.takes.map((take, index): TakeRow => {
    const row: TakeRow = { take, number: index + 1, changed: take.text !== line.text };
    if (kept.length >= 2 && take.kept)
      row.part = { k: kept.indexOf(take) + 1, n: kept.length };
    return row;
  });
  return rows.reverse();
}

/** Minutes, ":" and seconds with one decimal, padded to four: 0:07.3, 1:02.0. */
export function length_text(seconds: number): string {
  const value = Number.isFinite(seconds) && seconds >= 0 ? seconds : 0;
  let tenths = Math.round(value * 10);
  const minutes = Math.floor(tenths / 600);
  tenths -= minutes * 600;
  return `${minutes}:${(tenths / 10).toFixed(1).padStart(4, '0')}`;
}

/** Hours and minutes in the computer's time zone ("14:05"); "" for a date that does not read. */
export function time_of_day(recorded_at: string | undefined): string {
  if (recorded_at === undefined)
    return '';
  const date = new Date(recorded_at);
  if (Number.isNaN(date.getTime()))
    return '';
  return `${String(date.getHours()).padStart(2, '0')}:${String(date.getMinutes()).padStart(2, '0')}`;
}

/** Each bar's height in percent: the square root of its share of the loudest, at least 4. */
export function wave_heights(peaks: number[]): string[] {
  const largest = Math.max(1, ...peaks.filter((peak) => Number.isFinite(peak)));
  return peaks.map((peak) => {
    const height = Math.sqrt(peak / largest) * 100;
    return shortest_decimal(Number.isFinite(height) ? Math.max(4, height) : 4);
  });
}

/** The line's newest take, if any. */
export function latest_take(line: Line | undefined): Take | undefined {
  return line?.takes.at(-1);
}
