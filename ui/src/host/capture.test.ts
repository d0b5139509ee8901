import { expect, test } from 'vitest';
import { read_take_text } from './capture';

const peaks = Array.from({ length: 48 }, (_, i) => i * 2);
const window_answer = `{"peaks":${JSON.stringify(peaks)},"seconds":1.5,"wav":"UklGRiQAAABXQVZF+/8="}`;

test.each([
  ['as the window writes it', window_answer],
  ['in another key order', JSON.stringify({ wav: 'UklGRiQAAABXQVZF+/8=', peaks, seconds: 1.5 })],
  ['with spaces', `{ "peaks": ${JSON.stringify(peaks)}, "seconds": 1.5, "wav": "UklGRiQAAABXQVZF+/8=" }`],
])('a stopped take %s: the base64, the length and the peaks', (_name, answer) => {
  const take = read_take_text(answer);
  expect(take && [take.wav.parts.join(''), take.seconds, [...take.peaks]]).toEqual(['UklGRiQAAABXQVZF+/8=', 1.5, peaks]);
});

test('the base64 is a slice of the answer, not a parsed copy', () => {
  expect(read_take_text(window_answer)!.wav.parts).toEqual(['UklGRiQAAABXQVZF+/8=']);
});

test('null is no take', () => {
  expect(read_take_text('null')).toBe(null);
});

test.each([
  ['no length', '{"peaks":[],"wav":"AA=="}', 'missing field `seconds`'],
  ['a length as text', '{"peaks":[],"seconds":"1","wav":"AA=="}', 'expected f64'],
  ['no WAV', '{"peaks":[],"seconds":1}', 'missing field `wav`'],
  ['a peak that is not a whole number', '{"peaks":[0.5],"seconds":1,"wav":"AA=="}', 'expected u64'],
  // The parser's own words differ between engines.
  ['text that is not JSON', '{"peaks":[],"seconds":1,"wav":"AA==', undefined],
])('a take with %s is refused', (_name, answer, message) => {
  expect(() => read_take_text(answer)).toThrow(message);
});
