// How a take's audio element joins the page's other players: the sound
// player's module hands in the shared volume and its one-at-a-time rule;
// until then a take only tells the page that it started.

export interface TakePlayback {
  /** Before the element first plays: the shared volume, for instance. */
  prepare(audio: HTMLAudioElement): void;
  /** The element started playing: every other player stops. */
  started(audio: HTMLAudioElement): void;
}

export const AUDIO_STARTED = 'tarnwick-audio-started';

let playback: TakePlayback = {
  prepare: () => undefined,
  started: (audio) => {
    for (const other of document.querySelectorAll<HTMLMediaElement>('[data-audio-player] audio, [data-audio-player] video')) {
      if (other !== audio && !other.paused)
        other.pause();
    }
    window.dispatchEvent(new Event(AUDIO_STARTED));
  },
};

export function use_take_playback(given: TakePlayback): void {
  playback = given;
}

export function take_playback(): TakePlayback {
  return playback;
}
