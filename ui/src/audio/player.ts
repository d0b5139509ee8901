// The sound player: its markup (one HTML fragment, drawn with innerHTML by
// the views that offer a sound) and the window listeners, installed once,
// that run every player on the page. A player keeps its state in its own
// elements' attributes; the stylesheet draws from those.

import { apply_volume_to, percent, set_label, set_volume, shared_volume, step_volume, toggle_mute } from './volume';
import { give_held_file } from '../page/near_media';
import { LENGTH_READ, read_length_of } from './lengths';
import './audio.css';

const PLAYER = '[data-audio-player]';
const VOLUME_CONTROL = '[data-volume-control]';
export const AUDIO_STARTED = 'tarnwick-audio-started';

const SKIP_SECONDS = 10;
const KEY_SECONDS = 5;
const KEY_VOLUME = 0.05;

/** The text of a value for an HTML attribute: the five characters that could end or open markup are escaped. */
export function escape_attribute(text: string): string {
  return text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]!);
}

const svg = (classes: string, body: string) =>
  `<svg class="icon ${classes}" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" `
  + `stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">${body}</svg>`;

const ICONS = {
  back: svg('', '<path d="M4 12a8 8 0 1 0 2.3-5.7M4 4v4.5h4.5"/><path d="M10 10v5M13.5 10h1.5a1 1 0 0 1 1 1v3a1 1 0 0 1-1 1h-1.5a1 1 0 0 1-1-1v-3a1 1 0 0 1 1-1z"/>'),
  forward: svg('', '<path d="M20 12a8 8 0 1 1-2.3-5.7M20 4v4.5h-4.5"/><path d="M8.5 10v5M12 10h1.5a1 1 0 0 1 1 1v3a1 1 0 0 1-1 1H12a1 1 0 0 1-1-1v-3a1 1 0 0 1 1-1z"/>'),
  play: svg('ap-icon-play', '<path d="M7 4.5v15l12-7.5z" fill="currentColor"/>'),
  pause: svg('ap-icon-pause', '<path d="M8 5v14M16 5v14"/>'),
  volume: svg('ap-icon-volume', '<path d="M4 9.5h3.5L12 5.5v13l-4.5-4H4z"/><path d="M15.5 9a4 4 0 0 1 0 6M18 6.5a7.5 7.5 0 0 1 0 11"/>'),
  muted: svg('ap-icon-muted', '<path d="M4 9.5h3.5L12 5.5v13l-4.5-4H4z"/><path d="M16 9.5l5 5M21 9.5l-5 5"/>'),
};

/** The mute button and volume bar that players and volume controls share. */
export function volume_markup(): string {
  return `<button type="button" class="ap-mute" data-ap="mute" title="Mute" aria-label="Mute">${ICONS.volume}${ICONS.muted}</button>`
    + '<input type="range" class="ap-bar ap-volume" data-ap="volume" min="0" max="1" step="0.01" value="1" aria-label="Volume" style="--p: 100%">';
}

/**
 * A player for the sound at `address`. A player `held` for a page gives its
 * address as `data-src`: near the view the page has its length read, and
 * the address moves to `src` once the person acts on the player.
 */
export function player_markup(address: string, held = false): string {
  return '<span class="audio-player" data-audio-player><span class="ap-inner">'
    + `<button type="button" class="ap-skip" data-ap="back" title="Back 10 seconds (←)" aria-label="Back 10 seconds">${ICONS.back}</button>`
    + `<button type="button" class="ap-play" data-ap="play" title="Play (Space)" aria-label="Play (Space)">${ICONS.play}${ICONS.pause}</button>`
    + `<button type="button" class="ap-skip" data-ap="forward" title="On 10 seconds (→)" aria-label="On 10 seconds">${ICONS.forward}</button>`
    + '<span class="ap-time" data-ap-now data-t="0:00"></span>'
    + '<input type="range" class="ap-bar ap-seek" data-ap="seek" min="0" max="0" step="any" value="0" aria-label="Position" style="--p: 0%">'
    + '<span class="ap-time" data-ap-total data-t="0:00"></span>'
    + volume_markup()
    + `<audio ${held ? 'data-src' : 'src'}="${escape_attribute(address)}" preload="metadata"></audio>`
    + '</span></span>';
}

