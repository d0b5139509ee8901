import { describe, expect, test } from 'vitest';
import type { Line, Take } from '../host/types';
import { line_name, line_number_text, read_words, takes_text } from './lines';
import { parse_text_size } from './stage';
import { length_text, take_rows, time_of_day, wave_heights } from './takes';

describe('line_name', () => {
  test.each([
    ['a title wins', { title: 'Intro', text: 'Hello there' }, 1, 'Intro'],
    ['an empty title still wins', { title: '', text: 'Hello there' }, 1, ''],
    ['the first five words, asterisks removed', { text: '*Hello* there, how are you today?' }, 1, 'Hello there, how are you'],
    ['a lone asterisk leaves a leading space', { text: '* Hello there' }, 1, ' Hello there'],
    ['white space of any kind splits', { text: 'one\ttwo\nthree   four five six' }, 2, 'one two three four five'],
    ['no words: the number', { text: '  \n ' }, 7, 'Line 7'],
  ])('%s', (_name, line, number, expected) => {
    expect(line_name(line, number)).toBe(expected);
  });

  test.each([[1, '01'], [9, '09'], [10, '10'], [12, '12'], [123, '123']])('number %i shows as %s', (number, text) => {
    expect(line_number_text(number)).toBe(text);
  });

  test.each([[0, ''], [1, '1 take'], [2, '2 takes']])('%i takes read %s', (count, text) => {
    expect(takes_text(count)).toBe(text);
  });
});

describe('read_words', () => {
  const text = (value: string) => ({ kind: 'text', text: value });
  const lean = (value: string) => ({ kind: 'lean', text: value });
  const pause = (value: string) => ({ kind: 'pause', text: value });
  test.each([
    ['plain words', 'Hello there', [[text('Hello there')]]],
    ['a lean span and a pause', 'Hello *there* / friend', [[text('Hello '), lean('there'), pause('/'), text(' friend')]]],
    ['a long pause between words', 'wait // now', [[text('wait '), pause('//'), text(' now')]]],
    ['a slash inside a word is text', 'and/or 1/2', [[text('and/or 1/2')]]],
    ['paragraphs at blank lines, trimmed, empty ones dropped', ' One \n\n\n\n two\nlines ', [[text('One')], [text('two\nlines')]]],
    ['a lean span keeps its text as written', 'say *it  twice* now', [[text('say '), lean('it  twice'), text(' now')]]],
    ['a pause at the start and end', '/ go /', [[pause('/'), text(' go '), pause('/')]]],
    ['nothing', '\n\n', []],
  ])('%s', (_name, given, expected) => {
    expect(read_words(given)).toEqual(expected);
  });
});

const take = (id: string, extra: Partial<Take> = {}): Take =>
  ({ id, path: `${id}.wav`, duration: 1, recordedAt: '', text: 'Hello', kept: false, peaks: [], ...extra });
const line = (takes: Take[], text = 'Hello'): Line => ({ id: 'line-1', text, takes });

describe('take rows', () => {
  test('numbered from the oldest, shown newest first, kept takes as parts of the whole', () => {
    const rows = take_rows(line([take('a', { kept: true }), take('b'), take('c', { kept: true })]));
    expect(rows.map((row) => [row.number, row.part])).toEqual([[3, { k: 2, n: 2 }], [2, undefined], [1, { k: 1, n: 2 }]]);
  });

  test('one kept take is no part', () => {
    expect(take_rows(line([take('a', { kept: true }), take('b')])).map((row) => row.part)).toEqual([undefined, undefined]);
  });

  test('a take read from words since changed is marked', () => {
    const rows = take_rows(line([take('a', { text: 'Hello' }), take('b', { text: 'Hi' })], 'Hello'));
    expect(rows.map((row) => row.changed)).toEqual([true, false]);
  });

  test.each([
    [7.3, '0:07.3'], [62, '1:02.0'], [0, '0:00.0'], [59.96, '1:00.0'], [3.44, '0:03.4'], [-1, '0:00.0'], [NaN, '0:00.0'],
    [3725, '62:05.0'],
  ])('a length of %f reads %s', (seconds, expected) => {
    expect(length_text(seconds)).toBe(expected);
  });

  test('the time of day in the local zone, empty for a date that does not read', () => {
    const at = new Date(2026, 2, 4, 14, 5, 30);
    expect(time_of_day(at.toISOString())).toBe('14:05');
    expect(time_of_day('not a date')).toBe('');
    expect(time_of_day(undefined)).toBe('');
  });

  test.each([
    ['all silent bars are 4%', [0, 0, 0], ['4', '4', '4']],
    ['half the loudest', [50, 100, 25], ['70.71067811865476', '100', '50']],
    ['quiet takes are measured against 1', [0.25, 1], ['50', '100']],
    ['a value that is not a number is 4', [NaN, 100], ['4', '100']],
  ])('%s', (_name, peaks, heights) => {
    expect(wave_heights(peaks)).toEqual(heights);
  });
});

describe('text size', () => {
  test.each([
    [null, 3], ['0', 0], ['6', 6], ['+2', 2], ['02', 2], ['7', 3], ['9', 3], ['-1', 3], ['big', 3], ['', 3], [' 2', 3],
    ['2.0', 3], ['99999999999999999999999', 3],
  ])('stored %s gives index %i', (stored, index) => {
    expect(parse_text_size(stored)).toBe(index);
  });
});
