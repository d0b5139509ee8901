// A media element of the player (the stage video, each sound clip) follows
// the playhead: re-pointed, started, stopped and re-seeked to match it.
// It never drives time itself, so small drifts are left alone while playing
// rather than seeked on every frame, which would stutter.

/** What the follower uses of a media element. */
export interface MediaFollower {
  getAttribute(name: string): string | null;
  setAttribute(name: string, value: string): void;
  removeAttribute(name: string): void;
  currentTime: number;
  readonly duration: number;
  readonly paused: boolean;
  loop: boolean;
  play(): Promise<void> | void;
  pause(): void;
  load(): void;
}

export interface FollowTarget {
  /** The address to play, or undefined for none. */
  source: string | undefined;
  /** Where in the element's own media the playhead is. */
  time: number;
  play: boolean;
  /** Loop natively when the element's media is as long as the timeline. */
  loop: boolean;
  total: number;
}

/** A media element this close to the timeline's length loops by itself. */
export const LOOP_TOLERANCE = 0.008;
/** Drift corrected while playing. */
export const PLAYING_DRIFT = 0.3;
/** Drift corrected while paused, where a seek shows the right frame. */
export const PAUSED_DRIFT = 0.04;

/** Starts a media element; a refusal (no sound allowed yet, a file gone) leaves it paused. */
export function start_playing(element: Pick<MediaFollower, 'play'>): void {
  void Promise.resolve(element.play()).catch(() => undefined);
}

/**
 * Pauses a media element that plays, and leaves one that does not alone:
 * pause() on an element that is not playing is not free, since with no
 * source it starts the engine's resource selection, which WebKitGTK pays
 * for across every media element of the page.
 */
export function pause_if_playing(element: Pick<MediaFollower, 'pause' | 'paused'>): void {
  if (!element.paused)
    element.pause();
}

/** Plays a paused media element, pauses a playing one. */
export function toggle_playing(element: Pick<MediaFollower, 'play' | 'pause' | 'paused'>): void {
  if (element.paused)
    start_playing(element);
  else
    element.pause();
}

export function follow(element: MediaFollower, target: FollowTarget): void {
  if (target.source === undefined) {
    pause_if_playing(element);
    // Emptied, so the engine lets go of what it loaded (a clip that has
    // played would otherwise keep its media pipeline).
    if (element.getAttribute('src') !== null) {
      element.removeAttribute('src');
      element.load();
    }
    return;
  }
  if (element.getAttribute('src') !== target.source) {
    element.setAttribute('src', target.source);
    element.currentTime = target.time;
  }
  let drift = Math.abs(element.currentTime - target.time);
  const duration = element.duration;
  if (target.loop && Number.isFinite(duration) && Math.abs(duration - target.total) <= LOOP_TOLERANCE) {
    if (!element.loop)
      element.loop = true;
    // A looping element that has just wrapped is not out of step.
    if (target.play && target.total > 0)
      drift = Math.min(drift, Math.abs(drift - target.total));
  } else if (element.loop) {
    element.loop = false;
  }
  if (target.play) {
    if (drift > PLAYING_DRIFT)
      element.currentTime = target.time;
    if (element.paused)
      start_playing(element);
    return;
  }
  pause_if_playing(element);
  if (drift > PAUSED_DRIFT)
    element.currentTime = target.time;
}

/** Whether a picture covers the whole timeline from its start, untrimmed: then it may loop natively. */
export function covers_whole(segment: { start: number; duration: number; trim: number }, total: number): boolean {
  return segment.start <= 0.001 && Math.abs(segment.trim) <= 0.001 && total > 0
    && Math.abs(segment.start + segment.duration - total) <= 0.001;
}
