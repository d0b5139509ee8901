// A resizable column: its stored width (kept in local storage across
// restarts), the limits that depend on the window width, and the width it
// is shown at, always held between them.

import { untrack } from 'solid-js';
import { parse_finite, shortest_decimal } from '../lib/format';
import { type Cell, cell } from '../state/cell';
import { STORAGE_PREFIX, read_stored, write_stored } from '../state/storage';
import { window_size } from './window_size';

// The comparisons of the layout take a value that is not a number as
// absent: the other operand wins.
export function max_of(a: number, b: number): number {
  if (Number.isNaN(a))
    return b;
  if (Number.isNaN(b))
    return a;
  return Math.max(a, b);
}

export function min_of(a: number, b: number): number {
  if (Number.isNaN(a))
    return b;
  if (Number.isNaN(b))
    return a;
  return Math.min(a, b);
}

export interface ColumnSpec {
  storage_key: string;
  default_width: number;
  min_width: number;
  /** The largest width for a window width, before it is held to the minimum. */
  max_rule: (window_width: number) => number;
}

export const SIDEBAR: ColumnSpec = {
  storage_key: STORAGE_PREFIX + 'sidebar-width', default_width: 260, min_width: 200,
  max_rule: (w) => min_of(0.5 * w, w - 640),
};
export const PANEL: ColumnSpec = {
  storage_key: STORAGE_PREFIX + 'panel-width', default_width: 240, min_width: 180,
  max_rule: (w) => min_of(0.4 * w, w - 680),
};
export const FILES: ColumnSpec = {
  storage_key: STORAGE_PREFIX + 'files-width', default_width: 300, min_width: 220,
  max_rule: (w) => min_of(0.5 * w, w - 760),
};

/** The least width the main column keeps before the files panel floats. */
export const PAGE_ROOM = 420;

export function largest_width(spec: ColumnSpec, window_width: number): number {
  return max_of(spec.min_width, spec.max_rule(window_width));
}

export function clamp_width(spec: ColumnSpec, width: number, window_width: number): number {
  return max_of(spec.min_width, min_of(width, largest_width(spec, window_width)));
}

/** The stored width as text reads: a finite number, else the default. */
export function stored_width(spec: ColumnSpec, text: string | null): number {
  return parse_finite(text) ?? spec.default_width;
}

export interface Column {
  spec: ColumnSpec;
  width: Cell<number>;
  shown: () => number;
  save(): void;
}

export function make_column(spec: ColumnSpec): Column {
  const width = cell(stored_width(spec, read_stored(spec.storage_key)));
  return {
    spec,
    width,
    shown: () => clamp_width(spec, width(), window_size().width),
    save: () => write_stored(spec.storage_key, shortest_decimal(untrack(width))),
  };
}

/** Whether the files panel floats over the page: too little room is left for it. */
export function files_float(window_width: number, sidebar: number, panel: number, files: number): boolean {
  return window_width - sidebar - panel - files < PAGE_ROOM;
}
