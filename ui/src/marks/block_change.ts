// What happened to one component block of a page: component blocks are
// drawn as components, so a note under the block tells that it is new or
// lists the source lines that changed in it.

import type { LineComparison } from './marks';
import { without_ending } from './text_lines';

export interface BlockDiffLine {
  kind: 'Removed' | 'Added';
  text: string;
}

export type BlockChange =
  | { kind: 'Unchanged' }
  | { kind: 'New' }
  | { kind: 'Changed'; lines: BlockDiffLine[] };

function is_fence(text: string): boolean {
  const start = text.trimStart();
  return start.startsWith('```') || start.startsWith('~~~');
}

function trim_end(text: string): string {
  return text.trimEnd();
}

// How many of the line starts lie before the UTF-16 index.
function lines_before(starts: readonly number[], index: number): number {
  let lo = 0;
  let hi = starts.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (starts[mid]! < index)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

/** The block spanning the byte range [start, end) of the current text. */
export function block_change(c: LineComparison, start: number, end: number): BlockChange {
  const first = lines_before(c.new_starts, c.new_offsets.to_index(start));
  const end_line = lines_before(c.new_starts, c.new_offsets.to_index(end));
  if (end_line <= first)
    return { kind: 'Unchanged' };
  let unchanged = false;
  const old_inner: string[] = [];
  const new_inner: string[] = [];
  const lines: BlockDiffLine[] = [];
  const inner = (n: number) => first < n && n + 1 < end_line;
  for (const op of c.ops) {
    if (op.kind === 'equal') {
      for (let i = 0; i < op.new_end - op.new_start; i += 1) {
        const n = op.new_start + i;
        if (first <= n && n < end_line)
          unchanged = true;
        if (inner(n)) {
          const text = trim_end(c.new_lines[n]!);
          old_inner.push(text);
          new_inner.push(text);
        }
      }
      continue;
    }
    // A removed line sits at the number of the current line after it.
    const at = op.new_start;
    if (first < at && at < end_line) {
      for (let i = op.old_start; i < op.old_end; i += 1) {
        const text = without_ending(c.old_lines[i]!);
        if (is_fence(text))
          continue;
        lines.push({ kind: 'Removed', text });
        old_inner.push(trim_end(text));
      }
    }
    for (let n = op.new_start; n < op.new_end; n += 1) {
      if (!inner(n))
        continue;
      const text = without_ending(c.new_lines[n]!);
      if (is_fence(text))
        continue;
      lines.push({ kind: 'Added', text });
      new_inner.push(trim_end(text));
    }
  }
  if (!unchanged)
    return { kind: 'New' };
  const same = old_inner.length === new_inner.length && old_inner.every((text, i) => text === new_inner[i]);
  return same ? { kind: 'Unchanged' } : { kind: 'Changed', lines };
}
