// The module's side of the capture script: typed calls whose failures are
// sentences the person understands, and the microphone a recording view
// keeps open while it is on screen (its state, the chosen device, the
// list for the picker, the fallback to the default microphone).

import { type Accessor, untrack } from 'solid-js';
import { DecodeError, decode, record, required, text, whole } from '../host/decode';
import { Base64Bytes, PlainText } from '../host/json_text';
import { type Cell, cell } from '../state/cell';
import { STORAGE_PREFIX, read_stored, write_stored } from '../state/storage';
import * as script from './capture';
import type { Device, Mic, TakeAudio } from './capture';

export type MicState =
  | { kind: 'Closed' }
  | { kind: 'Opening' }
  | { kind: 'Open'; label: string }
  | { kind: 'Failed'; message: string };

/** The capture script's exports; tests hand in their own. */
export type CaptureScript = Pick<typeof script,
  'openMic' | 'closeMic' | 'micLost' | 'microphones' | 'startTake' | 'stopTake' | 'paint' | 'stopPainting'>;

let capture: CaptureScript = script;

export function use_capture(given: CaptureScript): void {
  capture = given;
}

export const MICROPHONE_KEY = `${STORAGE_PREFIX}microphone`;

const NOT_ALLOWED = "Tarnwick Ossel isn't allowed to use the microphone. Allow it in your computer's privacy settings (Microphone), then try again.";
const NOT_FOUND = 'No microphone was found. Plug one in, then try again.';
const BUSY = 'The microphone is busy in another app. Close that app or choose another microphone, then try again.';

function field(value: unknown, key: string): unknown {
  try {
    return value !== null && (typeof value === 'object' || typeof value === 'function')
      ? (value as Record<string, unknown>)[key] : undefined;
  } catch {
    return undefined;
  }
}

/** The sentence for a refused or failed microphone, by the error's name. */
export function mic_error_text(value: unknown): string {
  switch (field(value, 'name')) {
  case 'NotAllowedError':
  case 'SecurityError':
    return NOT_ALLOWED;
  case 'NotFoundError':
  case 'OverconstrainedError':
    return NOT_FOUND;
  case 'NotReadableError':
  case 'AbortError':
    return BUSY;
  }
  const message = field(value, 'message');
  const detail = typeof message === 'string' ? message : typeof value === 'string' ? value : 'something went wrong';
  return `The microphone couldn't be opened: ${detail}`;
}

const U32_MAX = 0xffffffff;
const decode_mic = record({
  handle: required((value: unknown) => {
    const handle = whole(value);
    if (handle > U32_MAX)
      throw new DecodeError(`invalid value: integer \`${handle}\`, expected u32`);
    return handle;
  }),
  label: required(text),
  deviceId: required(text),
});

export type Opened = { ok: true; mic: Pick<Mic, 'handle' | 'label' | 'deviceId'> } | { ok: false; error: string };

export async function mic_open(device_id: string): Promise<Opened> {
  let answer: unknown;
  try {
    answer = await capture.openMic(device_id);
  } catch (error) {
    return { ok: false, error: mic_error_text(error) };
  }
  const read = decode(decode_mic, answer);
  return read.ok ? { ok: true, mic: read.value } : { ok: false, error: read.error };
}

/** Undefined when the take started, else the sentence to show. */
export function mic_start_take(handle: number): string | undefined {
  try {
    capture.startTake(handle);
    return undefined;
  } catch (error) {
    return mic_error_text(error);
  }
}

/** The take's audio, or undefined for none (null, a rejection, a wrong shape). */
export async function mic_stop_take(handle: number): Promise<TakeAudio | undefined> {
  let answer: unknown;
  try {
    answer = await capture.stopTake(handle);
  } catch {
    return undefined;
  }
  const wav = field(answer, 'wav');
  const seconds = field(answer, 'seconds');
  const peaks = field(answer, 'peaks');
  if (!(wav instanceof PlainText || wav instanceof Base64Bytes) || typeof seconds !== 'number' || !(peaks instanceof Uint8Array))
    return undefined;
  return { wav, seconds, peaks };
}

export function mic_close(handle: number): void {
  capture.closeMic(handle);
}

export function mic_is_lost(handle: number): boolean {
  return capture.micLost(handle);
}

const decode_device = record({ id: required(text), label: required(text) });

export async function mic_list(): Promise<Device[]> {
  try {
    const answer: unknown = await capture.microphones();
    if (!Array.isArray(answer))
      return [];
    const out: Device[] = [];
    for (const item of answer) {
      const read = decode(decode_device, item);
      if (!read.ok)
        return [];
      out.push(read.value);
    }
    return out;
  } catch {
    return [];
  }
}

export function mic_paint(meter: HTMLElement, handle: number): void {
  capture.paint(meter, handle);
}

export function mic_stop_painting(): void {
  capture.stopPainting();
}

export interface Microphone {
  state: Cell<MicState>;
  handle: Cell<number | undefined>;
  chosen: Cell<string>;
  microphones: Cell<Device[]>;
  open_microphone(): void;
  choose_microphone(device_id: string): void;
  /** Closes the open microphone, for the view's clean-up. */
  close(): void;
}

/** The picker's tooltip while no microphone has been asked for: a recording without lines never opens one. */
export const MIC_WAITS_FOR_LINES = 'The microphone opens once there is a line to read.';

export function mic_status_text(state: MicState): string {
  switch (state.kind) {
  case 'Open':
    return `Recording from ${state.label}`;
  case 'Failed':
    return state.message;
  case 'Opening':
    return 'Opening the microphone…';
  case 'Closed':
    return MIC_WAITS_FOR_LINES;
  }
}

/** Whether the picker's icon shows the microphone as off: opening or failed, not one that was never asked for. */
export function mic_shows_off(state: MicState): boolean {
  return state.kind === 'Opening' || state.kind === 'Failed';
}

/** One recording view's microphone; `idle` tells whether the session allows a change. */
export function create_microphone(idle: Accessor<boolean>): Microphone {
  const state = cell<MicState>({ kind: 'Closed' });
  const handle = cell<number | undefined>(undefined);
  const chosen = cell(read_stored(MICROPHONE_KEY) ?? '', { on_set: (id) => write_stored(MICROPHONE_KEY, id) });
  const microphones = cell<Device[]>([]);
  let generation = 0;

  async function open_task(device_id: string, mine: number): Promise<void> {
    let opened = await mic_open(device_id);
    if (!opened.ok && device_id !== '')
      opened = await mic_open('');
    if (generation !== mine) {
      if (opened.ok)
        mic_close(opened.mic.handle);
      return;
    }
    if (!opened.ok) {
      state.set({ kind: 'Failed', message: opened.error });
      return;
    }
    const previous = untrack(handle);
    if (previous !== undefined)
      mic_close(previous);
    handle.set(opened.mic.handle);
    state.set({ kind: 'Open', label: opened.mic.label });
    microphones.set(await mic_list());
  }

  function open_microphone(): void {
    generation += 1;
    state.set({ kind: 'Opening' });
    void open_task(untrack(chosen), generation);
  }

  return {
    state, handle, chosen, microphones, open_microphone,
    choose_microphone(device_id) {
      if (!untrack(idle))
        return;
      chosen.set(device_id);
      const open = untrack(handle);
      if (open !== undefined) {
        mic_close(open);
        handle.set(undefined);
      }
      open_microphone();
    },
    close() {
      // A later open that is still running is stale from here on.
      generation += 1;
      const open = untrack(handle);
      if (open !== undefined)
        mic_close(open);
      handle.set(undefined);
    },
  };
}
