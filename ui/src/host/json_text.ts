// The JSON text of everything the page sends: object keys in ascending
// byte order (the order the shell's own writer keeps), undefined and
// numbers that are not finite written as null. A long string with nothing
// to escape stays a piece of its own (`json_pieces`), and bytes written as
// base64 are encoded a slice at a time as the pieces are taken: a take's
// audio of a hundred megabytes then goes to the window without a copy of it
// all as text.

import { compare_bytes } from '../lib/format';
import { base64_slices, byte_slices } from './base64';

/**
 * A string in pieces that need no escaping (base64, for instance): written
 * as one JSON string without scanning or joining it.
 */
export class PlainText {
  constructor(readonly parts: readonly string[]) {}
}

/** Bytes written as one JSON string of their standard base64. */
export class Base64Bytes {
  constructor(readonly bytes: Uint8Array) {}
}

export type Json = null | boolean | number | string | undefined | PlainText | Base64Bytes | Json[] | { [key: string]: Json };

// Nothing that JSON.stringify would escape: quotes, backslashes, control
// characters and surrogates (a lone one is written as an escape).
const PLAIN = /^[^"\\\u0000-\u001f\ud800-\udfff]*$/;

const LONG = 1 << 20;

// The text in pieces: short ones run together, a long plain string alone,
// bytes left as they are until their text is taken.
class Text {
  pieces: (string | Base64Bytes)[] = [];
  private text = '';
  push(...pieces: string[]): void {
    for (const piece of pieces)
      this.text += piece;
  }
  push_long(...quoted_inside: readonly (string | Base64Bytes)[]): void {
    this.pieces.push(this.text + '"');
    for (const part of quoted_inside)
      this.pieces.push(part);
    this.text = '"';
  }
  finish(): (string | Base64Bytes)[] {
    this.pieces.push(this.text);
    return this.pieces;
  }
}

function write(value: Json, out: Text): void {
  if (value === null || value === undefined) {
    out.push('null');
    return;
  }
  if (typeof value === 'number') {
    out.push(Number.isFinite(value) ? JSON.stringify(value) : 'null');
    return;
  }
  if (typeof value === 'string') {
    if (!PLAIN.test(value))
      out.push(JSON.stringify(value));
    else if (value.length >= LONG)
      out.push_long(value);
    else
      out.push('"' + value + '"');
    return;
  }
  if (value instanceof PlainText) {
    out.push_long(...value.parts);
    return;
  }
  if (value instanceof Base64Bytes) {
    out.push_long(value);
    return;
  }
  if (typeof value === 'boolean') {
    out.push(JSON.stringify(value));
    return;
  }
  if (Array.isArray(value)) {
    out.push('[');
    value.forEach((element, index) => {
      if (index > 0)
        out.push(',');
      write(element, out);
    });
    out.push(']');
    return;
  }
  out.push('{');
  Object.keys(value).sort(compare_bytes).forEach((key, index) => {
    if (index > 0)
      out.push(',');
    out.push(JSON.stringify(key), ':');
    write(value[key], out);
  });
  out.push('}');
}

/**
 * The JSON text in pieces that join to `json_text`'s. The base64 of bytes
 * is made a slice at a time, as the pieces are taken; with `raw_bytes`,
 * the slices come as the bytes themselves, for a host that writes their
 * base64 (every slice but the last of a value holds a multiple of 3 bytes).
 */
export function json_pieces(value: Json): Generator<string>;
export function json_pieces(value: Json, raw_bytes: boolean): Generator<string | Uint8Array>;
export function* json_pieces(value: Json, raw_bytes = false): Generator<string | Uint8Array> {
  const out = new Text();
  write(value, out);
  for (const piece of out.finish()) {
    if (!(piece instanceof Base64Bytes))
      yield piece;
    else if (raw_bytes)
      yield* byte_slices(piece.bytes);
    else
      yield* base64_slices(piece.bytes);
  }
}

export function json_text(value: Json): string {
  return [...json_pieces(value)].join('');
}
