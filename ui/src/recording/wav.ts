// A finished take as a file: 24-bit mono PCM WAV at the rate the audio ran
// at, with the take's waveform as 48 bars of 0 to 100. Plain code with no
// page dependencies: the capture script runs it, and so do the tests.

export const BARS = 48;
const HEADER = 44;

export interface EncodedTake {
  wav: Uint8Array;
  seconds: number;
  peaks: Uint8Array;
}

function ascii(view: DataView, at: number, text: string): void {
  for (let i = 0; i < text.length; i += 1)
    view.setUint8(at + i, text.charCodeAt(i));
}

/** The 44-byte header of a 24-bit mono file of `frames` samples. */
export function wav_header(view: DataView, frames: number, rate: number): void {
  const data = frames * 3;
  ascii(view, 0, 'RIFF');
  view.setUint32(4, 36 + data, true);
  ascii(view, 8, 'WAVE');
  ascii(view, 12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, rate, true);
  view.setUint32(28, rate * 3, true);
  view.setUint16(32, 3, true);
  view.setUint16(34, 24, true);
  ascii(view, 36, 'data');
  view.setUint32(40, data, true);
}

/**
 * Encodes the blocks in order; samples are clamped to -1..1, scaled by
 * 0x800000 below zero and 0x7FFFFF otherwise, rounded, and written least
 * significant byte first. Sample i belongs to bar floor(i / frames × 48).
 */
export function encode_take(blocks: readonly Float32Array[], frames: number, rate: number): EncodedTake {
  const wav = new Uint8Array(HEADER + frames * 3);
  wav_header(new DataView(wav.buffer), frames, rate);
  const bars = new Float64Array(BARS);
  let at = HEADER;
  let index = 0;
  for (const block of blocks) {
    for (let j = 0; j < block.length && index < frames; j += 1, index += 1) {
      const given = block[j]!;
      // Not-a-number (a broken source) is silence.
      const sample = given > 1 ? 1 : given < -1 ? -1 : given === given ? given : 0;
      const value = Math.round(sample < 0 ? sample * 0x800000 : sample * 0x7fffff);
      wav[at] = value & 0xff;
      wav[at + 1] = (value >> 8) & 0xff;
      wav[at + 2] = (value >> 16) & 0xff;
      at += 3;
      const bar = Math.min(BARS - 1, Math.floor((index / frames) * BARS));
      const loud = Math.abs(sample);
      if (loud > bars[bar]!)
        bars[bar] = loud;
    }
  }
  const peaks = new Uint8Array(BARS);
  for (let i = 0; i < BARS; i += 1)
    peaks[i] = Math.round(Math.min(1, bars[i]!) * 100);
  return { wav, seconds: frames / rate, peaks };
}

// 3 × 16,384 bytes: a multiple of 3, so every chunk but the last ends on a
// whole group and the chunks' texts join without padding in between.
const CHUNK = 49152;

/**
 * Standard base64 with "=" padding, built a chunk at a time so no task
 * holds a string of millions of pieces and the page stays responsive
 * between chunks when `pause` is given.
 */
export async function base64_chunks(bytes: Uint8Array, pause?: () => Promise<void>): Promise<string> {
  const parts: string[] = [];
  for (let start = 0; start < bytes.length; start += CHUNK) {
    const chunk = bytes.subarray(start, Math.min(bytes.length, start + CHUNK));
    let binary = '';
    for (let i = 0; i < chunk.length; i += 8192)
      binary += String.fromCharCode(...chunk.subarray(i, Math.min(chunk.length, i + 8192)));
    parts.push(btoa(binary));
    if (pause && parts.length % 64 === 0)
      await pause();
  }
  return parts.join('');
}
