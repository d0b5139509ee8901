// The capture script: opens and closes microphones, lists them, records
// takes and encodes them, and paints the level meter and the live waveform
// straight into the page on animation frames, outside the reactive state.
//
// Two sources stand behind the same exports. In the browser's own road the
// page asks for the microphone and an audio worklet ("take-worklet.js")
// copies the samples; where the window captures natively (the host says so)
// the window records and encodes, and sends the levels as events. Either
// way a take comes back as the same WAV bytes, seconds and peaks.

import { Base64Bytes, type PlainText } from '../host/json_text';
import { native_capture } from '../host/mod';
import { BARS, type EncodedTake, encode_take_in_slices, next_task } from './wav';

export { BARS };

export interface Mic {
  handle: number;
  label: string;
  deviceId: string;
  sampleRate: number;
}

export interface Device {
  id: string;
  label: string;
}

/**
 * A stopped take. Its WAV is sent as standard base64: the page's own takes
 * keep the file's bytes, which go to the window as they are for it to write
 * their base64; the window's native takes keep the base64 text it answered.
 */
export type TakeAudio = Omit<EncodedTake, 'wav'> & { wav: Base64Bytes | PlainText };

interface Take {
  blocks: Float32Array[];
  frames: number;
  done: ((value?: unknown) => void) | null;
  live: number[];
}

interface OpenMic {
  handle: number;
  /** The browser's road; absent for a native microphone. */
  web?: { stream: MediaStream; context: AudioContext; source: MediaStreamAudioSourceNode; node: AudioWorkletNode };
  rate: number;
  take: Take | null;
  level: number;
  lost: boolean;
  stopping: Promise<TakeAudio | null> | null;
}

const mics = new Map<number, OpenMic>();
let lastHandle = 0;
let painting: 0 | { mic: OpenMic; frame: number } = 0;
const STOP_WAIT_MS = 1500;

const CONSTRAINTS = { channelCount: 1, echoCancellation: false, noiseSuppression: false, autoGainControl: false };

function stop_tracks(stream: MediaStream): void {
  for (const track of stream.getTracks())
    track.stop();
}

function on_message(mic: OpenMic, data: unknown): void {
  if (data === null || typeof data !== 'object')
    return;
  const message = data as { level?: unknown; samples?: unknown; stopped?: unknown };
  if (typeof message.level === 'number' && message.level > mic.level)
    mic.level = message.level;
  if (message.samples instanceof Float32Array && mic.take) {
    mic.take.blocks.push(message.samples);
    mic.take.frames += message.samples.length;
  }
  if (message.stopped === true && mic.take?.done)
    mic.take.done();
}

async function open_web(deviceId: string): Promise<Mic> {
  const audio: MediaTrackConstraints = { ...CONSTRAINTS };
  if (deviceId !== '')
    audio.deviceId = { exact: deviceId };
  const stream = await navigator.mediaDevices.getUserMedia({ audio });
  let context: AudioContext | undefined;
  try {
    context = new AudioContext({ latencyHint: 'interactive' });
    // Served at the page's root, wherever the page itself lies.
    await context.audioWorklet.addModule('/take-worklet.js');
    const source = context.createMediaStreamSource(stream);
    const node = new AudioWorkletNode(context, 'take-capture',
      { numberOfInputs: 1, numberOfOutputs: 1, channelCount: 1, channelCountMode: 'explicit' });
    lastHandle += 1;
    const mic: OpenMic = { handle: lastHandle, web: { stream, context, source, node }, rate: context.sampleRate, take: null,
      level: 0, lost: false, stopping: null };
    node.port.onmessage = (event) => on_message(mic, event.data);
    source.connect(node).connect(context.destination);
    if (context.state === 'suspended')
      await context.resume();
    const track = stream.getAudioTracks()[0];
    track?.addEventListener('ended', () => { mic.lost = true; });
    mics.set(mic.handle, mic);
    return { handle: mic.handle, label: track?.label || 'Microphone', deviceId: track?.getSettings().deviceId ?? '',
      sampleRate: context.sampleRate };
  } catch (error) {
    stop_tracks(stream);
    if (context)
      void context.close().catch(() => undefined);
    throw error;
  }
}

async function open_native(deviceId: string): Promise<Mic> {
  const port = native_capture();
  const opened = await port!.open(deviceId);
  lastHandle += 1;
  const mic: OpenMic = { handle: lastHandle, rate: opened.sampleRate, take: null, level: 0, lost: false, stopping: null };
  mics.set(mic.handle, mic);
  port!.watch(opened.handle, {
    level: (level) => on_message(mic, { level }),
    lost: () => { mic.lost = true; },
  });
  native_handles.set(mic.handle, opened.handle);
  return { handle: mic.handle, label: opened.label || 'Microphone', deviceId: opened.deviceId, sampleRate: opened.sampleRate };
}

// The window's own handle of each native microphone.
const native_handles = new Map<number, number>();

export function openMic(deviceId: string): Promise<Mic> {
  return native_capture() ? open_native(deviceId) : open_web(deviceId);
}

function release(mic: OpenMic): void {
  mic.take = null;
  if (mic.web) {
    const { stream, context, source, node } = mic.web;
    node.port.onmessage = null;
    source.disconnect();
    node.disconnect();
    stop_tracks(stream);
    void context.close().catch(() => undefined);
    return;
  }
  const native = native_handles.get(mic.handle);
  native_handles.delete(mic.handle);
  if (native !== undefined)
    void native_capture()?.close(native);
}

