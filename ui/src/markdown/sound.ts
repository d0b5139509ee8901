// The sound player that Markdown pages and components draw for a sound
// file. The sound player's own module hands in its markup and its pass
// over every player on the page; until then a plain player stands in.

import { escape_html } from './escape';

export interface SoundPlayer {
  markup(url: string): string;
  /** Applies the shared volume and refreshes the players on the page. */
  pass(): void;
}

let player: SoundPlayer = {
  markup: (url) => `<span class="sound-player" data-audio-player=""><audio src="${escape_html(url)}" preload="metadata" controls></audio></span>`,
  pass: () => undefined,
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
