// The front end's figures, beside their references:
//  - stored asset bytes: every file of the built page compressed with Brotli
//    (as the executable stores them), against half of the ~872 KB that the
//    reference front end's module, script layer and stylesheet take stored;
//  - 500 project rows drawn by a Solid component in a keyed list, against the
//    same markup set with innerHTML (target: at most 2x);
//  - 20 "fs-changed" events a second for 5 s into an open project: long
//    tasks (target: none over 50 ms) and the time from an event to the frame
//    after its reloads;
//  - the files panel on a folder of 5,000 entries with 10 folders expanded,
//    20 "fs-changed" events a second for 5 s, every listing answered 25 ms
//    late and different from the last: list calls a second, main-thread
//    time, long tasks (target: none over 50 ms) and the most reloads of one
//    folder in flight at once (target: 1);
//  - search typing in a 20,000-file project on disk, answered by the
//    project model itself (the browser suites' stand-in shell): the time
//    from the last key to the results shown, against the search request
//    alone (target: at most 1.2 times it, plus the 150 ms debounce).
// The timings run in Debian's Chromium, or with E2E_ENGINE=webkit in
// WebKitGTK's MiniBrowser (the window's engine; it needs a display):
//   node bench/ui/bench.mjs BUILD_DIR
//   E2E_ENGINE=webkit scripts/with-display.sh node bench/ui/bench.mjs BUILD_DIR
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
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
const { stand_in_shell } = await import(pathToFileURL(join(ui, 'e2e/stand_in_shell.mjs')).href);
process.env.TARNWICK_PROJECT_HOST ??= join(build_dir, 'ui/tarnwick-e2e-project-host');
process.env.TARNWICK_PAGE_POLICY ??= join(build_dir, 'shell/webview/tarnwick-page-policy');
// The stand-in shell of the search figures; the page server asks it.
let shell;
const { ENGINE, start_browser } = await import(pathToFileURL(join(ui, 'e2e/browser.mjs')).href);
const server = await serve(dist, {
  extra: Object.fromEntries(files(page_dir).map((path) => ['/rows/' + relative(page_dir, path), path])),
  host: { call: (command, args) => shell.call(command, args) },
});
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

  await big_folder();
  await search_typing();
} finally {
  await browser.stop();
  await server.close();
}

async function open_scenario(scenario, storage = {}) {
  await driver.get(`${server.url}/blank.html`);
  await driver.executeScript((text, stored) => {
    localStorage.clear();
    for (const [key, value] of Object.entries(stored))
      localStorage.setItem(key, value);
    sessionStorage.setItem('mock-scenario', text);
  }, JSON.stringify(scenario), storage);
  await driver.get(`${server.url}/index.html`);
}

/**
 * Runs `during` while Chromium records a trace, and answers the lengths of
 * the page's main-thread tasks in it (ms); undefined in other engines.
 */
