// The sound player that Markdown pages, components and the timeline views
// draw for a sound file, and the shared volume they all follow. The sound
// player's own module hands in its markup, its pass over every player on
// the page, the shared volume and its volume control; until then a plain
// player at full volume stands in.

import { type JSX, createEffect } from 'solid-js';
import { escape_html } from './escape';

export interface Volume {
  volume: number;
  muted: boolean;
}

export interface SoundPlayer {
  markup(url: string): string;
  /** Applies the shared volume and refreshes the players on the page. */
  pass(): void;
  /** The shared volume and mute, as a reactive value. */
  volume(): Volume;
  /** The shared volume control (the mute button and the volume bar). */
  volume_control(): JSX.Element;
}

const FULL: Volume = { volume: 1, muted: false };

let player: SoundPlayer = {
  markup: (url) => `<span class="sound-player" data-audio-player=""><audio src="${escape_html(url)}" preload="metadata" controls></audio></span>`,
  pass: () => undefined,
  volume: () => FULL,
  volume_control: () => null,
};

export function use_sound_player(given: SoundPlayer): void {
  player = given;
}

export function sound_player(): SoundPlayer {
  return player;
}

/** Runs the players' pass on the next animation frame. */
export function refresh_players_soon(): void {
  requestAnimationFrame(() => player.pass());
}

/** Keeps a media element at the shared volume and mute, for as long as the calling view lives. */
export function follow_shared_volume(element: HTMLMediaElement): void {
  createEffect(() => {
    const pair = player.volume();
    element.volume = pair.volume;
    element.muted = pair.muted;
  });
}

/** Pauses every sound player on the page that is playing. */
export function pause_sound_players(): void {
  for (const audio of document.querySelectorAll<HTMLAudioElement>('[data-audio-player] audio')) {
    if (!audio.paused)
      audio.pause();
  }
}

/** The window event a sound that starts sends; a playing timeline stops on it. */
export const AUDIO_STARTED = 'tarnwick-audio-started';

/** Pauses the sound players and tells the rest of the page, as a sound that starts does. */
export function silence_sound_players(): void {
  pause_sound_players();
  window.dispatchEvent(new Event(AUDIO_STARTED));
}
