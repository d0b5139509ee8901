// What the timeline views and the full-screen video share with the sound
// players: the shared volume on their own media elements, and the rule that
// one sound plays at a time.

import { createEffect } from 'solid-js';
import { AUDIO_STARTED } from './player';
import { shared_volume } from './volume';

/** Keeps a media element at the shared volume and mute, for as long as the calling view lives. */
export function follow_shared_volume(element: HTMLMediaElement): void {
  createEffect(() => {
    const pair = shared_volume();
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

/** Pauses the sound players and tells the rest of the page, as a sound that starts does. */
export function silence_sound_players(): void {
  pause_sound_players();
  window.dispatchEvent(new Event(AUDIO_STARTED));
}
