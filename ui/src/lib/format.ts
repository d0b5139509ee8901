// Number and text rules where JavaScript's built-ins differ from what the
// shell and the stored values use: Number(" 5") is 5 and Number("") is 0,
// String(1e21) has an exponent, Math.round(-2.5) is -2, "<" on strings
// compares UTF-16 units rather than code points, and string indices are
// UTF-16 units while the shared core speaks UTF-8 byte offsets.

const DECIMAL = /^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$/;
const SPECIAL = /^[+-]?(?:inf|infinity|nan)$/i;

/**
 * Reads a whole text as a floating-point number: an optional sign, digits
 * with at most one point, an optional exponent, or "inf", "infinity" and
 * "nan" in any letter case. Anything else (white space, units, hexadecimal,
 * the empty text) gives undefined. Infinite and not-a-number results are
 * returned as such; callers that need a finite value check it.
 */
export function parse_float(text: string): number | undefined {
  if (DECIMAL.test(text))
    return Number(text);
  if (!SPECIAL.test(text))
    return undefined;
  const negative = text.startsWith('-');
  if (/nan/i.test(text))
    return NaN;
  return negative ? -Infinity : Infinity;
}

/** A finite number read by `parse_float`, or undefined. */
export function parse_finite(text: string | null | undefined): number | undefined {
  if (text === null || text === undefined)
    return undefined;
  const value = parse_float(text);
  return value !== undefined && Number.isFinite(value) ? value : undefined;
}

/**
 * The shortest decimal text that reads back as the same number, written
 * without an exponent ("1000000000000000000000", "0.0000001"); a whole
 * number has no fraction part. Not-a-number is "NaN", infinities "inf" and
 * "-inf".
 */
export function shortest_decimal(value: number): string {
  if (Number.isNaN(value))
    return 'NaN';
  if (!Number.isFinite(value))
    return value > 0 ? 'inf' : '-inf';
  if (Object.is(value, -0))
    return '-0';
  const text = String(value);
  const exponent_at = text.indexOf('e');
  if (exponent_at < 0)
    return text;
  const negative = text.startsWith('-');
  const mantissa = text.slice(negative ? 1 : 0, exponent_at);
  const exponent = Number(text.slice(exponent_at + 1));
  const point = mantissa.indexOf('.');
  const digits = mantissa.replace('.', '');
  const whole_digits = (point < 0 ? mantissa.length : point) + exponent;
  let plain: string;
  if (whole_digits <= 0)
    plain = '0.' + '0'.repeat(-whole_digits) + digits;
  else if (whole_digits >= digits.length)
    plain = digits + '0'.repeat(whole_digits - digits.length);
  else
    plain = digits.slice(0, whole_digits) + '.' + digits.slice(whole_digits);
  return (negative ? '-' : '') + plain;
}

/** Rounds to a whole number, halves away from zero (-2.5 gives -3). */
export function round_half_away(value: number): number {
  if (!Number.isFinite(value))
    return value;
  const whole = Math.trunc(value);
  // Exact for every double: no 0.49999999999999994 + 0.5 == 1 trap.
  const fraction = value - whole;
  if (Math.abs(fraction) >= 0.5)
    return whole + Math.sign(value);
  return whole === 0 ? 0 : whole;
}

/** Unicode lower case, the same in every locale (never the Turkish rules). */
export function unicode_lower(text: string): string {
  return text.toLowerCase();
}

// UTF-16 units ordered as their code points (and so as UTF-8 bytes):
// surrogates, which stand for code points above U+FFFF, sort after
// U+E000..U+FFFF.
function code_point_order(unit: number): number {
  if (unit >= 0xe000)
    return unit - 0x800;
  if (unit >= 0xd800)
    return unit + 0x2000;
  return unit;
}

/** Compares two texts by their UTF-8 bytes: negative, zero or positive. */
export function compare_bytes(a: string, b: string): number {
  const length = Math.min(a.length, b.length);
  for (let i = 0; i < length; i += 1) {
    const x = a.charCodeAt(i);
    const y = b.charCodeAt(i);
    if (x !== y)
      return code_point_order(x) - code_point_order(y);
  }
  return a.length - b.length;
}

/** The UTF-8 bytes and UTF-16 units of the character that starts with `code_unit`. */
export function utf8_units(code_unit: number, next: number): { bytes: number; units: number } {
  if (code_unit < 0x80)
    return { bytes: 1, units: 1 };
  if (code_unit < 0x800)
    return { bytes: 2, units: 1 };
  if (code_unit >= 0xd800 && code_unit < 0xdc00 && next >= 0xdc00 && next < 0xe000)
    return { bytes: 4, units: 2 };
  // A lone surrogate is written as U+FFFD, three bytes, by every encoder.
  return { bytes: 3, units: 1 };
}

/** The number of UTF-8 bytes of a text (lone surrogates count as U+FFFD). */
export function utf8_length(text: string): number {
  return utf16_to_utf8_offset(text, text.length);
}

/** The UTF-8 byte offset of a UTF-16 index; an index inside a pair counts as its start. */
export function utf16_to_utf8_offset(text: string, index: number): number {
  let bytes = 0;
  let i = 0;
  const end = Math.min(Math.max(index, 0), text.length);
  while (i < end) {
    const step = utf8_units(text.charCodeAt(i), text.charCodeAt(i + 1));
    if (i + step.units > end)
      break;
    bytes += step.bytes;
    i += step.units;
  }
  return bytes;
}

/**
 * The UTF-16 index of a UTF-8 byte offset. An offset inside a character
 * counts as that character's start; one past the end gives the length.
 */
export function utf8_to_utf16_offset(text: string, offset: number): number {
  let bytes = 0;
  let i = 0;
  while (i < text.length) {
    const step = utf8_units(text.charCodeAt(i), text.charCodeAt(i + 1));
    if (bytes + step.bytes > offset)
      return i;
    bytes += step.bytes;
    i += step.units;
  }
  return text.length;
}
