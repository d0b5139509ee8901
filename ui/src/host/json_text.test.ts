import { describe, expect, test } from 'vitest';
import { SLICE_BYTES } from './base64';
import { Base64Bytes, PlainText, json_pieces, json_text } from './json_text';

describe('json_text strings', () => {
  test.each([
    ['plain', 'UklGRiQAAABXQVZF+/='], ['quote', 'a"b'], ['backslash', 'a\\b'], ['control', 'a\u0001\nb'],
    ['line separator', 'a\u2028b'], ['a pair', 'a😀b'], ['a lone surrogate', 'a\ud800b'], ['empty', ''],
  ])('%s as JSON.stringify writes it', (_name, value) => {
    expect(json_text({ value })).toBe(JSON.stringify({ value }));
  });
});

test('a long plain string is a piece of its own, and the pieces join to the text', () => {
  const audio = 'QUJD'.repeat(300000);
  const value = { request: { audio, duration: 1.5, text: 'a "quoted" word' } };
  const pieces = [...json_pieces(value)];
  expect(pieces.length).toBe(3);
  expect(pieces[1]).toBe(audio);
  expect(pieces.join('')).toBe(JSON.stringify(value));
});

test('plain text in parts is written as one string, its parts kept apart', () => {
  const pieces = [...json_pieces({ audio: new PlainText(['QUJD', 'REVG', 'Rw==']), duration: 1 })];
  expect(pieces).toEqual(['{"audio":"', 'QUJD', 'REVG', 'Rw==', '","duration":1}']);
  expect(json_text({ a: new PlainText([]) })).toBe('{"a":""}');
});

test('bytes are written as one base64 string, a slice of it a piece', () => {
  const bytes = Uint8Array.from({ length: 2 * SLICE_BYTES + 5 }, (_, i) => (i * 13) & 0xff);
  let latin1 = '';
  for (let at = 0; at < bytes.length; at += 8192)
    latin1 += String.fromCharCode(...bytes.subarray(at, at + 8192));
  const base64 = btoa(latin1);
  const value = { request: { audio: new Base64Bytes(bytes), duration: 2 } };
  const pieces = [...json_pieces(value)];
  expect(pieces.map((piece) => piece.length)).toEqual([21, SLICE_BYTES / 3 * 4, SLICE_BYTES / 3 * 4, 8, 16]);
  expect(pieces.join('')).toBe(JSON.stringify({ request: { audio: base64, duration: 2 } }));
  expect(json_text({ a: new Base64Bytes(new Uint8Array(0)), b: new Base64Bytes(Uint8Array.of(1)) })).toBe('{"a":"","b":"AQ=="}');
});

test('for a host that writes base64 itself, bytes come as slices of themselves', () => {
  const bytes = Uint8Array.from({ length: SLICE_BYTES + 2 }, (_, i) => i & 0xff);
  const pieces = [...json_pieces({ audio: new Base64Bytes(bytes), duration: 2 }, true)];
  expect(pieces.map((piece) => (typeof piece === 'string' ? piece : [piece.byteOffset, piece.length])))
    .toEqual(['{"audio":"', [0, SLICE_BYTES], [SLICE_BYTES, 2], '","duration":2}']);
  expect(pieces.slice(1, 3).every((piece) => piece instanceof Uint8Array && piece.buffer === bytes.buffer)).toBe(true);
});
