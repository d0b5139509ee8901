// Standard base64 with "=" padding, made a slice at a time from bytes held
// whole: a take's WAV of a hundred megabytes is never held as text too.

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const CODES = Uint8Array.from(ALPHABET, (letter) => letter.charCodeAt(0));
const latin1 = new TextDecoder('latin1');

// The engine's own encoder where it has one (Uint8Array.prototype.toBase64).
const native = (Uint8Array.prototype as unknown as { toBase64?: () => string }).toBase64;

/** The base64 text of `bytes`. */
export function base64_text(bytes: Uint8Array): string {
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

// 3 MiB of bytes, 4 MiB of text: one part of a long call either way (the
// window's bridge sends text in parts of 4 MiB, bytes a slice a request).
export const SLICE_BYTES = 3 * 1024 * 1024;

/**
 * The base64 of `bytes` as successive texts that join to the whole; each is
 * made only when it is asked for. `slice` must be a multiple of 3, so that
 * only the last text carries padding.
 */
export function* base64_slices(bytes: Uint8Array, slice = SLICE_BYTES): Generator<string> {
  for (const part of byte_slices(bytes, slice))
    yield base64_text(part);
}

/** The slices `base64_slices` encodes, as views of the bytes. */
export function* byte_slices(bytes: Uint8Array, slice = SLICE_BYTES): Generator<Uint8Array> {
  for (let at = 0; at < bytes.length; at += slice)
    yield bytes.subarray(at, at + slice);
}
