// The page side of the take bench, injected into the real window: a take
// of the given length is made up as the worklet would have delivered it,
// then timed from the stop to the shell's answer through the same code the
// recording view runs (encoding in slices into the file's one buffer, the
// request through the host bridge, which posts the WAV's bytes a slice at a
// time for the window to write as base64).
import { Base64Bytes } from '../../ui/src/host/json_text';
import { connect_host, project_call } from '../../ui/src/host/mod';
import { openMic, paint, startTake, stopPainting, stopTake } from '../../ui/src/recording/capture';
import { encode_take_in_slices, next_task } from '../../ui/src/recording/wav';

interface Figures {
  seconds: number;
  wav_bytes: number;
  stop_to_saved_ms: number;
  encoded_ms: number;
  longest_task_ms: number;
  answer: string;
}

const rate = 48000;
let blocks: Float32Array[] = [];
let frames = 0;

/** The take's samples, as the worklet would have handed them over while recording. */
function prepare(minutes: number): void {
  frames = minutes * 60 * rate;
  blocks = [];
  for (let at = 0; at < frames; at += 4096) {
    const block = new Float32Array(Math.min(4096, frames - at));
    for (let i = 0; i < block.length; i += 1)
      block[i] = 0.5 * Math.sin((2 * Math.PI * 220 * (at + i)) / rate);
    blocks.push(block);
  }
}

async function run(request = true): Promise<Figures> {
  connect_host();
  // The longest stretch the page's event loop was held: a timer that
  // should fire every 5 ms, late by as much as the task that held it.
  let longest = 0;
  let last = performance.now();
  const beat = setInterval(() => {
    const now = performance.now();
    longest = Math.max(longest, now - last - 5);
    last = now;
  }, 5);
  await next_task();
  last = performance.now();
  const started = performance.now();
  // As the capture script encodes a stopped take.
  const take = await encode_take_in_slices(blocks, frames, rate, next_task);
  blocks = [];
  const encoded_ms = performance.now() - started;
  const audio = new Base64Bytes(take.wav);
  const answer = !request ? { ok: false as const, error: 'not sent' } : await project_call({
    request: 'addTake', path: 'Narration', lineId: 'line-1', audio, duration: take.seconds,
    recordedAt: new Date().toISOString(), text: 'Bench', peaks: [...take.peaks],
  });
  const stop_to_saved_ms = performance.now() - started;
  clearInterval(beat);
  return { seconds: take.seconds, wav_bytes: 44 + frames * 3, stop_to_saved_ms, encoded_ms, longest_task_ms: Math.max(0, longest),
    answer: answer.ok ? 'saved' : answer.error };
}

/** Opens the default microphone and records with the meter and the live waveform painted, as the view does. */
async function record(): Promise<{ handle: number; label: string; rate: number }> {
  connect_host();
  const mic = await openMic('');
  const meter = document.createElement('span');
  meter.className = 'meter';
  meter.append(document.createElement('i'));
  const canvas = document.createElement('canvas');
  canvas.setAttribute('data-live-wave', '');
  canvas.style.cssText = 'display: block; width: 600px; height: 36px; color: red';
  document.body.append(meter, canvas);
  paint(meter, mic.handle);
  startTake(mic.handle);
  return { handle: mic.handle, label: mic.label, rate: mic.sampleRate };
}

async function stop(handle: number): Promise<number> {
  const take = await stopTake(handle);
  stopPainting();
  return take ? take.seconds : 0;
}

(window as unknown as { take_bench: unknown }).take_bench = { prepare, run, record, stop };
