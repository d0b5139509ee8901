import { describe, expect, test } from 'vitest';
import type { MediaSegment } from '../lib/core';
import { advance, chapter_fill, chapter_grow, clock_text, current_scene_index, picture_at, seek_time, start_time } from './clock';

const spans = [{ id: 'a', start: 0, duration: 4 }, { id: 'b', start: 4, duration: 2 }, { id: 'c', start: 6, duration: 0 }];

describe('the clock text', () => {
  test.each([
    [0, '0:00.0'], [65.3, '1:05.3'], [720, '12:00.0'], [4, '0:04.0'], [59.96, '1:00.0'], [9.95, '0:10.0'],
    [-3, '0:00.0'], [NaN, '0:00.0'], [Infinity, '0:00.0'], [3725.25, '62:05.3'],
  ])('%s s reads %s', (seconds, text) => expect(clock_text(seconds)).toBe(text));
});

describe('the playhead', () => {
  test.each([
    ['0.04 s before the end starts again', 9.96, 0],
    ['exactly at the margin starts again', 9.95, 0],
    ['0.06 s before the end plays on', 9.94, 9.94],
    ['past the end starts again', 12, 0],
  ])('%s', (_name, time, expected) => expect(start_time(time, 10)).toBe(expected));

  test.each([
    ['moves on inside the timeline', 2, 0.5, 10, false, { time: 2.5, playing: true }],
    ['stops at the total without repeat', 9.9, 0.2, 10, false, { time: 10, playing: false }],
    ['wraps by the remainder with repeat', 9.9, 0.2, 10, true, { time: 0.1, playing: true }],
    ['wraps more than once in a long frame', 1, 25, 10, true, { time: 6, playing: true }],
    ['stops at once with nothing to play', 0, 0.016, 0, true, { time: 0, playing: false }],
  ])('%s', (_name, time, elapsed, total, repeat, expected) => {
    const step = advance(time, elapsed, total, repeat);
    expect(step.playing).toBe(expected.playing);
    expect(step.time).toBeCloseTo(expected.time, 9);
  });

  test.each([
    [0, 0], [3.99, 0], [4, 1], [5.5, 1], [6, 2], [100, 2],
  ])('at %s s the current scene is number %s', (time, index) => expect(current_scene_index(spans, time)).toBe(index));

  test('without scenes there is no current scene', () => expect(current_scene_index([], 0)).toBe(-1));

  test('a picture ending exactly at the playhead is no longer shown', () => {
    const picture = (start: number, duration: number): MediaSegment =>
      ({ start, duration, trim: 0, partId: 'p', path: `${start}.png`, picture: true, carriedBy: [] });
    const segments = [picture(0, 4), picture(4, 2)];
    expect(picture_at(segments, 3.99)?.path).toBe('0.png');
    expect(picture_at(segments, 4)?.path).toBe('4.png');
    expect(picture_at(segments, 6)).toBeUndefined();
  });
});

describe('the chapters', () => {
  test.each([
    ['before the current one', 0, 1, 5, 1],
    ['after the current one', 2, 1, 5, 0],
    ['the current one, half way', 1, 1, 5, 0.5],
    ['the current one, clamped', 1, 1, 9, 1],
    ['a scene of no length', 2, 2, 6, 0],
  ])('the fill of a chapter %s', (_name, index, current, time, fill) =>
    expect(chapter_fill(index, current, spans[index], time)).toBe(fill));

  test.each([[4, 4], [0, 0.05], [-1, 0.05], [NaN, 0.05], [Infinity, 0.05]])('a scene of %s s grows by %s', (duration, grow) =>
    expect(chapter_grow(duration)).toBe(grow));

  // Three chapters drawn from 0 to 100, 110 to 160 and 170 to 172.
  const edges = [{ left: 0, right: 100 }, { left: 110, right: 160 }, { left: 170, right: 172 }];
  test.each([
    ['on a chapter', 50, 2],
    ['left of the first', -20, 0],
    ['in the gap between two chapters: the later one\'s start', 105, 4],
    ['on a chapter\'s right edge', 160, 6],
    ['past the last: the end', 400, 6],
  ])('scrubbing %s', (_name, x, time) => expect(seek_time(edges, x, spans, 6)).toBeCloseTo(time, 9));

  test('scrubbing a timeline without scenes lands on 0', () => expect(seek_time([], 10, [], 0)).toBe(0));
});