/** Whole seconds as "m:ss", or "h:mm:ss" from one hour. */
export function time_text(seconds: number): string {
  const whole = Number.isFinite(seconds) ? Math.max(0, Math.floor(seconds)) : 0;
  const h = Math.floor(whole / 3600);
  const m = Math.floor((whole % 3600) / 60);
  const s = String(whole % 60).padStart(2, '0');
  return h > 0 ? `${h}:${String(m).padStart(2, '0')}:${s}` : `${m}:${s}`;
}

function audio_of(player: Element): HTMLMediaElement | undefined {
  const audio = player.querySelector('audio');
  return audio instanceof HTMLMediaElement ? audio : undefined;
}

/**
 * The length read for a held player, else the duration when it is finite
 * and above 0, else 0. The length read comes first: once the person has
 * given the player its file, its own audio loads only the metadata, and for
 * an Ogg file that duration is a guess until the sound has played through.
 */
export function known_duration(audio: HTMLMediaElement): number {
  const read = read_length_of(audio);
  if (read > 0)
    return read;
  const duration = audio.duration;
  return Number.isFinite(duration) && duration > 0 ? duration : 0;
}

/** The player's audio, given its file if it was held back: the person acts on it. */
function sound_of(player: Element): HTMLMediaElement | undefined {
  const audio = audio_of(player);
  if (audio)
    give_held_file(audio);
  return audio;
}

function is_playing(audio: HTMLMediaElement): boolean {
  return !audio.paused && !audio.ended;
}

function set_if_changed(element: Element | null, name: string, value: string): void {
  if (element && element.getAttribute(name) !== value)
    element.setAttribute(name, value);
}

/** Draws one player from its audio: play state, seek bar and times. */
export function refresh_player(player: Element): void {
  const audio = audio_of(player);
  if (!audio)
    return;
  const playing = is_playing(audio);
  player.toggleAttribute('data-playing', playing);
  set_label(player.querySelector('[data-ap=play]'), playing ? 'Pause (Space)' : 'Play (Space)');
  const duration = known_duration(audio);
  const seek = player.querySelector<HTMLInputElement>('input[data-ap=seek]');
  let now = audio.currentTime;
  if (seek) {
    set_if_changed(seek, 'max', String(duration));
    const scrubbing = seek.hasAttribute('data-scrubbing');
    if (scrubbing)
      now = Number(seek.value);
    else
      seek.value = String(Number.isFinite(audio.currentTime) ? audio.currentTime : 0);
    const fraction = duration > 0 && Number.isFinite(now) ? now / duration : 0;
    set_if_changed(seek, 'style', percent(fraction));
  }
  set_if_changed(player.querySelector('[data-ap-now]'), 'data-t', time_text(now));
  set_if_changed(player.querySelector('[data-ap-total]'), 'data-t', time_text(duration));
}

/** Applies the shared volume to every player and redraws those whose sound has loaded. */
export function refresh_players(): void {
  for (const player of document.querySelectorAll(PLAYER)) {
    apply_volume_to(player);
    const audio = audio_of(player);
    if (audio && (audio.readyState >= 1 || read_length_of(audio) > 0))
      refresh_player(player);
  }
}

// The pass asked for the next frame and how many askers still want it.
let pending: { frame: number; wanted: number } | undefined;

/**
 * Runs the pass over every player on the next animation frame, so a player
 * just drawn shows the shared volume at once; answers a function that takes
 * this request back. Every request before that frame shares its one pass: a
 * long timeline draws a player per sound option, and a pass each would go
 * over all the page's players once per player.
 */
