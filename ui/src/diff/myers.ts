// The one text-difference facility of the page: Myers' comparison of two
// sequences (lines or words), with no time limit, in linear space. Written
// here because the comparisons run over whole pages of up to 2 MiB while
// the page stays responsive: elements are compared as small integers, the
// common ends are stripped and the elements that occur on one side only
// (which no common subsequence can hold) are set aside before the search,
// which keeps the script minimal and the usual page edit cheap.

/** One operation of an edit script over index ranges [start, end) of both sides. */
export interface DiffOp {
  kind: 'equal' | 'delete' | 'insert' | 'replace';
  old_start: number;
  old_end: number;
  new_start: number;
  new_end: number;
}

/** Numbers equal elements alike on both sides. */
export function intern<T>(old_items: readonly T[], new_items: readonly T[]): { a: Int32Array; b: Int32Array } {
  const ids = new Map<T, number>();
  const number = (items: readonly T[]): Int32Array => {
    const out = new Int32Array(items.length);
    for (let i = 0; i < items.length; i += 1) {
      const item = items[i] as T;
      let id = ids.get(item);
      if (id === undefined) {
        id = ids.size;
        ids.set(item, id);
      }
      out[i] = id;
    }
    return out;
  };
  return { a: number(old_items), b: number(new_items) };
}

// Marks the elements of a[a_lo, a_hi) and b[b_lo, b_hi) that are not in a
// longest common subsequence, by the middle-snake recursion.
class Search {
  private readonly forward: Int32Array;
  private readonly backward: Int32Array;
  private readonly offset: number;

  constructor(private readonly a: Int32Array, private readonly b: Int32Array,
    private readonly a_changed: Uint8Array, private readonly b_changed: Uint8Array) {
    const size = a.length + b.length + 3;
    this.forward = new Int32Array(2 * size + 1);
    this.backward = new Int32Array(2 * size + 1);
    this.offset = size;
  }

  compare(a_lo: number, a_hi: number, b_lo: number, b_hi: number): void {
    const { a, b } = this;
    // An explicit stack: pages can nest the recursion deeply.
    const stack: number[] = [a_lo, a_hi, b_lo, b_hi];
    while (stack.length > 0) {
      let y_hi = stack.pop()!;
      let y_lo = stack.pop()!;
      let x_hi = stack.pop()!;
      let x_lo = stack.pop()!;
      while (x_lo < x_hi && y_lo < y_hi && a[x_lo] === b[y_lo]) {
        x_lo += 1;
        y_lo += 1;
      }
      while (x_hi > x_lo && y_hi > y_lo && a[x_hi - 1] === b[y_hi - 1]) {
        x_hi -= 1;
        y_hi -= 1;
      }
      if (x_lo === x_hi) {
        this.b_changed.fill(1, y_lo, y_hi);
        continue;
      }
      if (y_lo === y_hi) {
        this.a_changed.fill(1, x_lo, x_hi);
        continue;
      }
      const [x_mid, y_mid] = this.middle(x_lo, x_hi, y_lo, y_hi);
      stack.push(x_mid, x_hi, y_mid, y_hi, x_lo, x_mid, y_lo, y_mid);
    }
  }

  // A point on an optimal path through the box, splitting it in two
  // smaller boxes that are compared on their own.
  private middle(x_lo: number, x_hi: number, y_lo: number, y_hi: number): [number, number] {
    const { a, b, forward, backward, offset } = this;
    const n = x_hi - x_lo;
    const m = y_hi - y_lo;
    const delta = n - m;
    const odd = (delta & 1) !== 0;
    const max = Math.ceil((n + m) / 2);
    forward[offset + 1] = 0;
    backward[offset + 1] = 0;
    for (let d = 0; d <= max; d += 1) {
      for (let k = -d; k <= d; k += 2) {
        let x = k === -d || (k !== d && forward[offset + k - 1]! < forward[offset + k + 1]!)
          ? forward[offset + k + 1]!
          : forward[offset + k - 1]! + 1;
        let y = x - k;
        while (x < n && y < m && a[x_lo + x] === b[y_lo + y]) {
          x += 1;
          y += 1;
        }
        forward[offset + k] = x;
        const c = delta - k;
        if (odd && c >= -(d - 1) && c <= d - 1 && x + backward[offset + c]! >= n)
          return [x_lo + x, y_lo + y];
      }
      for (let c = -d; c <= d; c += 2) {
        let x = c === -d || (c !== d && backward[offset + c - 1]! < backward[offset + c + 1]!)
          ? backward[offset + c + 1]!
          : backward[offset + c - 1]! + 1;
        let y = x - c;
        while (x < n && y < m && a[x_hi - 1 - x] === b[y_hi - 1 - y]) {
          x += 1;
          y += 1;
        }
        backward[offset + c] = x;
        const k = delta - c;
        if (!odd && k >= -d && k <= d && x + forward[offset + k]! >= n)
          return [x_hi - x, y_hi - y];
      }
    }
    // An optimal path always meets itself by d = max.
    throw new Error('the comparison found no middle');
  }
}

