// The player's arithmetic: the clock that moves the playhead, where the
// playhead is among the scenes, the chapter bar, and the times shown.
// Media never drive time here; they follow what these give.

import type { MediaSegment, SceneSpan } from '../lib/core';

/** Pressing play this close to the end starts again from the beginning. */
export const RESTART_MARGIN = 0.05;

/** The playhead when playing starts: 0 near or past the end. */
export function start_time(time: number, total: number): number {
  return time >= total - RESTART_MARGIN ? 0 : time;
}

/**
 * One frame of the clock: the playhead `elapsed` seconds on. At the end it
 * wraps with repeat on (and something to repeat), else stops at the total.
 */
export function advance(time: number, elapsed: number, total: number, repeat: boolean): { time: number; playing: boolean } {
  const next = time + elapsed;
  if (next < total)
    return { time: next, playing: true };
  if (repeat && total > 0)
    return { time: next % total, playing: true };
  return { time: total, playing: false };
}

/** The time as "m:ss.s": whole minutes, then seconds with one decimal; negatives and non-numbers read 0. */
export function clock_text(seconds: number): string {
  const value = Number.isFinite(seconds) && seconds > 0 ? seconds : 0;
  // Rounded to tenths first, so 59.96 s reads 1:00.0 rather than 0:60.0.
  const tenths = Math.round(value * 10);
  const minutes = Math.floor(tenths / 600);
  const rest = (tenths - minutes * 600) / 10;
  return `${minutes}:${rest.toFixed(1).padStart(4, '0')}`;
}

/** A scene's place in time: its start on the clock, then its length, "0:04.0 · 4.0 s". */
export function scene_time_text(span: SceneSpan): string {
  return `${clock_text(span.start)} · ${span.duration.toFixed(1)} s`;
}

/**
 * The index of the current scene: the first whose span ends after the
 * playhead, else the last; -1 without scenes.
 */
export function current_scene_index(spans: readonly SceneSpan[], time: number): number {
  for (let i = 0; i < spans.length; i += 1) {
    const span = spans[i]!;
    if (span.start + span.duration > time)
      return i;
  }
  return spans.length - 1;
}

/** Whether a segment plays at the playhead: start ≤ time < end. */
export function covers(segment: { start: number; duration: number }, time: number): boolean {
  return segment.start <= time && time < segment.start + segment.duration;
}

/** The picture at the playhead: the first picture segment that covers it. */
export function picture_at(segments: readonly MediaSegment[], time: number): MediaSegment | undefined {
  return segments.find((segment) => segment.picture && covers(segment, time));
}

/** How much of a chapter is filled: before the current scene 1, after it 0, the current one by the playhead. */
export function chapter_fill(index: number, current: number, span: SceneSpan | undefined, time: number): number {
  if (index < current)
    return 1;
  if (index > current || !span || !(span.duration > 0))
    return 0;
  return Math.min(1, Math.max(0, (time - span.start) / span.duration));
}

/** A chapter's share of the bar: its duration, at least 0.05. */
export function chapter_grow(duration: number): number {
  return Number.isFinite(duration) ? Math.max(duration, 0.05) : 0.05;
}

export interface ChapterEdges {
  left: number;
  right: number;
}

/**
 * The playhead for a pointer at `x` over the chapters: a pointer in the gap
 * before a chapter lands on its start, one past the last on the end.
 */
export function seek_time(chapters: readonly ChapterEdges[], x: number, spans: readonly SceneSpan[], total: number): number {
  let index = chapters.length - 1;
  let fraction = 1;
  for (let i = 0; i < chapters.length; i += 1) {
    const { left, right } = chapters[i]!;
    if (x < left) {
      index = i;
      fraction = 0;
      break;
    }
    if (x <= right) {
      const width = right - left;
      index = i;
      fraction = Math.min(1, Math.max(0, (x - left) / Math.max(Number.isNaN(width) ? 1 : width, 1)));
      break;
    }
  }
  const span = spans[index];
  const time = span ? span.start + fraction * span.duration : total;
  return Math.min(Math.max(0, total), Math.max(0, time));
}
