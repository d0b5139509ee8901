// The page's keys in local storage: flags are "1" or "0" (only "1" reads as
// true), numbers their decimal text. Storage that cannot be reached reads
// as missing and takes no writes, without a message.

import { type Cell, cell } from './cell';

export const STORAGE_PREFIX = 'tarnwick-ossel:';

export function read_stored(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function write_stored(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // A full or refused storage keeps the old value.
  }
}

export function read_flag(key: string): boolean {
  return read_stored(key) === '1';
}

export function write_flag(key: string, value: boolean): void {
  write_stored(key, value ? '1' : '0');
}

/** A flag of the application state that the next start reads back. */
export function persisted_flag(name: string): Cell<boolean> {
  const key = STORAGE_PREFIX + name;
  return cell(read_flag(key), { on_set: (value) => write_flag(key, value) });
}