export function refresh_players_soon(): () => void {
  if (!pending) {
    const asked = { wanted: 0, frame: 0 };
    asked.frame = requestAnimationFrame(() => {
      if (pending === asked)
        pending = undefined;
      refresh_players();
    });
    pending = asked;
  }
  const asked = pending;
  asked.wanted += 1;
  let taken_back = false;
  return () => {
    if (taken_back || pending !== asked)
      return;
    taken_back = true;
    asked.wanted -= 1;
    if (asked.wanted === 0) {
      cancelAnimationFrame(asked.frame);
      pending = undefined;
    }
  };
}

/** Moves the position by a step, kept between 0 and the duration. */
export function skip(player: Element, seconds: number): void {
  const audio = sound_of(player);
  if (!audio)
    return;
  const from = Number.isNaN(audio.currentTime) ? 0 : audio.currentTime;
  let to = Math.max(0, from + seconds);
  const duration = known_duration(audio);
  if (duration > 0)
    to = Math.min(to, duration);
  audio.currentTime = to;
  refresh_player(player);
}

export function toggle_play(player: Element): void {
  const audio = sound_of(player);
  if (!audio)
    return;
  if (!audio.paused && !audio.ended) {
    audio.pause();
    return;
  }
  const duration = known_duration(audio);
  if (audio.ended || (duration > 0 && audio.currentTime >= duration))
    audio.currentTime = 0;
  // Heard from its first sample: a paused player's audio is muted.
  audio.muted = shared_volume().muted;
  try {
    // A sound that cannot play shows as the browser's empty player.
    void audio.play()?.catch(() => undefined);
  } catch {
    // An engine without media playback.
  }
}

let frame_loop = false;

function run_frames(): void {
  if (frame_loop)
    return;
  frame_loop = true;
  const frame = () => {
    let any = false;
    for (const player of document.querySelectorAll(PLAYER)) {
      const audio = audio_of(player);
      if (audio && is_playing(audio)) {
        any = true;
        refresh_player(player);
      }
    }
    if (any)
      requestAnimationFrame(frame);
    else
      frame_loop = false;
  };
  requestAnimationFrame(frame);
}

function player_of(target: EventTarget | null): Element | undefined {
  return target instanceof Element ? target.closest(PLAYER) ?? undefined : undefined;
}

function on_click(event: MouseEvent): void {
  const player = player_of(event.target);
  const button = (event.target as Element | null)?.closest?.('button[data-ap]');
  if (!player || !(button instanceof HTMLElement) || !player.contains(button) || !audio_of(player))
    return;
  button.focus();
  switch (button.getAttribute('data-ap')) {
  case 'back':
    skip(player, -SKIP_SECONDS);
    return;
  case 'forward':
    skip(player, SKIP_SECONDS);
    return;
  case 'play':
    toggle_play(player);
    return;
  case 'mute':
    toggle_mute();
    return;
  }
}

function on_input(event: Event): void {
  const input = event.target;
  const player = player_of(input);
  if (!player || !(input instanceof HTMLInputElement))
    return;
  const value = Number(input.value);
  if (!Number.isFinite(value))
    return;
  const kind = input.getAttribute('data-ap');
  if (kind === 'volume') {
    set_volume(value, false);
  } else if (kind === 'seek') {
    const audio = sound_of(player);
    if (audio)
      audio.currentTime = value;
    refresh_player(player);
  }
}

function on_pointer_down(event: PointerEvent): void {
  const target = event.target;
  if (target instanceof Element && target.matches('input[data-ap=seek]') && player_of(target))
    target.setAttribute('data-scrubbing', '');
}

function on_pointer_end(): void {
  for (const bar of document.querySelectorAll(`${PLAYER} input[data-scrubbing]`)) {
    bar.removeAttribute('data-scrubbing');
    const player = player_of(bar);
    if (player)
      refresh_player(player);
  }
}

const RANGE_KEYS = ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End'];

