// The window's inner size in CSS pixels, one value for the whole page. The
// root view keeps it current from the window's "resize" events.
import { createSignal } from 'solid-js';

export interface WindowSize {
  width: number;
  height: number;
}

function finite_or(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

export function read_window_size(): WindowSize {
  if (typeof window === 'undefined')
    return { width: 1000, height: 800 };
  return { width: finite_or(window.innerWidth, 1000), height: finite_or(window.innerHeight, 800) };
}

const [size, set_size] = createSignal<WindowSize>(read_window_size(), {
  equals: (a, b) => a.width === b.width && a.height === b.height,
});

export const window_size = size;

export function update_window_size(): void {
  set_size(read_window_size());
}

/** Installs the listener for the life of the page and reads the size once now. */
export function install_window_size(): void {
  window.addEventListener('resize', update_window_size);
  update_window_size();
}