async function main_thread_tasks(during) {
  if (ENGINE !== 'chromium') {
    await during();
    return undefined;
  }
  const cdp = await driver.createCDPConnection('page');
  const events = [];
  let complete;
  const finished = new Promise((resolve) => { complete = resolve; });
  cdp._wsConnection.on('message', (text) => {
    const message = JSON.parse(text);
    if (message.method === 'Tracing.dataCollected')
      events.push(...message.params.value);
    if (message.method === 'Tracing.tracingComplete')
      complete();
  });
  await cdp.execute('Tracing.start', { categories: 'toplevel,__metadata', transferMode: 'ReportEvents' });
  await during();
  await cdp.execute('Tracing.end', {});
  await finished;
  const main = events.find((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
  return events.filter((e) => e.ph === 'X' && e.name === 'ThreadControllerImpl::RunTask' && main && e.pid === main.pid && e.tid === main.tid)
    .map((e) => e.dur / 1000);
}

function wait_page(check, timeout = 20000, ...args) {
  return driver.wait(async () => await driver.executeScript(check, ...args), timeout);
}

function median(values) {
  return [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
}

async function big_folder() {
  const entry = (path, kind, extra = {}) => ({ name: path.split('/').pop(), path, kind, media: kind === 'folder' ? 'other' : 'video', hidden: false, ...extra });
  const folders = Array.from({ length: 10 }, (_, i) => `folder-${i}`);
  const by_path = { '': [...folders.map((path) => entry(path, 'folder')),
    ...Array.from({ length: 4990 }, (_, i) => entry(`clip-${i}.mp4`, 'file', { size: 1000 + i }))] };
  for (const folder of folders)
    by_path[folder] = Array.from({ length: 50 }, (_, i) => entry(`${folder}/take-${i}.mp4`, 'file', { size: i }));
  await open_scenario({
    delay_ms: 25, vary_lists: true,
    replies: { mcp_status: { listening: true }, project_list: [], agent_setups: [], settings: null,
      settings_change: { settings: {}, revision: 1 }, project_current: { name: 'Big', root: '/home/me/Big' } },
    requests: { pages: { setUp: true, pages: [] }, list: { by_path } },
  }, { 'tarnwick-ossel:files-open': '1' });
  const first = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const start = performance.now();
    const wait = () => document.querySelectorAll('[data-testid=tree] > .row').length >= 5000
      ? requestAnimationFrame(() => done(performance.now() - start)) : setTimeout(wait, 5);
    wait();`);
  for (const folder of folders)
    await driver.executeScript((path) => document.querySelector(`.row[data-path="${path}"] .chevron`).click(), folder);
  await wait_page(() => document.querySelectorAll('[data-testid=tree] > .row').length === 5500);
  await driver.sleep(500);
  // Started in the page and polled from here: the stream outlasts a script's time limit.
  let figures;
  const tasks = await main_thread_tasks(async () => {
  await driver.executeScript(`
    window.__bench = { sent: 0 };
    const done = (figures) => { window.__bench.figures = figures; };
    const long = [];
    if (PerformanceObserver.supportedEntryTypes.includes('longtask'))
      new PerformanceObserver((list) => { for (const e of list.getEntries()) long.push(e.duration); }).observe({ type: 'longtask' });
    let late = 0;
    let held = 0;
    let expected = performance.now() + 10;
    const probe = setInterval(() => {
      const now = performance.now();
      late = Math.max(late, now - expected);
      held += Math.max(0, now - expected);
      expected = now + 10;
    }, 10);
    const calls_before = window.__mock.calls.length;
    window.__mock.most_in_flight = 0;
    let sent = 0;
    const started = performance.now();
    const timer = setInterval(() => {
      window.__mock.emit('fs-changed', { paths: ['clip-' + sent + '.mp4'] });
      sent += 1;
      window.__bench.sent = sent;
      if (sent === 100) {
        clearInterval(timer);
        const seconds = (performance.now() - started) / 1000;
        setTimeout(() => {
          clearInterval(probe);
          const calls = window.__mock.calls.slice(calls_before).map((call) => call.args.request?.request);
          done({ long, late, held, seconds, lists: calls.filter((kind) => kind === 'list').length,
            pages: calls.filter((kind) => kind === 'pages').length, most: window.__mock.most_in_flight,
            rows: document.querySelectorAll('[data-testid=tree] > .row').length });
        }, 1500);
      }
    }, 50);`);
  figures = await driver.wait(async () => await driver.executeScript('return window.__bench.figures'), 120000)
    .catch(async () => { throw new Error(`the stream stalled after ${await driver.executeScript('return window.__bench.sent')} events`); });
  });

  const longest = figures.long.length ? Math.max(...figures.long) : 0;
  console.log(`the files panel on 5,000 entries with 10 folders expanded (5,500 rows), 20 "fs-changed" a second for 5 s (${ENGINE}):`);
  console.log(`  first draw of the 5,000 rows: ${first.toFixed(0)} ms (once, when the project opens)`);
  console.log(`  list calls: ${figures.lists} in ${figures.seconds.toFixed(1)} s = ${(figures.lists / figures.seconds).toFixed(1)} a second `
    + `(11 folders); pages calls: ${figures.pages}; most reloads of one folder in flight at once: ${figures.most}; target 1`);
  if (tasks) {
    const busy = tasks.reduce((a, b) => a + b, 0);
    console.log(`  main-thread tasks (trace): ${tasks.filter((d) => d > 50).length} over 50 ms, longest ${Math.max(...tasks).toFixed(1)} ms; `
      + `main-thread time ${busy.toFixed(0)} ms over ${(figures.seconds + 1.5).toFixed(1)} s (${(busy / 10 / (figures.seconds + 1.5)).toFixed(1)}%); target no task over 50 ms`);
  }
  console.log(`  long tasks the page saw: ${figures.long.length}, longest ${longest.toFixed(1)} ms; a 10 ms timer fired at most `
    + `${figures.late.toFixed(1)} ms late (busy tasks back to back), ${figures.held.toFixed(0)} ms late in all`);
}

async function search_typing() {
  const base = mkdtempSync(join(tmpdir(), 'tarnwick-bench-search-'));
  try {
    const root = join(base, 'Twenty thousand');
    for (let folder = 0; folder < 200; folder += 1) {
      const dir = join(root, `scene-${folder}`);
      mkdirSync(dir, { recursive: true });
      for (let i = 0; i < 100; i += 1)
        writeFileSync(join(dir, `shot-${folder * 100 + i}.mp4`), '');
    }
    shell = stand_in_shell({ roots: [root] });
    await open_scenario({ disk: true }, { 'tarnwick-ossel:files-open': '1' });
    await wait_page(() => document.querySelectorAll('[data-testid=project]').length === 1);
    await driver.executeScript(() => document.querySelector('[data-testid=project]').click());
    await wait_page(() => !!document.querySelector('[data-testid=search]'));
    const queries = ['shot-1234', 'shot-777', 'shot-19999', 'scene', 'shot-5'];
    const alone = [];
    const typed = [];
    // Where the time went in the middle one of three tries: the debounce, the request as the page sent it, and
    // the draw (reading the answer, the rows, the frame that shows them).
    const parts = [];
    for (const query of queries) {
      const request = JSON.stringify({ request: { includeArchive: false, includeHidden: false, query, request: 'search' } });
      const times = await driver.executeAsyncScript(`
        const [text, done] = [arguments[0], arguments[arguments.length - 1]];
        (async () => {
          const out = [];
          for (let i = 0; i < 7; i += 1) {
            const start = performance.now();
            await window.__TARNWICK__.invokeText('project_request', text);
            out.push(performance.now() - start);
          }
          done(out);
        })();`, request);
      alone.push(median(times));
      const tries = [];
      for (let attempt = 0; attempt < 3; attempt += 1) {
        await driver.executeScript(() => {
          const field = document.querySelector('[data-testid=search]');
          window.__typed = { last: 0, shown: 0 };
          if (!window.__wrapped) {
            // When the page sends its search and when the answer is back.
            window.__wrapped = true;
            const original = window.__TARNWICK__.invokeText;
            window.__TARNWICK__.invokeText = (command, args) => {
              const search = args.includes('"request":"search"');
              if (search)
                window.__typed.sent = performance.now();
              const answer = original(command, args);
              const back = () => { if (search) window.__typed.answered = performance.now(); };
              answer.then(back, back);
              return answer;
            };
          }
          if (!window.__typed_listener) {
            window.__typed_listener = true;
            field.addEventListener('input', () => { window.__typed.last = performance.now(); window.__typed.shown = 0; });
          }
          const observer = new MutationObserver(() => {
            const rows = document.querySelectorAll('[data-testid=search-results] .row');
            if (rows.length > 0 && !window.__typed.shown)
              requestAnimationFrame(() => { window.__typed.shown = performance.now(); });
          });
          observer.observe(document.body, { childList: true, subtree: true });
          window.__typed.stop = () => observer.disconnect();
        });
        const field = await driver.findElement({ css: '[data-testid=search]' });
        await field.sendKeys(query);
        await wait_page(() => window.__typed.shown > 0 && window.__typed.shown > window.__typed.last);
        tries.push(await driver.executeScript(() => {
          window.__typed.stop();
          const t = window.__typed;
          return { total: t.shown - t.last, debounce: t.sent - t.last, request: t.answered - t.sent, draw: t.shown - t.answered };
        }));
        await driver.executeScript(() => {
          const input = document.querySelector('[data-testid=search]');
          input.value = '';
          input.dispatchEvent(new Event('input', { bubbles: true }));
        });
        await driver.sleep(300);
      }
      const middle = [...tries].sort((a, b) => a.total - b.total)[1];
      typed.push(middle.total);
      parts.push(middle);
    }
    console.log(`search typing in a 20,000-file project on disk (${ENGINE}; the project model answers through the stand-in shell):`);
    // The request's own time moves by tens of milliseconds from one call to the next on a shared machine, so
    // the page is judged against the request it sent itself (the request alone is printed beside it).
    queries.forEach((query, i) => {
      const own = 1.2 * parts[i].request + 150;
      console.log(`  "${query}": the search request alone ${alone[i].toFixed(1)} ms (median of 7); last key to results shown `
        + `${typed[i].toFixed(1)} ms = debounce ${parts[i].debounce.toFixed(1)} + its request ${parts[i].request.toFixed(1)} `
        + `+ draw ${parts[i].draw.toFixed(1)}; target at most 1.2x its request + 150 = ${own.toFixed(1)} ms`
        + `${typed[i] <= own ? '' : ' MISSED'} (1.2x the request alone + 150 = ${(1.2 * alone[i] + 150).toFixed(1)})`);
    });
  } finally {
    shell?.close();
    rmSync(base, { recursive: true, force: true });
  }
}
