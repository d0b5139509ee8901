// The window's native microphone, where the window captures sound itself
// rather than through the page's media devices. The capture script reaches
// it only through this port; a take comes back encoded as the window
// encodes it (WAV bytes as base64, the length and the 48 peaks).

import { type Decoder, decode, list, number, record, required, text, whole } from './decode';

export interface NativeMic {
  handle: number;
  label: string;
  deviceId: string;
  sampleRate: number;
}

export interface NativeTake {
  wav: Uint8Array;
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
  listen(event: string, deliver: (event: { payload?: unknown }) => void): void;
}

const decode_mic = record({
  handle: required(whole), label: required(text), deviceId: required(text), sampleRate: required(number),
});
const decode_devices = list(record({ id: required(text), label: required(text) }));
const decode_take = record({ wav: required(text), seconds: required(number), peaks: required(list(whole)) });
const decode_level = record({ handle: required(whole), level: required(number) });
const decode_lost = record({ handle: required(whole) });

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

/** Standard base64 to bytes, a slice at a time. */
export function bytes_of_base64(encoded: string): Uint8Array {
  const padding = encoded.endsWith('==') ? 2 : encoded.endsWith('=') ? 1 : 0;
  const out = new Uint8Array((encoded.length / 4) * 3 - padding);
  const slice = 65536;
  let at = 0;
  for (let start = 0; start < encoded.length; start += slice) {
    const binary = atob(encoded.slice(start, start + slice));
    for (let i = 0; i < binary.length; i += 1)
      out[at + i] = binary.charCodeAt(i);
    at += binary.length;
  }
  return out;
}

export function native_capture_port(host: CaptureHost): NativeCapture {
  const watchers = new Map<number, { level(value: number): void; lost(): void }>();
  let listening = false;
  const call = (command: string, args: Record<string, string | number>) => host.invoke(`capture:${command}`, JSON.stringify(args));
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
      const answer = await call('stop', { handle });
      if (answer === null || answer === undefined)
        return null;
      const take = read(decode_take, answer);
      return { wav: bytes_of_base64(take.wav), seconds: take.seconds, peaks: Uint8Array.from(take.peaks) };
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
      host.listen('capture-level', (event) => {
        const got = decode(decode_level, event.payload);
        if (got.ok)
          watchers.get(got.value.handle)?.level(got.value.level);
      });
      host.listen('capture-lost', (event) => {
        const got = decode(decode_lost, event.payload);
        if (got.ok)
          watchers.get(got.value.handle)?.lost();
      });
    },
  };
}