/**
 * Which elements of each side are not in a longest common subsequence.
 * Ties between equally short scripts are settled by the search's order.
 */
export function changed_flags(a: Int32Array, b: Int32Array): { a_changed: Uint8Array; b_changed: Uint8Array } {
  const a_changed = new Uint8Array(a.length);
  const b_changed = new Uint8Array(b.length);
  // Elements found on one side only can never be matched.
  let biggest = 0;
  for (const id of a)
    biggest = Math.max(biggest, id);
  for (const id of b)
    biggest = Math.max(biggest, id);
  const in_a = new Uint8Array(biggest + 1);
  const in_b = new Uint8Array(biggest + 1);
  for (const id of a)
    in_a[id] = 1;
  for (const id of b)
    in_b[id] = 1;
  const keep = (side: Int32Array, other: Uint8Array, flags: Uint8Array): Int32Array => {
    let kept = 0;
    for (let i = 0; i < side.length; i += 1) {
      if (other[side[i]!])
        kept += 1;
      else
        flags[i] = 1;
    }
    const index = new Int32Array(kept);
    kept = 0;
    for (let i = 0; i < side.length; i += 1) {
      if (other[side[i]!])
        index[kept++] = i;
    }
    return index;
  };
  const a_index = keep(a, in_b, a_changed);
  const b_index = keep(b, in_a, b_changed);
  const a_kept = a_index.map((i) => a[i]!);
  const b_kept = b_index.map((i) => b[i]!);
  const a_kept_changed = new Uint8Array(a_kept.length);
  const b_kept_changed = new Uint8Array(b_kept.length);
  new Search(a_kept, b_kept, a_kept_changed, b_kept_changed).compare(0, a_kept.length, 0, b_kept.length);
  for (let i = 0; i < a_kept.length; i += 1) {
    if (a_kept_changed[i])
      a_changed[a_index[i]!] = 1;
  }
  for (let i = 0; i < b_kept.length; i += 1) {
    if (b_kept_changed[i])
      b_changed[b_index[i]!] = 1;
  }
  return { a_changed, b_changed };
}

/**
 * The edit script of two numbered sequences: runs of equal elements, and
 * between two such runs one delete, insert or replace holding every
 * element taken out and put in there.
 */
export function diff_ids(a: Int32Array, b: Int32Array): DiffOp[] {
  const { a_changed, b_changed } = changed_flags(a, b);
  const ops: DiffOp[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length || j < b.length) {
    const i0 = i;
    const j0 = j;
    while (i < a.length && j < b.length && !a_changed[i] && !b_changed[j]) {
      i += 1;
      j += 1;
    }
    if (i > i0)
      ops.push({ kind: 'equal', old_start: i0, old_end: i, new_start: j0, new_end: j });
    const i1 = i;
    const j1 = j;
    while (i < a.length && a_changed[i])
      i += 1;
    while (j < b.length && b_changed[j])
      j += 1;
    if (i === i1 && j === j1)
      continue;
    const kind = i === i1 ? 'insert' : j === j1 ? 'delete' : 'replace';
    ops.push({ kind, old_start: i1, old_end: i, new_start: j1, new_end: j });
  }
  return ops;
}

/** The edit script of two sequences of texts (or any values compared by identity). */
export function diff<T>(old_items: readonly T[], new_items: readonly T[]): DiffOp[] {
  const { a, b } = intern(old_items, new_items);
  return diff_ids(a, b);
}

/**
 * The word split: maximal runs of white space and maximal runs of other
 * characters, in order; joined they give the text back.
 */
export function split_words(text: string): string[] {
  return text.match(/\s+|\S+/gu) ?? [];
}

/** True for a text of white space only (the empty text included). */
export function is_blank(text: string): boolean {
  return !/\S/u.test(text);
}
