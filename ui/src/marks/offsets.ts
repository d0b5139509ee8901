// The page's texts are UTF-16 strings in the page, while the shared core,
// the change marks and the renderer's source ranges speak UTF-8 byte
// offsets. Every conversion between the two goes through this class.

import { utf8_units } from '../lib/format';

const STEP = 64;

function char_bytes(text: string, i: number): { bytes: number; units: number } {
  return utf8_units(text.charCodeAt(i), text.charCodeAt(i + 1));
}

export class Offsets {
  private readonly ascii: boolean;
  // The byte offset of every STEP-th character boundary at or after
  // index STEP * n, with that boundary's index.
  private readonly index_at: Uint32Array;
  private readonly byte_at: Uint32Array;
  readonly byte_length: number;

  constructor(readonly text: string) {
    let ascii = true;
    for (let i = 0; i < text.length; i += 1) {
      if (text.charCodeAt(i) >= 0x80) {
        ascii = false;
        break;
      }
    }
    this.ascii = ascii;
    if (ascii) {
      this.index_at = new Uint32Array(0);
      this.byte_at = new Uint32Array(0);
      this.byte_length = text.length;
      return;
    }
    const count = Math.floor(text.length / STEP) + 1;
    this.index_at = new Uint32Array(count);
    this.byte_at = new Uint32Array(count);
    let bytes = 0;
    let i = 0;
    let next_mark = 0;
    let mark = 0;
    while (i < text.length) {
      if (i >= next_mark) {
        this.index_at[mark] = i;
        this.byte_at[mark] = bytes;
        mark += 1;
        next_mark = mark * STEP;
      }
      const step = char_bytes(text, i);
      bytes += step.bytes;
      i += step.units;
    }
    for (; mark < count; mark += 1) {
      this.index_at[mark] = i;
      this.byte_at[mark] = bytes;
    }
    this.byte_length = bytes;
  }

  /** The byte offset of a UTF-16 index (an index inside a pair counts as its start). */
  to_byte(index: number): number {
    if (index <= 0)
      return 0;
    if (index >= this.text.length)
      return this.byte_length;
    if (this.ascii)
      return index;
    let mark = Math.min(Math.floor(index / STEP), this.index_at.length - 1);
    while (mark > 0 && this.index_at[mark]! > index)
      mark -= 1;
    let i = this.index_at[mark]!;
    let bytes = this.byte_at[mark]!;
    while (i < index) {
      const step = char_bytes(this.text, i);
      if (i + step.units > index)
        break;
      bytes += step.bytes;
      i += step.units;
    }
    return bytes;
  }

  /** The UTF-16 index of a byte offset; an offset inside a character counts as its start. */
  to_index(byte: number): number {
    if (byte <= 0)
      return 0;
    if (byte >= this.byte_length)
      return this.text.length;
    if (this.ascii)
      return byte;
    let lo = 0;
    let hi = this.byte_at.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (this.byte_at[mid]! <= byte)
        lo = mid;
      else
        hi = mid - 1;
    }
    let i = this.index_at[lo]!;
    let bytes = this.byte_at[lo]!;
    while (i < this.text.length) {
      const step = char_bytes(this.text, i);
      if (bytes + step.bytes > byte)
        break;
      bytes += step.bytes;
      i += step.units;
    }
    return i;
  }

  /** The bytes of the slice [start, end) of UTF-16 indices. */
  bytes_between(start: number, end: number): number {
    return this.to_byte(end) - this.to_byte(start);
  }
}
