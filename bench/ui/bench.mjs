// The front end's figures, beside their references:
//  - stored asset bytes: every file of the built page compressed with Brotli
//    (as the executable stores them), against half of the ~872 KB that the
//    reference front end's module, script layer and stylesheet take stored;
//  - 500 project rows drawn by a Solid component in a keyed list, against the
//    same markup set with innerHTML (target: at most 2x);
//  - 20 "fs-changed" events a second for 5 s into an open project: long
//    tasks (target: none over 50 ms) and the time from an event to the frame
//    after its reloads.
// The timings run in Debian's Chromium, or with E2E_ENGINE=webkit in
// WebKitGTK's MiniBrowser (the window's engine; it needs a display):
//   node bench/ui/bench.mjs BUILD_DIR
//   E2E_ENGINE=webkit xvfb-run -a node bench/ui/bench.mjs BUILD_DIR
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, relative, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { brotliCompressSync, constants } from 'node:zlib';

const here = fileURLToPath(new URL('.', import.meta.url));
const ui = join(here, '../../ui');
const build_dir = resolve(process.argv[2] ?? join(here, '../../build'));
const dist = join(build_dir, 'ui/dist');
const from_ui = createRequire(join(ui, 'package.json'));
const load = (name) => import(pathToFileURL(from_ui.resolve(name)).href);

function files(folder) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}

// Stored bytes.
let stored_code = 0;
let stored_all = 0;
let raw_all = 0;
console.log('stored assets (Brotli, quality 11):');
for (const path of files(dist).sort()) {
  const raw = readFileSync(path);
  const stored = brotliCompressSync(raw, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  raw_all += raw.length;
  stored_all += stored;
  if (/\.(js|css|wasm)$/.test(path))
    stored_code += stored;
  console.log(`  ${relative(dist, path).padEnd(44)} ${String(raw.length).padStart(9)} -> ${String(stored).padStart(8)}`);
}
const REFERENCE = 872_000;
console.log(`  JS + CSS + WebAssembly stored: ${stored_code} bytes; target at most ${REFERENCE / 2} (half of the reference's ~${REFERENCE})`);
console.log(`  every asset: ${raw_all} bytes unpacked, ${stored_all} stored`);

// The rows page, built with the front end's own tool chain and stylesheet.
const { build } = await load('vite');
const { default: solid } = await load('vite-plugin-solid');
const page_dir = join(build_dir, 'bench/ui-rows');
// Packages are found as the front end finds them, from ui/.
const from_ui_tree = {
  name: 'resolve-from-ui',
  resolveId(source, importer, options) {
    if (!importer?.startsWith(here) || !/^[@a-z]/.test(source))
      return null;
    return this.resolve(source, join(ui, 'src/main.tsx'), { ...options, skipSelf: true });
  },
};
await build({
  root: here, base: '/rows/', logLevel: 'warn', plugins: [from_ui_tree, solid()],
  resolve: { alias: { '/theme.css': join(ui, 'src/styles/theme.css') } },
  build: { outDir: page_dir, emptyOutDir: true },
});

const { serve } = await import(pathToFileURL(join(ui, 'e2e/serve.mjs')).href);
const { ENGINE, start_browser } = await import(pathToFileURL(join(ui, 'e2e/browser.mjs')).href);
const server = await serve(dist, { extra: Object.fromEntries(files(page_dir).map((path) => ['/rows/' + relative(page_dir, path), path])) });
const browser = await start_browser();
const driver = browser.driver;
try {
  await driver.get(`${server.url}/rows/index.html`);
  const rows = await driver.executeScript('return window.bench_rows(500, 31)');
  console.log(`500 project rows (${ENGINE}, median of 31):`);
  console.log(`  components ${rows.components.toFixed(2)} ms, innerHTML ${rows.inner_html.toFixed(2)} ms: `
    + `${(rows.components / rows.inner_html).toFixed(2)}x; target at most 2x; same markup: ${rows.same_markup}`);

  const listing = Array.from({ length: 300 }, (_, i) => ({ name: `clip-${i}.mp4`, path: `clip-${i}.mp4`, kind: 'file', media: 'video', hidden: false }));
  const scenario = {
    replies: { mcp_status: { listening: true }, project_list: [], agent_setups: [], settings: null, settings_change: { settings: {}, revision: 1 },
      project_current: { name: 'Trip', root: '/home/me/Trip' } },
    requests: { pages: { setUp: true, pages: [] }, list: listing },
  };
  await driver.get(`${server.url}/blank.html`);
  await driver.executeScript((text) => sessionStorage.setItem('mock-scenario', text), JSON.stringify(scenario));
  await driver.get(`${server.url}/index.html`);
  await driver.sleep(500);
  const events = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const long = [];
    // Long tasks where the engine reports them; everywhere, how late a 10 ms
    // timer fires, which is how long the page's one thread was held.
    if (PerformanceObserver.supportedEntryTypes.includes('longtask'))
      new PerformanceObserver((list) => { for (const e of list.getEntries()) long.push(e.duration); }).observe({ type: 'longtask' });
    let late = 0;
    let expected = performance.now() + 10;
    const probe = setInterval(() => {
      const now = performance.now();
      late = Math.max(late, now - expected);
      expected = now + 10;
    }, 10);
    const latencies = [];
    let sent = 0;
    const timer = setInterval(() => {
      const start = performance.now();
      window.__mock.emit('fs-changed', { paths: ['clip-' + sent + '.mp4'] });
      // The reloads answer in microtasks; the frame after them shows the result.
      requestAnimationFrame(() => requestAnimationFrame(() => latencies.push(performance.now() - start)));
      sent += 1;
      if (sent === 100) {
        clearInterval(timer);
        setTimeout(() => { clearInterval(probe); done({ long, latencies, late }); }, 300);
      }
    }, 50);`);
  const sorted = [...events.latencies].sort((a, b) => a - b);
  const max_long = events.long.length ? Math.max(...events.long) : 0;
  console.log(`20 "fs-changed" events a second for 5 s, 300 entries listed (${ENGINE}):`);
  console.log(`  long tasks reported: ${events.long.length}, longest ${max_long.toFixed(1)} ms; `
    + `a 10 ms timer fired at most ${events.late.toFixed(1)} ms late; target no task over 50 ms`);
  console.log(`  event to the frame after it: median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, `
    + `p95 ${sorted[Math.floor(sorted.length * 0.95)].toFixed(1)} ms`);
} finally {
  await browser.stop();
  await server.close();
}
