import { describe, expect, test } from 'vitest';
import { PlainText, json_pieces, json_text } from './json_text';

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
  const pieces = json_pieces(value);
  expect(pieces.length).toBe(3);
  expect(pieces[1]).toBe(audio);
  expect(pieces.join('')).toBe(JSON.stringify(value));
});

test('plain text in parts is written as one string, its parts kept apart', () => {
  const pieces = json_pieces({ audio: new PlainText(['QUJD', 'REVG', 'Rw==']), duration: 1 });
  expect(pieces).toEqual(['{"audio":"', 'QUJD', 'REVG', 'Rw==', '","duration":1}']);
  expect(json_text({ a: new PlainText([]) })).toBe('{"a":""}');
});
