import { describe, expect, test } from 'vitest';
import { mic_error_text } from './mic';
import { encode_take, encode_take_in_slices } from './wav';

const hex = (bytes: Uint8Array) => Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');

describe('the WAV writer', () => {
  test('a header of 44 bytes for 24-bit mono at the rate, little-endian', () => {
    const { wav } = encode_take([new Float32Array([0, 0])], 2, 48000);
    expect(hex(wav.subarray(0, 44))).toBe([
      '52494646', '2a000000', '57415645', '666d7420', '10000000', '0100', '0100', '80bb0000', '80320200', '0300', '1800',
      '64617461', '06000000',
    ].join(''));
    expect(wav.length).toBe(50);
  });

  test.each([
    ['silence', 0, '000000'],
    ['exactly -1', -1, '000080'],
    ['exactly 1', 1, 'ffff7f'],
    ['above 1 is clamped', 1.5, 'ffff7f'],
    ['below -1 is clamped', -7, '000080'],
    ['one half rounds up', 0.5, '000040'],
    ['minus one half', -0.5, '0000c0'],
    ['the smallest step', 1 / 8388607, '010000'],
    ['rounded to the nearest', 0.6 / 8388607, '010000'],
    ['rounded down below a half', 0.4 / 8388607, '000000'],
    ['a negative step', -1 / 8388608, 'ffffff'],
    ['not a number is silence', NaN, '000000'],
  ])('%s', (_name, sample, bytes) => {
    const { wav } = encode_take([new Float32Array([sample])], 1, 44100);
    expect(hex(wav.subarray(44))).toBe(bytes);
  });

  test.each([[1, 44100], [48, 48000], [4097, 44100]])('%i frames: RIFF size 36 + data, data size frames × 3', (frames, rate) => {
    const { wav, seconds } = encode_take([new Float32Array(frames)], frames, rate);
    const view = new DataView(wav.buffer);
    expect(view.getUint32(4, true)).toBe(36 + frames * 3);
    expect(view.getUint32(40, true)).toBe(frames * 3);
    expect(wav.length).toBe(44 + frames * 3);
    expect(seconds).toBe(frames / rate);
  });

  test('in slices: the same bytes and peaks, and each block let go', async () => {
    const blocks = Array.from({ length: 600 }, (_, b) => Float32Array.from({ length: 4096 - (b % 3) }, (_, i) => Math.sin(b * 4096 + i)));
    const frames = blocks.reduce((sum, block) => sum + block.length, 0);
    const whole = encode_take(blocks, frames, 48000);
    let pauses = 0;
    const sliced = await encode_take_in_slices(blocks, frames, 48000, async () => { pauses += 1; });
    expect(sliced.wav.length === whole.wav.length && sliced.wav.every((byte, i) => byte === whole.wav[i])).toBe(true);
    expect(sliced.wav.buffer.byteLength).toBe(44 + frames * 3);
    expect([...sliced.peaks]).toEqual([...whole.peaks]);
    expect(sliced.seconds).toBe(whole.seconds);
    expect(pauses).toBe(2);
    expect(blocks.every((block) => block.length === 0)).toBe(true);
  });

  test('samples run on over the blocks in order', () => {
    const { wav } = encode_take([new Float32Array([1]), new Float32Array([-1, 0])], 3, 8000);
    expect(hex(wav.subarray(44))).toBe('ffff7f000080000000');
  });
});

describe('the 48 peaks', () => {
  const peaks = (samples: number[]) => [...encode_take([new Float32Array(samples)], samples.length, 48000).peaks];
  test.each([
    ['one sample: the first bar alone', [0.5], [50, ...Array(47).fill(0)]],
    ['96 samples, two to a bar, the louder of each', Array.from({ length: 96 }, (_, i) => (i % 2 ? -i / 100 : 0)),
      Array.from({ length: 48 }, (_, bar) => Math.round((2 * bar + 1) / 100 * 100))],
    ['clamped to 100', [3, -3], [100, ...Array(23).fill(0), 100, ...Array(23).fill(0)]],
    ['fewer than 48 samples leave bars at 0', [0.1, 0.2, 0.3],
      [10, ...Array(15).fill(0), 20, ...Array(15).fill(0), 30, ...Array(15).fill(0)]],
  ])('%s', (_name, samples, expected) => {
    expect(peaks(samples)).toEqual(expected);
  });

  test('48 values for any length', () => {
    expect(encode_take([new Float32Array(100003)], 100003, 48000).peaks.length).toBe(48);
  });
});

describe('mic_error_text', () => {
  const named = (name: string, message = 'x') => Object.assign(new Error(message), { name });
  const allowed = "Tarnwick Ossel isn't allowed to use the microphone. Allow it in your computer's privacy settings (Microphone), then try again.";
  const found = 'No microphone was found. Plug one in, then try again.';
  const busy = 'The microphone is busy in another app. Close that app or choose another microphone, then try again.';
  test.each([
    ['NotAllowedError', named('NotAllowedError'), allowed],
    ['SecurityError', named('SecurityError'), allowed],
    ['NotFoundError', named('NotFoundError'), found],
    ['OverconstrainedError', named('OverconstrainedError'), found],
    ['NotReadableError', named('NotReadableError'), busy],
    ['AbortError', named('AbortError'), busy],
    ['another name with a message', named('TypeError', 'the worklet failed'), "The microphone couldn't be opened: the worklet failed"],
    ['the unknown handle', new Error('The microphone is not on.'), "The microphone couldn't be opened: The microphone is not on."],
    ['a text', 'device gone', "The microphone couldn't be opened: device gone"],
    ['nothing readable', undefined, "The microphone couldn't be opened: something went wrong"],
    ['an object without a message', { name: 'Odd' }, "The microphone couldn't be opened: something went wrong"],
  ])('%s', (_name, value, expected) => {
    expect(mic_error_text(value)).toBe(expected);
  });
});
