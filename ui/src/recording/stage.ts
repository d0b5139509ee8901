// The size of the words being read: an index into the read sizes, kept in
// local storage.

import { STORAGE_PREFIX } from '../state/storage';

export const READ_SIZES = [24, 28, 32, 38, 44, 52, 60] as const;
export const DEFAULT_TEXT_SIZE = 3;
export const TEXT_SIZE_KEY = `${STORAGE_PREFIX}recording-text-size`;

/** The stored index: "+" and digits only, below 7; anything else is the default. */
export function parse_text_size(stored: string | null): number {
  if (stored === null || !/^\+?[0-9]+$/.test(stored))
    return DEFAULT_TEXT_SIZE;
  const value = Number(stored.replace('+', ''));
  return value < READ_SIZES.length ? value : DEFAULT_TEXT_SIZE;
}
