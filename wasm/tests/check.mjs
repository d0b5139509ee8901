// Loads the WebAssembly core in Node.js and checks a few exports against
// answers the native build gives.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

const modulePath = process.argv[2];
// The module is built for the web view alone; Node.js hands it the
// compiled module's bytes instead of letting it fetch them.
const { default: createTarnwickCore } = await import(pathToFileURL(modulePath).href);
const core = await createTarnwickCore({ wasmBinary: readFileSync(modulePath.replace(/\.mjs$/, '.wasm')) });

const cases = [
  ['pretty object', '{"b":[1,2.5,"x"],"a":{}}', { ok: '{\n  "b": [\n    1,\n    2.5,\n    "x"\n  ],\n  "a": {}\n}' }],
  ['float stays float', '1.0', { ok: '1.0' }],
  ['empty text', '', { error: 'EOF while parsing a value at line 1 column 0' }],
  ['trailing comma', '[1,]', { error: 'trailing comma at line 1 column 4' }],
];
const pathCases = [
  ['backslashes and dots', 'normalizePath', 'media\\./Video//clip.mp4', { ok: 'media/Video/clip.mp4' }],
  ['parent part', 'normalizePath', 'a/../b', { error: '"a/../b" leaves the project folder' }],
  ['absolute', 'normalizePath', '/etc', { error: '"/etc" is an absolute path; use a path relative to the project folder' }],
  ['drive-like name', 'checkName', 'c:clip.mp4', { error: '"c:clip.mp4" leaves the project folder' }],
  ['plain name', 'checkName', 'clip.mp4', { ok: true }],
];
const all = [
  ...cases.map(([name, input, expected]) => [name, 'jsonPretty', input, expected]),
  ...pathCases,
];
let failed = 0;
for (const [name, fn, input, expected] of all) {
  try {
    assert.deepEqual(JSON.parse(core[fn](input)), expected, name);
  } catch (error) {
    failed += 1;
    console.error(`${name}: ${error.message}`);
  }
}
console.log(`${all.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
