// The window's native microphone, where the window captures sound itself
// rather than through the page's media devices. The capture script reaches
// it only through this port; a take comes back encoded as the window
// encodes it (WAV bytes as base64, the length and the 48 peaks).

import { type Decoder, decode, list, number, record, required, text, whole } from './decode';
import { PlainText } from './json_text';
import { type CaptureCommand, page_events } from './page_table';

export interface NativeMic {
  handle: number;
  label: string;
  deviceId: string;
  sampleRate: number;
}

export interface NativeTake {
  /** The WAV file as standard base64, as the window sent it. */
  wav: PlainText;
  seconds: number;
  peaks: Uint8Array;
}

export interface NativeCapture {
  open(deviceId: string): Promise<NativeMic>;
  list(): Promise<{ id: string; label: string }[]>;
  start(handle: number): Promise<void>;
  /** Null when the take has no sample. */
  stop(handle: number): Promise<NativeTake | null>;
  close(handle: number): Promise<void>;
  /** Levels (0 to 1, about 30 a second) and the loss of the device. */
  watch(handle: number, watcher: { level(value: number): void; lost(): void }): void;
}

/** What the port needs of the window: commands with JSON text, and events. */
export interface CaptureHost {
  invoke(command: string, args_json: string): Promise<unknown>;
  /** The answer's text unparsed, where the window gives it so. */
  invoke_text?(command: string, args_json: string): Promise<string>;
  listen(event: string, deliver: (event: { payload?: unknown }) => void): void;
}

const decode_mic = record({
  handle: required(whole), label: required(text), deviceId: required(text), sampleRate: required(number),
});
const decode_devices = list(record({ id: required(text), label: required(text) }));
const decode_take = record({ wav: required(text), seconds: required(number), peaks: required(list(whole)) });
const decode_take_rest = record({ seconds: required(number), peaks: required(list(whole)) });
const decode_level = record({ handle: required(whole), level: required(number) });
const decode_lost = record({ handle: required(whole) });

// The window writes a take's WAV last, as `,"wav":"BASE64"}`. The base64 is
// then taken as a slice of the answer's text, which shares its characters,
// rather than parsed into a copy of a hundred megabytes; an answer in any
// other form is parsed whole.
const WAV_KEY = ',"wav":"';

/** A stopped take from the window's answer text; null for none. */
export function read_take_text(answer: string): NativeTake | null {
  const at = answer.lastIndexOf(WAV_KEY);
  if (at < 0 || !answer.endsWith('"}') || at + WAV_KEY.length > answer.length - 2)
    return take_of(JSON.parse(answer) as unknown);
  const rest = read(decode_take_rest, JSON.parse(answer.slice(0, at) + '}') as unknown);
  return { wav: new PlainText([answer.slice(at + WAV_KEY.length, -2)]), seconds: rest.seconds, peaks: Uint8Array.from(rest.peaks) };
}

function take_of(answer: unknown): NativeTake | null {
  if (answer === null || answer === undefined)
    return null;
  const take = read(decode_take, answer);
  // The base64 text goes on to the save as it is: no copy is decoded.
  return { wav: new PlainText([take.wav]), seconds: take.seconds, peaks: Uint8Array.from(take.peaks) };
}

function read<T>(decoder: Decoder<T>, value: unknown): T {
  const read = decode(decoder, value);
  if (!read.ok)
    throw new Error(read.error);
  return read.value;
}

// The window refuses an open with "<error name>: <message>", the names a
// browser gives the same failures, so the page words them alike.
function refusal(reason: unknown): Error {
  const message = reason instanceof Error ? reason.message : String(reason);
  const cut = message.indexOf(': ');
  const error = new Error(cut > 0 ? message.slice(cut + 2) : message);
  if (cut > 0 && /^[A-Za-z]+Error$/.test(message.slice(0, cut)))
    error.name = message.slice(0, cut);
  return error;
}

export function native_capture_port(host: CaptureHost): NativeCapture {
  const watchers = new Map<number, { level(value: number): void; lost(): void }>();
  let listening = false;
  const name = (command: CaptureCommand) => `capture:${command}`;
  const call = (command: CaptureCommand, args: Record<string, string | number>) => host.invoke(name(command), JSON.stringify(args));
  return {
    async open(deviceId) {
      let answer: unknown;
      try {
        answer = await call('open', { deviceId });
      } catch (reason) {
        throw refusal(reason);
      }
      return read(decode_mic, answer);
    },
    async list() {
      return read(decode_devices, await call('list', {}));
    },
    async start(handle) {
      await call('start', { handle });
    },
    async stop(handle) {
      const args = JSON.stringify({ handle });
      if (host.invoke_text)
        return read_take_text(await host.invoke_text(name('stop'), args));
      return take_of(await host.invoke(name('stop'), args));
    },
    async close(handle) {
      watchers.delete(handle);
      await call('close', { handle }).catch(() => undefined);
    },
    watch(handle, watcher) {
      watchers.set(handle, watcher);
      if (listening)
        return;
      listening = true;
      host.listen(page_events.capture_level, (event) => {
        const got = decode(decode_level, event.payload);
        if (got.ok)
          watchers.get(got.value.handle)?.level(got.value.level);
      });
      host.listen(page_events.capture_lost, (event) => {
        const got = decode(decode_lost, event.payload);
        if (got.ok)
          watchers.get(got.value.handle)?.lost();
      });
    },
  };
}
