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
 * Encodes samples in order as they are fed, straight into the file's one
 * buffer of its final size; samples are clamped to -1..1, scaled by
 * 0x800000 below zero and 0x7FFFFF otherwise, rounded, and written least
 * significant byte first. Sample i belongs to bar floor(i / frames × 48).
 */
class TakeEncoder {
  readonly wav: Uint8Array;
  private readonly bars = new Float64Array(BARS);
  private at = HEADER;
  private index = 0;

  constructor(private readonly frames: number, private readonly rate: number) {
    this.wav = new Uint8Array(HEADER + frames * 3);
    wav_header(new DataView(this.wav.buffer), frames, rate);
  }

  feed(block: Float32Array): void {
    const { wav, bars, frames } = this;
    let { at, index } = this;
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
    this.at = at;
    this.index = index;
  }

  finish(): EncodedTake {
    const peaks = new Uint8Array(BARS);
    for (let i = 0; i < BARS; i += 1)
      peaks[i] = Math.round(Math.min(1, this.bars[i]!) * 100);
    return { wav: this.wav, seconds: this.frames / this.rate, peaks };
  }
}

export function encode_take(blocks: readonly Float32Array[], frames: number, rate: number): EncodedTake {
  const encoder = new TakeEncoder(frames, rate);
  for (const block of blocks)
    encoder.feed(block);
  return encoder.finish();
}

// About a million samples, some 20 ms of work, between pauses.
const BLOCKS_PER_TASK = 256;

/**
 * The take as `encode_take` writes it, but a slice at a time with `pause`
 * between, so that a long take never holds the page; each block is let go
 * once it is written, so the samples and the file are not held twice.
 */
export async function encode_take_in_slices(blocks: Float32Array[], frames: number, rate: number,
  pause: () => Promise<void>): Promise<EncodedTake> {
  const encoder = new TakeEncoder(frames, rate);
  for (let i = 0; i < blocks.length; i += 1) {
    encoder.feed(blocks[i]!);
    blocks[i] = EMPTY;
    if (i % BLOCKS_PER_TASK === BLOCKS_PER_TASK - 1)
      await pause();
  }
  return encoder.finish();
}

const EMPTY = new Float32Array(0);

/** Lets the page paint and take input before the next slice. */
export function next_task(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
