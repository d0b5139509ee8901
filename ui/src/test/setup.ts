// Every test starts from an empty local storage. The shared core is loaded
// once per file from the module CMake built (TARNWICK_WASM_CORE_DIR).
// jsdom lays nothing out and has no resize or intersection observer; the
// page body's minimap and its media that load near the screen only need
// them to exist. jsdom has no CSS.escape either, which
// the selectors built from data use.
import 'css.escape';
import { readFileSync } from 'node:fs';
import { afterEach } from 'vitest';
import { cleanup } from '@solidjs/testing-library';
import { load_core } from '../lib/core';

const core_dir = process.env['TARNWICK_WASM_CORE_DIR'];
if (core_dir)
  await load_core(readFileSync(`${core_dir}/tarnwick_core.wasm`));

globalThis.ResizeObserver ??= class { observe() {} unobserve() {} disconnect() {} } as unknown as typeof ResizeObserver;
globalThis.IntersectionObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
  takeRecords() { return []; }
} as unknown as typeof IntersectionObserver;

afterEach(() => {
  cleanup();
  window.localStorage.clear();
});
