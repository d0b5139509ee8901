import { describe, expect, test } from 'vitest';
import { type FollowTarget, type MediaFollower, covers_whole, follow } from './follow';

class FakeMedia implements MediaFollower {
  attributes = new Map<string, string>();
  currentTime = 0;
  duration = NaN;
  paused = true;
  loop = false;
  seeks: number[] = [];
  plays = 0;
  pauses = 0;
  loads = 0;

  constructor(init: Partial<Pick<FakeMedia, 'currentTime' | 'duration' | 'paused' | 'loop'>> & { src?: string } = {}) {
    Object.assign(this, { ...init, src: undefined });
    if (init.src !== undefined)
      this.attributes.set('src', init.src);
    // Count only the follower's seeks, not the set-up.
    const seeks = this.seeks;
    let time = this.currentTime;
    Object.defineProperty(this, 'currentTime', {
      get: () => time,
      set: (value: number) => { time = value; seeks.push(value); },
    });
  }

  getAttribute(name: string): string | null { return this.attributes.get(name) ?? null; }
  setAttribute(name: string, value: string): void { this.attributes.set(name, value); }
  removeAttribute(name: string): void { this.attributes.delete(name); }
  play(): Promise<void> { this.plays += 1; this.paused = false; return Promise.resolve(); }
  pause(): void { this.pauses += 1; this.paused = true; }
  load(): void { this.loads += 1; }
}

const target = (given: Partial<FollowTarget>): FollowTarget => ({ source: 'a.mp4', time: 0, play: false, loop: false, total: 10, ...given });

describe('a follower', () => {
  test('without a source it is paused and emptied, so the engine lets go of the file', () => {
    const media = new FakeMedia({ src: 'a.mp4', paused: false });
    follow(media, target({ source: undefined }));
    expect([media.pauses, media.getAttribute('src'), media.loads]).toEqual([1, null, 1]);
    // One already empty and paused is left as it is: no pause, no load.
    follow(media, target({ source: undefined }));
    expect([media.pauses, media.loads]).toEqual([1, 1]);
  });

  test('a new source is set and seeked to the clip time, then started', () => {
    const media = new FakeMedia();
    follow(media, target({ time: 2.5, play: true }));
    expect([media.getAttribute('src'), media.seeks, media.plays]).toEqual(['a.mp4', [2.5], 1]);
  });

  test.each([
    ['playing, 0.2 s of drift is left alone', true, 5.2, []],
    ['playing, 0.31 s of drift is corrected', true, 5.31, [5]],
    ['paused, 0.03 s of drift is left alone', false, 5.03, []],
    ['paused, 0.05 s of drift is corrected', false, 5.05, [5]],
  ])('%s', (_name, play, at, seeks) => {
    const media = new FakeMedia({ src: 'a.mp4', currentTime: at, paused: !play, duration: 30 });
    follow(media, target({ time: 5, play }));
    expect(media.seeks).toEqual(seeks);
    expect(media.paused).toBe(!play);
  });

  test('a media as long as the timeline (within 0.008 s) loops natively and is not re-seeked at the wrap', () => {
    const media = new FakeMedia({ src: 'a.mp4', currentTime: 9.98, paused: false, duration: 10.006 });
    follow(media, target({ time: 0.02, play: true, loop: true }));
    expect([media.loop, media.seeks]).toEqual([true, []]);
  });

  test('a media 0.01 s off the timeline\'s length does not loop, and its wrap is a drift', () => {
    const media = new FakeMedia({ src: 'a.mp4', currentTime: 9.98, paused: false, duration: 10.01, loop: true });
    follow(media, target({ time: 0.02, play: true, loop: true }));
    expect([media.loop, media.seeks]).toEqual([false, [0.02]]);
  });

  test('a paused looping media counts the plain drift', () => {
    const media = new FakeMedia({ src: 'a.mp4', currentTime: 9.98, duration: 10 });
    follow(media, target({ time: 0.02, loop: true }));
    expect(media.seeks).toEqual([0.02]);
  });

  test.each([
    ['a picture over the whole timeline', { start: 0, duration: 10, trim: 0 }, 10, true],
    ['a trimmed one', { start: 0, duration: 10, trim: 1 }, 10, false],
    ['one that ends early', { start: 0, duration: 9, trim: 0 }, 10, false],
    ['an empty timeline', { start: 0, duration: 0, trim: 0 }, 0, false],
  ])('%s may loop natively: %s', (_name, segment, total, whole) => expect(covers_whole(segment, total)).toBe(whole));
});
