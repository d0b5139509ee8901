// Every test starts from an empty local storage. The shared core is loaded
// once per file from the module CMake built (TARNWICK_WASM_CORE_DIR).
// jsdom has no CSS.escape, which the selectors built from data use.
import 'css.escape';
import { readFileSync } from 'node:fs';
import { afterEach } from 'vitest';
import { cleanup } from '@solidjs/testing-library';
import { load_core } from '../lib/core';

const core_dir = process.env['TARNWICK_WASM_CORE_DIR'];
if (core_dir)
  await load_core(readFileSync(`${core_dir}/tarnwick_core.wasm`));

afterEach(() => {
  cleanup();
  window.localStorage.clear();
});
