import { expect, test } from 'vitest';
import { base64_slices, base64_text } from './base64';

const plain_base64 = (bytes: Uint8Array) => btoa(Array.from(bytes, (byte) => String.fromCharCode(byte)).join(''));

test.each([[0, 3], [1, 3], [2, 3], [3, 3], [100, 6], [49153, 4095], [200000, 49152], [200000, 3 * 1024 * 1024]])(
  '%i bytes in slices of %i as the standard encoding, padded only at the end', (length, size) => {
    const bytes = Uint8Array.from({ length }, (_, i) => (i * 7 + 3) & 0xff);
    const slices = [...base64_slices(bytes, size)];
    expect(slices.join('')).toBe(plain_base64(bytes));
    expect(slices.length).toBe(Math.ceil(length / size));
    expect(slices.slice(0, -1).every((text) => text.length === size / 3 * 4 && !text.includes('='))).toBe(true);
  });

test('each slice is made only when it is asked for', () => {
  const bytes = new Uint8Array(9);
  const slices = base64_slices(bytes, 3);
  expect(slices.next().value).toBe('AAAA');
  bytes.fill(0xff);
  expect([...slices]).toEqual(['////', '////']);
});

test('a single byte or two carry their padding', () => {
  expect([base64_text(Uint8Array.of(0xfb)), base64_text(Uint8Array.of(0xfb, 0xff))]).toEqual(['+w==', '+/8=']);
});
