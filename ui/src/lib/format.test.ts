import { describe, expect, test } from 'vitest';
import {
  compare_bytes, parse_finite, parse_float, round_half_away, shortest_decimal, unicode_lower,
  utf16_to_utf8_offset, utf8_length, utf8_to_utf16_offset,
} from './format';

describe('parse_float', () => {
  test.each([
    ['260', 260], ['-5', -5], ['+5', 5], ['5.', 5], ['.5', 0.5], ['1e3', 1000], ['2.5E-1', 0.25],
    ['inf', Infinity], ['-Infinity', -Infinity],
  ])('%s reads as %s', (text, value) => expect(parse_float(text)).toBe(value));

  test('nan reads as not a number', () => expect(parse_float('NaN')).toBeNaN());

  test.each(['', ' 5', '5 ', '5px', '0x10', '1_000', '.', 'e5', '5e', '--5', 'Infinityx', '١٢'])(
    '%j is refused', (text) => expect(parse_float(text)).toBeUndefined());

  test.each([['abc', undefined], ['NaN', undefined], ['inf', undefined], ['300.5', 300.5], [null, undefined]])(
    'parse_finite(%j) is %s', (text, value) => expect(parse_finite(text)).toBe(value));
});

describe('shortest_decimal', () => {
  test.each([
    [260, '260'], [260.5, '260.5'], [0.1 + 0.2, '0.30000000000000004'], [1e21, '1000000000000000000000'],
    [1.5e-7, '0.00000015'], [-2.5e22, '-25000000000000000000000'], [123456789012345680000, '123456789012345680000'],
    [-0, '-0'], [NaN, 'NaN'], [Infinity, 'inf'],
  ])('%s is written %s', (value, text) => expect(shortest_decimal(value)).toBe(text));

  test.each([1e21, 1.5e-7, 0.1 + 0.2, 5e-324, 1.7976931348623157e308])('%s reads back equal', (value) =>
    expect(parse_float(shortest_decimal(value))).toBe(value));
});

describe('round_half_away', () => {
  test.each([
    [2.5, 3], [-2.5, -3], [0.5, 1], [-0.5, -1], [0.49999999999999994, 0], [1.4999, 1], [-1.4999, -1],
    [99.5, 100], [4503599627370495.5, 4503599627370496], [-0.2, 0],
  ])('%s rounds to %s', (value, rounded) => expect(round_half_away(value)).toBe(rounded));
});

describe('texts', () => {
  test.each([
    ['HISTORY', 'history'], ['ΟΔΟΣ', 'οδος'], ['İ', 'i̇'], ['Straße', 'straße'],
  ])('lower case of %s', (text, lower) => expect(unicode_lower(text)).toBe(lower));

  test.each([
    ['a', 'b', -1], ['b', 'a', 1], ['a', 'a', 0], ['a', 'ab', -1],
    // U+FF5E (three UTF-8 bytes) sorts before U+1F600 (four), though its UTF-16 unit is larger.
    ['\uff5e', '\u{1f600}', -1], ['\u{1f600}', '\uffff', 1], ['Z', 'a', -1],
  ])('compare_bytes(%j, %j) has sign %s', (a, b, sign) => expect(Math.sign(compare_bytes(a, b))).toBe(sign));

  test('byte order sorts like the UTF-8 bytes', () => {
    const texts = ['\u{1f600}', '\uff5e', 'é', 'z', 'A'];
    const by_bytes = [...texts].sort((a, b) => {
      const x = new TextEncoder().encode(a);
      const y = new TextEncoder().encode(b);
      for (let i = 0; i < Math.min(x.length, y.length); i += 1)
        if (x[i] !== y[i]) return x[i]! - y[i]!;
      return x.length - y.length;
    });
    expect([...texts].sort(compare_bytes)).toEqual(by_bytes);
  });

  test.each([
    ['abc', 3, 3], ['é', 1, 2], ['a😀b', 3, 5], ['a😀b', 2, 1], ['€x', 1, 3], ['\ud800x', 1, 3],
  ])('utf16_to_utf8_offset(%j, %s) is %s', (text, index, offset) => expect(utf16_to_utf8_offset(text, index)).toBe(offset));

  test.each([
    ['abc', 2, 2], ['é!', 2, 1], ['a😀b', 5, 3], ['a😀b', 3, 1], ['a😀b', 99, 4], ['€x', 3, 1],
  ])('utf8_to_utf16_offset(%j, %s) is %s', (text, offset, index) => expect(utf8_to_utf16_offset(text, offset)).toBe(index));

  test('utf8_length agrees with TextEncoder', () => {
    const text = 'Größe 😀 €';
    expect(utf8_length(text)).toBe(new TextEncoder().encode(text).length);
  });
});