export function closeMic(handle: number): void {
  const mic = mics.get(handle);
  if (!mic)
    return;
  mics.delete(handle);
  if (painting && painting.mic === mic)
    stopPainting();
  // A take being stopped keeps every sample: the release waits for it.
  if (mic.stopping)
    void mic.stopping.finally(() => release(mic));
  else
    release(mic);
}

export function micLost(handle: number): boolean {
  const mic = mics.get(handle);
  return !mic || mic.lost;
}

export async function microphones(): Promise<Device[]> {
  const native = native_capture();
  if (native)
    return await native.list();
  const devices = await navigator.mediaDevices.enumerateDevices();
  return devices
    .filter((device) => device.kind === 'audioinput' && device.deviceId !== '' && device.deviceId !== 'default'
      && device.deviceId !== 'communications')
    .map((device) => ({ id: device.deviceId, label: device.label || 'Microphone' }));
}

export function startTake(handle: number): void {
  const mic = mics.get(handle);
  if (!mic)
    throw new Error('The microphone is not on.');
  mic.take = { blocks: [], frames: 0, done: null, live: [] };
  if (mic.web)
    mic.web.node.port.postMessage('start');
  else
    void native_capture()?.start(native_handles.get(handle)!);
}

async function encode_web(take: Take, rate: number): Promise<TakeAudio> {
  const encoded = await encode_take_in_slices(take.blocks, take.frames, rate, next_task);
  return { ...encoded, wav: new Base64Bytes(encoded.wav) };
}

function stop_web(mic: OpenMic, take: Take): Promise<TakeAudio | null> {
  return new Promise<TakeAudio | null>((resolve) => {
    let finished = false;
    const finish = () => {
      if (finished)
        return;
      finished = true;
      clearTimeout(timer);
      if (mic.take === take)
        mic.take = null;
      resolve(take.frames > 0 ? encode_web(take, mic.rate) : null);
    };
    take.done = finish;
    mic.web!.node.port.postMessage('stop');
    // A worklet that stopped answering must not hold the take.
    const timer = setTimeout(finish, STOP_WAIT_MS);
  });
}

async function stop_native(mic: OpenMic, take: Take): Promise<TakeAudio | null> {
  try {
    return await native_capture()!.stop(native_handles.get(mic.handle)!);
  } catch {
    return null;
  } finally {
    if (mic.take === take)
      mic.take = null;
  }
}

export function stopTake(handle: number): Promise<TakeAudio | null> {
  const mic = mics.get(handle);
  const take = mic?.take;
  if (!mic || !take)
    return Promise.resolve(null);
  const stopping = mic.web ? stop_web(mic, take) : stop_native(mic, take);
  mic.stopping = stopping;
  void stopping.finally(() => {
    take.done = () => undefined;
    if (mic.stopping === stopping)
      mic.stopping = null;
  });
  return stopping;
}

// The meter falls back slowly, like a VU meter; the live waveform keeps one
// value every 50 ms.
const DECAY = 0.88;
const HOT = 0.89;
const LIVE_STEP_MS = 50;

export function paint(meter: HTMLElement, handle: number): void {
  stopPainting();
  const mic = mics.get(handle);
  if (!mic)
    return;
  let shown = 0;
  let next_sample = 0;
  const frame = (time: number) => {
    shown = Math.max(mic.level, shown * DECAY);
    mic.level = 0;
    meter.style.setProperty('--level', Math.min(1, Math.sqrt(shown)).toFixed(3));
    meter.classList.toggle('hot', shown > HOT);
    const canvas = mic.take ? document.querySelector<HTMLCanvasElement>('canvas[data-live-wave]') : null;
    if (mic.take && canvas) {
      if (time >= next_sample) {
        mic.take.live.push(shown);
        next_sample = time + LIVE_STEP_MS;
      }
      draw_live(canvas, mic.take.live);
    }
    if (painting)
      painting.frame = requestAnimationFrame(frame);
  };
  painting = { mic, frame: requestAnimationFrame(frame) };
}

export function stopPainting(): void {
  if (painting)
    cancelAnimationFrame(painting.frame);
  painting = 0;
}

function draw_live(canvas: HTMLCanvasElement, live: number[]): void {
  const scale = window.devicePixelRatio || 1;
  const width = Math.round(canvas.clientWidth * scale);
  const height = Math.round(canvas.clientHeight * scale);
  if (canvas.width !== width)
    canvas.width = width;
  if (canvas.height !== height)
    canvas.height = height;
  if (width === 0 || height === 0)
    return;
  // A canvas kept in memory: drawn on the GPU, as WebKit otherwise does, a
  // strip of bars repainted every frame costs two cores with software GL.
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context)
    return;
  context.clearRect(0, 0, width, height);
  context.fillStyle = getComputedStyle(canvas).color;
  const bar = 3 * scale;
  const gap = 2 * scale;
  const fit = Math.floor(width / (bar + gap));
  const shown = live.slice(-fit);
  shown.forEach((value, index) => {
    const tall = Math.max(scale, Math.sqrt(value) * height);
    const x = width - (shown.length - index) * (bar + gap) + gap;
    context.fillRect(x, (height - tall) / 2, bar, tall);
  });
}
