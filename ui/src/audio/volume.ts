// The one volume and mute setting that every sound player, the timeline
// player and the full-screen video share, kept in local storage and applied
// straight to every player's elements (players keep their state in the
// page's elements, so playing wakes no reactive view).

import { createSignal } from 'solid-js';
import { parse_finite, round_half_away, shortest_decimal } from '../lib/format';
import { STORAGE_PREFIX, read_stored, write_stored } from '../state/storage';

export const VOLUME_KEY = STORAGE_PREFIX + 'audio-volume';
export const MUTED_KEY = STORAGE_PREFIX + 'audio-muted';

export interface Volume {
  volume: number;
  muted: boolean;
}

/** The stored pair: a volume outside 0..1 or unreadable gives 1; only "1" is muted. */
export function read_volume(): Volume {
  const stored = parse_finite(read_stored(VOLUME_KEY));
  const volume = stored !== undefined && stored >= 0 && stored <= 1 ? stored : 1;
  return { volume, muted: read_stored(MUTED_KEY) === '1' };
}

let loaded: ReturnType<typeof createSignal<Volume>> | undefined;

function state(): ReturnType<typeof createSignal<Volume>> {
  loaded ??= createSignal<Volume>(read_volume(), { equals: (a, b) => a.volume === b.volume && a.muted === b.muted });
  return loaded;
}

/** The shared pair, as a reactive value (volume controls draw from it). */
export function shared_volume(): Volume {
  return state()[0]();
}

export function clamp01(value: number): number {
  return Math.min(1, Math.max(0, value));
}

/** Whether a player shows as muted: muted, or at volume 0. */
export function sounds_muted(pair: Volume): boolean {
  return pair.muted || pair.volume === 0;
}

export function percent(fraction: number): string {
  return `--p: ${(clamp01(fraction) * 100).toFixed(3)}%`;
}

/** A button's title and accessible name, written only when they change. */
export function set_label(button: Element | null, label: string): void {
  if (button && button.getAttribute('title') !== label) {
    button.setAttribute('title', label);
    button.setAttribute('aria-label', label);
  }
}

/**
 * Gives a player's audio the pair. A paused one is muted as well, which no
 * one hears: WebKitGTK costs every loaded media element that could sound on
 * every frame while any media plays, and a long page loads a player per
 * chosen sound (300 scenes scrolled through: frames of 1.2 s at the median
 * while the timeline played, 50-60 ms with its paused players muted).
 */
function give_pair(audio: HTMLMediaElement, pair: Volume = shared_volume()): void {
  audio.volume = pair.volume;
  audio.muted = pair.muted || audio.paused;
}

/** Draws the pair on one player: its audio, its mute button and its volume bar. */
export function apply_volume_to(player: Element, pair: Volume = shared_volume()): void {
  const audio = player.querySelector('audio');
  if (audio)
    give_pair(audio, pair);
  const quiet = sounds_muted(pair);
  player.toggleAttribute('data-muted', quiet);
  set_label(player.querySelector('[data-ap=mute]'), quiet ? 'Unmute' : 'Mute');
  const bar = player.querySelector<HTMLInputElement>('input[data-ap=volume]');
  if (bar) {
    const shown = pair.muted ? 0 : pair.volume;
    bar.value = String(shown);
    // Written only when it changes: the pass runs over every player, and a
    // rewritten style is a change the minimap copies the scene again for.
    const style = percent(shown);
    if (bar.getAttribute('style') !== style)
      bar.setAttribute('style', style);
  }
}

export function set_volume(volume: number, muted: boolean): void {
  const pair = { volume: clamp01(volume), muted };
  write_stored(VOLUME_KEY, shortest_decimal(pair.volume));
  write_stored(MUTED_KEY, muted ? '1' : '0');
  state()[1](pair);
  for (const player of document.querySelectorAll('[data-audio-player]'))
    apply_volume_to(player, pair);
}

/** The mute button: at 0 back to half volume; else muted flips, the volume kept. */
export function toggle_mute(): void {
  const pair = shared_volume();
  if (pair.volume === 0)
    set_volume(0.5, false);
  else
    set_volume(pair.volume, !pair.muted);
}

/** A key's step of the volume, kept to whole hundredths; it always unmutes. */
export function step_volume(step: number): void {
  const next = round_half_away(clamp01(shared_volume().volume + step) * 100) / 100;
  set_volume(next, false);
}
