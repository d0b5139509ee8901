// The session behind a recording view: the line being read, recording,
// stopping and saving takes (saving carries on while the next take
// records), takes that could not be saved, playing and keeping takes, the
// keys, and following the recording's files on disk.

import { createEffect, on, onCleanup, untrack } from 'solid-js';
import { project_call } from '../host/mod';
import type { Line, Recording, Take } from '../host/types';
import { is_typing } from '../lib/keys';
import { is_at_or_under, last_segment } from '../lib/paths';
import { same } from '../lib/same';
import { attribute_selector } from '../lib/selector';
import type { App } from '../state/app';
import { type Cell, cell } from '../state/cell';
import { read_stored, write_stored } from '../state/storage';
import type { TakeAudio } from './capture';
import { type Microphone, create_microphone, mic_is_lost, mic_start_take, mic_stop_take } from './mic';
import { take_playback } from './playback';
import { TEXT_SIZE_KEY, parse_text_size } from './stage';
import { latest_take } from './takes';

export interface TakeStart {
  line_id: string;
  words: string;
  title?: string;
  direction?: string;
  recorded_at: string;
  started_at: number;
  /** The open project's root when the take started; its save goes nowhere else. */
  root: string | undefined;
}

export type SessionState = { kind: 'Idle' } | { kind: 'Live'; take: TakeStart } | { kind: 'Stopping' };

export interface UnsavedTake {
  start: TakeStart;
  audio: TakeAudio;
}

export const NOTHING_RECORDED = 'Nothing was recorded: no sound came from the microphone.';
export const MIC_GONE = 'The microphone has gone. Choose one at the top of the recording.';
export const MIC_OPENING = 'The microphone is still being opened.';
export const CANNOT_PLAY = "This take can't be played: its file is missing or can't be read.";

/** The error text of a save whose project is no longer the open one. */
export function closed_first_text(path: string): string {
  return `its project was closed first, so it wasn't saved into "${path}"`;
}

export interface RecordingCtx {
  app: App;
  path: string;
  recording: Cell<Recording | undefined>;
  load_error: Cell<string | undefined>;
  current: Cell<string | undefined>;
  session: Cell<SessionState>;
  pending: Cell<number>;
  unsaved: Cell<UnsavedTake[]>;
  mic: Microphone;
  playing: Cell<string | undefined>;
  played: Cell<number>;
  paused: Cell<boolean>;
  elapsed: Cell<number>;
  text_size: Cell<number>;
  set_audio(element: HTMLAudioElement): void;
  set_rail(element: HTMLElement): void;

  reload_recording(): Promise<Recording | undefined>;
  adopt_recording(recording: Recording): void;
  select_line(id: string): void;
  step_line(delta: -1 | 1): void;
  start_take(): void;
  stop_take(next?: string): void;
  play_take(take: Take, seek: boolean, fraction: number): void;
  set_kept(take_id: string, kept: boolean): void;
  save_again(): void;
  click_line(id: string): void;
  current_line(): Line | undefined;
  /** Installs the keys and effects; the clean-up runs when the owner ends. */
  install(): void;
}

/** The first line without a kept take, or the first line; undefined for none. */
export function opening_line(recording: Recording): string | undefined {
  return (recording.lines.find((line) => !line.takes.some((take) => take.kept)) ?? recording.lines[0])?.id;
}

