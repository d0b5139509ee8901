// A finished take as a file: 24-bit mono PCM WAV at the rate the audio ran
// at, with the take's waveform as 48 bars of 0 to 100, and the file as the
// standard base64 it is sent in. Plain code with no page dependencies: the
// capture script runs it, and so do the tests.

import { PlainText } from '../host/json_text';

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
 * Encodes samples in order as they are fed; samples are clamped to -1..1,
 * scaled by 0x800000 below zero and 0x7FFFFF otherwise, rounded, and
 * written least significant byte first. Sample i belongs to bar
 * floor(i / frames × 48). The bytes go out through `write` a piece at a
 * time (the header first), so the whole file need never be held; a piece
 * is only lent to `write`, which must use it before it returns.
 */
export class TakeEncoder {
  private readonly bars = new Float64Array(BARS);
  private readonly piece = new Uint8Array(PIECE);
  private filled = 0;
  private index = 0;

  constructor(private readonly frames: number, private readonly rate: number, private readonly write: (bytes: Uint8Array) => void) {
    wav_header(new DataView(this.piece.buffer), frames, rate);
    this.filled = HEADER;
  }

  feed(block: Float32Array): void {
    const { piece, bars, frames } = this;
    let { filled, index } = this;
    for (let j = 0; j < block.length && index < frames; j += 1, index += 1) {
      const given = block[j]!;
      // Not-a-number (a broken source) is silence.
      const sample = given > 1 ? 1 : given < -1 ? -1 : given === given ? given : 0;
      const value = Math.round(sample < 0 ? sample * 0x800000 : sample * 0x7fffff);
      if (filled + 3 > PIECE) {
        this.write(piece.subarray(0, filled));
        filled = 0;
      }
      piece[filled] = value & 0xff;
      piece[filled + 1] = (value >> 8) & 0xff;
      piece[filled + 2] = (value >> 16) & 0xff;
      filled += 3;
      const bar = Math.min(BARS - 1, Math.floor((index / frames) * BARS));
      const loud = Math.abs(sample);
      if (loud > bars[bar]!)
        bars[bar] = loud;
    }
    this.filled = filled;
    this.index = index;
  }

  /** Writes what is left and answers the length and the peaks. */
  finish(): { seconds: number; peaks: Uint8Array } {
    if (this.filled > 0)
      this.write(this.piece.subarray(0, this.filled));
    this.filled = 0;
    const peaks = new Uint8Array(BARS);
    for (let i = 0; i < BARS; i += 1)
      peaks[i] = Math.round(Math.min(1, this.bars[i]!) * 100);
    return { seconds: this.frames / this.rate, peaks };
  }
}

export function encode_take(blocks: readonly Float32Array[], frames: number, rate: number): EncodedTake {
  const wav = new Uint8Array(HEADER + frames * 3);
  let at = 0;
  const encoder = new TakeEncoder(frames, rate, (bytes) => {
    wav.set(bytes, at);
    at += bytes.length;
  });
  for (const block of blocks)
    encoder.feed(block);
  return { wav, ...encoder.finish() };
}

// About a million samples, some 20 ms of work, between pauses.
const BLOCKS_PER_TASK = 256;

/**
 * The take as `encode_take` writes it, but as standard base64 and a slice
 * at a time with `pause` between, so that a long take never holds the page
 * and neither the whole WAV nor the blocks already written stay in memory.
 */
export async function encode_take_base64(blocks: Float32Array[], frames: number, rate: number,
  pause: () => Promise<void>): Promise<{ wav: PlainText; seconds: number; peaks: Uint8Array }> {
  const text = new Base64Text();
  const encoder = new TakeEncoder(frames, rate, (bytes) => text.add(bytes));
  for (let i = 0; i < blocks.length; i += 1) {
    encoder.feed(blocks[i]!);
    blocks[i] = EMPTY;
    if (i % BLOCKS_PER_TASK === BLOCKS_PER_TASK - 1)
      await pause();
  }
  const { seconds, peaks } = encoder.finish();
  return { wav: text.finish(), seconds, peaks };
}

const EMPTY = new Float32Array(0);

/** Lets the page paint and take input before the next slice. */
export function next_task(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

// The bytes of a WAV piece: 3 × 16,384, a whole number of base64 groups.
const PIECE = 49152;

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const CODES = Uint8Array.from(ALPHABET, (letter) => letter.charCodeAt(0));
const latin1 = new TextDecoder('latin1');

// The engine's own encoder where it has one (Uint8Array.prototype.toBase64).
const native = (Uint8Array.prototype as unknown as { toBase64?: () => string }).toBase64;

function encode_groups(bytes: Uint8Array): string {
  if (native)
    return native.call(bytes);
  const out = new Uint8Array(Math.ceil(bytes.length / 3) * 4);
  let at = 0;
  let i = 0;
  for (; i + 2 < bytes.length; i += 3) {
    const group = (bytes[i]! << 16) | (bytes[i + 1]! << 8) | bytes[i + 2]!;
    out[at] = CODES[group >> 18]!;
    out[at + 1] = CODES[(group >> 12) & 63]!;
    out[at + 2] = CODES[(group >> 6) & 63]!;
    out[at + 3] = CODES[group & 63]!;
    at += 4;
  }
  const left = bytes.length - i;
  if (left > 0) {
    const group = (bytes[i]! << 16) | (left > 1 ? bytes[i + 1]! << 8 : 0);
    out[at] = CODES[group >> 18]!;
    out[at + 1] = CODES[(group >> 12) & 63]!;
    out[at + 2] = left > 1 ? CODES[(group >> 6) & 63]! : 61;
    out[at + 3] = 61;
  }
  return latin1.decode(out);
}

/**
 * Standard base64 with "=" padding of bytes that arrive in pieces; bytes
 * that do not fill a group wait for the next piece. The text is built a
 * piece at a time, never a character at a time.
 */
export class Base64Text {
  private parts: string[] = [];
  private carry = new Uint8Array(0);

  /** Encodes `bytes` at once; they may be reused when it returns. */
  add(bytes: Uint8Array): void {
    let from = 0;
    if (this.carry.length > 0) {
      // The group begun by the last piece, finished from this one.
      const take = Math.min(3 - this.carry.length, bytes.length);
      const group = new Uint8Array(this.carry.length + take);
      group.set(this.carry);
      group.set(bytes.subarray(0, take), this.carry.length);
      from = take;
      if (group.length < 3) {
        this.carry = group;
        return;
      }
      this.parts.push(encode_groups(group));
    }
    const whole = from + Math.floor((bytes.length - from) / 3) * 3;
    if (whole > from)
      this.parts.push(encode_groups(bytes.subarray(from, whole)));
    this.carry = bytes.slice(whole);
  }

  /** The whole text, in the pieces it was made in: never joined in the page. */
  finish(): PlainText {
    if (this.carry.length > 0)
      this.parts.push(encode_groups(this.carry));
    this.carry = new Uint8Array(0);
    return new PlainText(this.parts);
  }
}