function on_key_down(event: KeyboardEvent): void {
  if (event.ctrlKey || event.metaKey || event.altKey || !(event.target instanceof Element))
    return;
  const target = event.target;
  if (target.closest(VOLUME_CONTROL)) {
    if ((event.key === 'ArrowUp' || event.key === 'ArrowDown') && target.tagName !== 'INPUT') {
      event.preventDefault();
      event.stopPropagation();
      step_volume(event.key === 'ArrowUp' ? KEY_VOLUME : -KEY_VOLUME);
    } else if (RANGE_KEYS.includes(event.key)) {
      event.stopPropagation();
    }
    return;
  }
  const player = player_of(target);
  if (!player)
    return;
  if (event.key === ' ') {
    event.preventDefault();
    event.stopPropagation();
    if (!event.repeat)
      toggle_play(player);
    return;
  }
  if (!RANGE_KEYS.includes(event.key))
    return;
  event.stopPropagation();
  if (target.matches('input[data-ap=volume]'))
    return;
  event.preventDefault();
  const sound = event.key === 'Home' || event.key === 'End' ? sound_of(player) : undefined;
  switch (event.key) {
  case 'ArrowLeft':
    skip(player, -KEY_SECONDS);
    return;
  case 'ArrowRight':
    skip(player, KEY_SECONDS);
    return;
  case 'ArrowUp':
    step_volume(KEY_VOLUME);
    return;
  case 'ArrowDown':
    step_volume(-KEY_VOLUME);
    return;
  case 'Home':
    if (sound)
      sound.currentTime = 0;
    refresh_player(player);
    return;
  case 'End':
    if (sound)
      sound.currentTime = known_duration(sound);
    refresh_player(player);
    return;
  }
}

function on_key_up(event: KeyboardEvent): void {
  if (event.key !== ' ' || !(event.target instanceof Element))
    return;
  if (event.target.closest(`${PLAYER}, ${VOLUME_CONTROL}`)) {
    event.preventDefault();
    event.stopPropagation();
  }
}

function media_player(event: Event): Element | undefined {
  return event.target instanceof HTMLMediaElement ? player_of(event.target) : undefined;
}

function on_play(event: Event): void {
  const player = media_player(event);
  if (!player)
    return;
  for (const other of document.querySelectorAll(PLAYER)) {
    const audio = audio_of(other);
    if (other !== player && audio && !audio.paused)
      audio.pause();
  }
  apply_volume_to(player);
  window.dispatchEvent(new Event(AUDIO_STARTED));
  refresh_player(player);
  run_frames();
}

// Loaded or paused: the audio takes the volume again (paused, it is muted).
function on_loaded_or_paused(event: Event): void {
  const player = media_player(event);
  if (!player)
    return;
  apply_volume_to(player);
  refresh_player(player);
}

function on_media_change(event: Event): void {
  const player = media_player(event);
  if (player)
    refresh_player(player);
}

/** The fifteen window listeners, all in the capture phase; the root installs them once. */
const installed = new WeakSet<Window>();

export function install_sound_players(target: Window = window): void {
  if (installed.has(target))
    return;
  installed.add(target);
  const capture = { capture: true };
  target.addEventListener('click', on_click, capture);
  target.addEventListener('input', on_input, capture);
  target.addEventListener('pointerdown', on_pointer_down, capture);
  target.addEventListener('pointerup', on_pointer_end, capture);
  target.addEventListener('pointercancel', on_pointer_end, capture);
  target.addEventListener('keydown', on_key_down, capture);
  target.addEventListener('keyup', on_key_up, capture);
  target.addEventListener('play', on_play, capture);
  target.addEventListener('pause', on_loaded_or_paused, capture);
  target.addEventListener('ended', on_media_change, capture);
  target.addEventListener('loadedmetadata', on_loaded_or_paused, capture);
  target.addEventListener('durationchange', on_media_change, capture);
  target.addEventListener('seeked', on_media_change, capture);
  target.addEventListener('emptied', on_media_change, capture);
  target.addEventListener(LENGTH_READ, on_media_change, capture);
}