export function create_recording_ctx(app: App, path: string): RecordingCtx {
  const recording = cell<Recording | undefined>(undefined);
  const load_error = cell<string | undefined>(undefined);
  const current = cell<string | undefined>(undefined);
  const session = cell<SessionState>({ kind: 'Idle' });
  const pending = cell(0);
  const unsaved = cell<UnsavedTake[]>([]);
  const mic = create_microphone(() => session().kind === 'Idle');
  const playing = cell<string | undefined>(undefined);
  const played = cell(0);
  const paused = cell(true);
  const elapsed = cell(0);
  const text_size = cell(parse_text_size(read_stored(TEXT_SIZE_KEY)), { on_set: (index) => write_stored(TEXT_SIZE_KEY, String(index)) });
  let audio: HTMLAudioElement | undefined;
  let rail: HTMLElement | undefined;
  let mounted = true;

  const is_idle = () => untrack(session).kind === 'Idle';
  const folder_name = last_segment(path);
  const file_of = (take: Take) => (path === '' ? take.path : `${path}/${take.path}`);

  function current_line(): Line | undefined {
    const id = current();
    return recording()?.lines.find((line) => line.id === id);
  }

  function adopt_recording(next: Recording): void {
    const id = untrack(current);
    if (!next.lines.some((line) => line.id === id) && is_idle())
      current.set(opening_line(next));
    if (!same(untrack(recording), next))
      recording.set(next);
  }

  /** Answers the recording loaded, or undefined when the load failed or the view has gone. */
  async function reload_recording(): Promise<Recording | undefined> {
    const answer = await project_call({ request: 'loadRecording', path });
    if (!mounted)
      return undefined;
    if (!answer.ok) {
      load_error.set(answer.error);
      return undefined;
    }
    load_error.set(undefined);
    adopt_recording(answer.value);
    return answer.value;
  }

  function select_line(id: string): void {
    if (untrack(current) === id)
      return;
    current.set(id);
    rail?.querySelector(attribute_selector('data-line', id))?.scrollIntoView({ block: 'nearest' });
  }

  function step_line(delta: -1 | 1): void {
    const state = untrack(session);
    if (state.kind === 'Stopping')
      return;
    const ids = (untrack(recording)?.lines ?? []).map((line) => line.id);
    const at = ids.indexOf(untrack(current) ?? '');
    if (at < 0) {
      if (ids[0] !== undefined)
        select_line(ids[0]);
      return;
    }
    const target = Math.min(ids.length - 1, Math.max(0, at + delta));
    if (target === at)
      return;
    if (state.kind === 'Live')
      stop_take(ids[target]);
    else
      select_line(ids[target]!);
  }

  function start_take(): void {
    if (!is_idle())
      return;
    const id = untrack(current);
    if (id === undefined)
      return;
    const state = untrack(mic.state);
    const handle = untrack(mic.handle);
    if (state.kind === 'Failed') {
      app.show_toast(state.message);
      return;
    }
    if (state.kind !== 'Open') {
      app.show_toast(MIC_OPENING);
      return;
    }
    if (handle === undefined || mic_is_lost(handle)) {
      app.show_toast(MIC_GONE);
      return;
    }
    const line = untrack(recording)?.lines.find((each) => each.id === id);
    if (!line)
      return;
    audio?.pause();
    const refused = mic_start_take(handle);
    if (refused !== undefined) {
      app.show_toast(refused);
      return;
    }
    const now = new Date();
    session.set({ kind: 'Live', take: {
      line_id: line.id, words: line.text, title: line.title, direction: line.direction, recorded_at: now.toISOString(),
      started_at: now.getTime(), root: untrack(app.project)?.root,
    } });
  }

  function save_failed(error: string): void {
    app.show_toast(mounted ? `A take couldn't be saved: ${error}` : `A take of "${folder_name}" couldn't be saved: ${error}`);
  }

  async function send_take(start: TakeStart, take: TakeAudio): Promise<{ ok: true; value: Recording } | { ok: false; error: string }> {
    if (untrack(app.project)?.root !== start.root)
      return { ok: false, error: closed_first_text(path) };
    const answer = await project_call({
      request: 'addTake', path, lineId: start.line_id, audio: take.wav,
      duration: take.seconds, recordedAt: start.recorded_at, text: start.words, peaks: [...take.peaks],
    });
    return answer.ok ? { ok: true, value: answer.value.recording } : answer;
  }

  async function save_take(start: TakeStart, take: TakeAudio): Promise<void> {
    try {
      const saved = await send_take(start, take);
      if (saved.ok) {
        if (mounted)
          adopt_recording(saved.value);
        return;
      }
      save_failed(saved.error);
      if (!mounted)
        return;
      const reloaded = await reload_recording();
      const line_gone = reloaded !== undefined && !reloaded.lines.some((line) => line.id === start.line_id);
      if (!line_gone && mounted)
        unsaved.set([...untrack(unsaved), { start, audio: take }]);
    } finally {
      pending.set(untrack(pending) - 1);
    }
  }

  function stop_take(next?: string): void {
    const state = untrack(session);
    const handle = untrack(mic.handle);
    if (state.kind !== 'Live' || handle === undefined)
      return;
    session.set({ kind: 'Stopping' });
    const stopping = mic_stop_take(handle);
    void (async () => {
      const take = await stopping;
      session.set({ kind: 'Idle' });
      if (next !== undefined && mounted) {
        select_line(next);
        start_take();
      }
      if (!take) {
        app.show_toast(NOTHING_RECORDED);
        return;
      }
      pending.set(untrack(pending) + 1);
      await save_take(state.take, take);
    })();
  }

  function save_again(): void {
    const list = untrack(unsaved);
    unsaved.set([]);
    for (const entry of list) {
      pending.set(untrack(pending) + 1);
      void save_take(entry.start, entry.audio);
    }
  }

  let frame_loop = 0;
  function follow_position(): void {
    cancelAnimationFrame(frame_loop);
    const step = () => {
      if (!audio || untrack(playing) === undefined)
        return;
      const duration = audio.duration;
      if (Number.isFinite(duration) && duration > 0)
        played.set(Math.min(1, Math.max(0, audio.currentTime / duration)));
      if (!audio.paused && !audio.ended)
        frame_loop = requestAnimationFrame(step);
    };
    frame_loop = requestAnimationFrame(step);
  }

  function play(element: HTMLAudioElement): void {
    element.play().catch((error: unknown) => {
      if (error instanceof Error && error.name === 'AbortError')
        return;
      if (mounted) {
        playing.set(undefined);
        app.show_toast(CANNOT_PLAY);
      }
    });
  }

  function play_take(take: Take, seek: boolean, fraction: number): void {
    const element = audio;
    if (!is_idle() || !element)
      return;
    const seek_to = () => {
      const duration = Number.isFinite(element.duration) ? element.duration : 0;
      element.currentTime = fraction * duration;
    };
    if (untrack(playing) === take.id) {
      if (seek) {
        seek_to();
        play(element);
      } else if (element.paused) {
        play(element);
      } else {
        element.pause();
      }
      return;
    }
    take_playback().prepare(element);
    element.src = app.asset_url(file_of(take));
    played.set(0);
    if (seek)
      element.addEventListener('loadedmetadata', seek_to, { once: true });
    playing.set(take.id);
    play(element);
  }

  function set_kept(take_id: string, kept: boolean): void {
    const held = untrack(recording);
    if (held) {
      recording.set({ ...held, lines: held.lines.map((line) => ({
        ...line, takes: line.takes.map((take) => (take.id === take_id ? { ...take, kept } : take)),
      })) });
    }
    void (async () => {
      const answer = await project_call({ request: 'editRecording', path, op: { op: 'keepTake', takeId: take_id, kept } });
      if (!mounted)
        return;
      if (answer.ok) {
        adopt_recording(answer.value.recording);
        return;
      }
      app.show_toast(answer.error);
      await reload_recording();
    })();
  }

  function click_line(id: string): void {
    if (untrack(session).kind === 'Live')
      stop_take();
    select_line(id);
  }

  function on_key(event: KeyboardEvent): void {
    if (is_typing(event) || untrack(app.dialog) || event.ctrlKey || event.metaKey)
      return;
    const live = untrack(session).kind === 'Live';
    switch (event.key) {
    case ' ':
      event.preventDefault();
      if (event.repeat)
        return;
      if (live)
        stop_take();
      else
        start_take();
      return;
    case 'ArrowUp':
    case 'ArrowLeft':
    case 'ArrowDown':
    case 'ArrowRight':
      event.preventDefault();
      if (event.repeat && live)
        return;
      step_line(event.key === 'ArrowUp' || event.key === 'ArrowLeft' ? -1 : 1);
      return;
    case 'k':
    case 'K': {
      const take = latest_take(untrack(current_line));
      if (event.repeat || !take)
        return;
      set_kept(take.id, !take.kept);
      return;
    }
    case 'p':
    case 'P': {
      const take = latest_take(untrack(current_line));
      if (event.repeat || !take)
        return;
      play_take(take, false, 0);
    }
    }
  }

  function on_key_up(event: KeyboardEvent): void {
    if (event.key === ' ' && !is_typing(event))
      event.preventDefault();
  }

  function leave(): void {
    mounted = false;
    window.removeEventListener('keydown', on_key);
    window.removeEventListener('keyup', on_key_up);
    cancelAnimationFrame(frame_loop);
    audio?.pause();
    const handle = untrack(mic.handle);
    const state = untrack(session);
    if (handle !== undefined && state.kind === 'Live') {
      const stopping = mic_stop_take(handle);
      void (async () => {
        const take = await stopping;
        if (!take)
          return;
        const saved = await send_take(state.take, take);
        if (!saved.ok)
          save_failed(saved.error);
      })();
    }
    // The capture script lets the microphone go once that stop has its samples.
    mic.close();
  }

  function install(): void {
    window.addEventListener('keydown', on_key);
    window.addEventListener('keyup', on_key_up);
    onCleanup(leave);

    let timer: ReturnType<typeof setInterval> | undefined;
    createEffect(() => {
      const state = session();
      clearInterval(timer);
      timer = undefined;
      if (state.kind !== 'Live')
        return;
      elapsed.set(0);
      timer = setInterval(() => elapsed.set((Date.now() - state.take.started_at) / 1000), 100);
    });
    onCleanup(() => clearInterval(timer));

    createEffect(on(app.file_changes, (changes) => {
      if (changes.paths.length === 0 || path === '' || changes.paths.some((changed) => is_at_or_under(changed, path)))
        void reload_recording();
    }, { defer: true }));

    createEffect(() => {
      const target = app.reveal_scene();
      const held = recording();
      if (!target || target.path !== path || !held || session().kind !== 'Idle')
        return;
      if (!held.lines.some((line) => line.id === target.scene))
        return;
      select_line(target.scene);
      app.reveal_scene.set(undefined);
    });

    createEffect(() => {
      const held = recording();
      if (held && held.lines.length > 0 && mic.state().kind === 'Closed')
        mic.open_microphone();
    });

    void reload_recording();
  }

  return {
    app, path, recording, load_error, current, session, pending, unsaved, mic, playing, played, paused, elapsed, text_size,
    set_audio(element) {
      audio = element;
      element.addEventListener('play', () => {
        paused.set(false);
        take_playback().started(element);
        follow_position();
      });
      element.addEventListener('pause', () => paused.set(true));
      element.addEventListener('ended', () => {
        playing.set(undefined);
        played.set(0);
      });
    },
    set_rail(element) {
      rail = element;
    },
    reload_recording, adopt_recording, select_line, step_line, start_take, stop_take, play_take, set_kept, save_again,
    click_line, current_line, install,
  };
}
