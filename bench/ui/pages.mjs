// The page figures, beside their references:
//  - compute_marks on pages of 10 KB, 200 KB and 2 MiB with 1%, 20% and
//    100% of lines changed and with every other line changed, against GNU
//    diff on the same two files (target: the line comparison at most 2x
//    diff's time);
//  - what moving the two texts into the shared core's WebAssembly module
//    costs, the floor of computing the marks there instead;
//  - render_markdown of a 200 KB page against micromark's own HTML output
//    for the same text (target: at most 1.5x);
//  - from an "fs-changed" event naming the open page to the repaint, for a
//    500-paragraph page, in Chromium or (E2E_ENGINE=webkit) WebKitGTK:
//    long tasks (target: none over 50 ms) and the minimap's redraw.
//   node bench/ui/pages.mjs BUILD_DIR
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));
const ui = join(here, '../../ui');
const build_dir = resolve(process.argv[2] ?? join(here, '../../build'));
const core_dir = join(build_dir, 'wasm-core');
const from_ui = createRequire(join(ui, 'package.json'));
const load = (name) => import(pathToFileURL(from_ui.resolve(name)).href);

// The page's own modules, bundled for Node.js.
const { build } = await load('vite');
const out_dir = join(build_dir, 'bench/ui-pages');
await build({
  configFile: false, logLevel: 'warn', root: ui,
  resolve: { alias: { 'tarnwick-core-wasm': join(core_dir, 'tarnwick_core.mjs') } },
  ssr: { noExternal: true },
  build: {
    outDir: out_dir, emptyOutDir: true, target: 'node20', ssr: join(here, 'pages_entry.ts'),
    rollupOptions: { output: { entryFileNames: 'pages_entry.mjs' } },
  },
});
const page = await import(pathToFileURL(join(out_dir, 'pages_entry.mjs')).href);
const core = await page.load_core(readFileSync(join(core_dir, 'tarnwick_core.wasm')));

function median(runs, work) {
  const times = [];
  for (let i = 0; i < runs; i += 1) {
    const start = performance.now();
    work();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const WORDS = 'the harbour lighthouse drone shot coast morning light waves boat narration cut scene option take music'.split(' ');
function line(n) {
  const words = [];
  for (let i = 0; i < 12; i += 1)
    words.push(WORDS[(n * 7 + i * 3) % WORDS.length]);
  return `Line ${n}: ${words.join(' ')}.\n`;
}
function texts(bytes, changed) {
  const old_lines = [];
  let size = 0;
  for (let n = 0; size < bytes; n += 1) {
    const text = line(n);
    old_lines.push(text);
    size += text.length;
  }
  const new_lines = old_lines.map((text, n) => (changed(n) ? text.replace(': ', ': edited ') : text));
  return [old_lines.join(''), new_lines.join('')];
}

const work = mkdtempSync(join(tmpdir(), 'tarnwick-bench-'));
const diff_time = (a, b, runs) => {
  writeFileSync(join(work, 'a'), a);
  writeFileSync(join(work, 'b'), b);
  return median(runs, () => spawnSync('diff', [join(work, 'a'), join(work, 'b')], { stdio: 'ignore' }));
};
const start_up = diff_time('x\n', 'x\n', 21);

// BENCH_PART=browser runs the repaint figure alone, BENCH_PART=node all the others.
if (process.env.BENCH_PART !== 'browser') {
console.log(`compute_marks against GNU diff (Node.js ${process.version}; diff's figure includes ${start_up.toFixed(2)} ms of process start, shown apart):`);
const sizes = [['10 KB', 10_000], ['200 KB', 200_000], ['2 MiB', 2 * 1024 * 1024]];
const shapes = [['1%', (n) => n % 100 === 0], ['20%', (n) => n % 5 === 0], ['100%', () => true], ['alternating', (n) => n % 2 === 0]];
for (const [size_name, bytes] of sizes) {
  for (const [shape, changed] of shapes) {
    const [a, b] = texts(bytes, changed);
    const runs = bytes > 1_000_000 ? 7 : 21;
    const lines = median(runs, () => page.compare_lines(a, b));
    const marks = median(runs, () => page.compute_marks(a, b));
    const gnu = diff_time(a, b, runs);
    const own = Math.max(gnu - start_up, 0.01);
    console.log(`  ${size_name.padEnd(6)} ${shape.padEnd(11)} line comparison ${lines.toFixed(2).padStart(8)} ms, whole marks ${marks.toFixed(2).padStart(8)} ms;`
      + ` diff ${gnu.toFixed(2).padStart(7)} ms (${own.toFixed(2)} without start): ${(lines / gnu).toFixed(2)}x (${(lines / own).toFixed(2)}x); target at most 2x`);
  }
}
rmSync(work, { recursive: true, force: true });

{
  const [a, b] = texts(2 * 1024 * 1024, (n) => n % 100 === 0);
  const into_core = median(7, () => core.call('media_kind_of', [a]) && core.call('media_kind_of', [b]));
  const marks = median(7, () => page.compute_marks(a, b));
  console.log(`the two 2 MiB texts only carried into the WebAssembly core: ${into_core.toFixed(2)} ms, against the whole marks in TypeScript ${marks.toFixed(2)} ms`);
}

{
  const paragraph = (n) => `## Section ${n}\n\nSome *emphasis*, a [link](notes.md), \`code\` and ![a picture](media/p${n}.png) in paragraph ${n} of the page.\n\n- item one\n- item two\n\n`;
  let text = '';
  for (let n = 0; text.length < 200_000; n += 1)
    text += paragraph(n);
  const { micromark } = await load('micromark');
  const ext = await Promise.all(['micromark-extension-gfm-table', 'micromark-extension-gfm-footnote', 'micromark-extension-gfm-strikethrough',
    'micromark-extension-gfm-task-list-item'].map(load));
  const options = {
    extensions: [ext[0].gfmTable(), ext[1].gfmFootnote(), ext[2].gfmStrikethrough(), ext[3].gfmTaskListItem()],
    htmlExtensions: [ext[0].gfmTableHtml(), ext[1].gfmFootnoteHtml(), ext[2].gfmStrikethroughHtml(), ext[3].gfmTaskListItemHtml()],
  };
  const context = { core, asset_url: (path) => `http://127.0.0.1:9/${path}`, sound_player: () => '' };
  // Every run renders a text of its own: the renderer remembers the parts
  // it rendered lately, and this figure is for a page drawn the first time.
  const variant = (run) => text.replaceAll('paragraph ', `paragraph r${run} `);
  const timed = (render) => {
    let run = 0;
    return median(15, () => render(variant((run += 1))));
  };
  const ours = timed((given) => page.render_markdown(given, 'tarnwick', page.NO_MARKS, context));
  const whole = timed((given) => page.render_markdown_whole(given, 'tarnwick', page.NO_MARKS, context));
  const theirs = timed((given) => micromark(given, options));
  const edited = text.replaceAll('paragraph 1', 'paragraph one');
  const marks = page.compute_marks(text, edited);
  page.render_markdown(text, 'tarnwick', page.NO_MARKS, context);
  const start = performance.now();
  page.render_markdown(edited, 'tarnwick', marks, context);
  const again = performance.now() - start;
  console.log(`render_markdown of ${text.length} bytes with lists in every section: ${ours.toFixed(2)} ms in parts, ${whole.toFixed(2)} ms in one parse;`
    + ` micromark's own HTML ${theirs.toFixed(2)} ms: ${(ours / theirs).toFixed(2)}x (${(whole / theirs).toFixed(2)}x in one parse); target at most 1.5x;`
    + ` drawn again after ${marks.changed_lines.length} changed lines: ${again.toFixed(2)} ms`);
}
}

// The repaint after a file change, in a browser.
if (process.env.BENCH_PART === 'node')
  process.exit(0);
process.env.TARNWICK_PAGE_POLICY ??= join(build_dir, 'shell/webview/tarnwick-page-policy');
const { page_policy_missing, serve } = await import(pathToFileURL(join(ui, 'e2e/serve.mjs')).href);
const { ENGINE, engine_missing, start_browser } = await import(pathToFileURL(join(ui, 'e2e/browser.mjs')).href);
const missing = engine_missing() ?? page_policy_missing();
if (missing) {
  console.log(`fs-changed to repaint: skipped: needs ${missing}`);
  process.exit(0);
}
const paragraphs = Array.from({ length: 500 }, (_, i) => `Paragraph ${i + 1} of the page, about the harbour, the light and the boats.\n`);
const v1 = paragraphs.join('\n');
const v2 = paragraphs.map((text, i) => (i === 250 ? text.replace('harbour', 'old harbour') : text)).join('\n');
const server = await serve(join(build_dir, 'ui/dist'));
const browser = await start_browser();
const driver = browser.driver;
try {
  const long_entry = { name: 'Long.md', path: 'tarnwick/Long.md', kind: 'file', media: 'text', hidden: false };
  const scenario = {
    replies: { mcp_status: { listening: false }, project_list: [], agent_setups: [], settings: null,
      settings_change: { settings: {}, revision: 1 }, project_current: { name: 'Trip', root: '/home/me/Trip' } },
    requests: {
      pages: { setUp: true, pages: [{ entry: long_entry, title: 'Long' }] },
      list: { by_path: { '': [], tarnwick: [long_entry] } }, readText: v1, readReview: null, seePage: { first: false, text: v1 },
    },
  };
  await driver.get(`${server.url}/blank.html`);
  await driver.executeScript((text) => sessionStorage.setItem('mock-scenario', text), JSON.stringify(scenario));
  await driver.get(`${server.url}/index.html`);
  await driver.wait(async () => driver.executeScript(() => document.querySelectorAll('.page-scroll .markdown p').length >= 500), 20000);
  await driver.sleep(500);
  const figures = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const v2 = arguments[0];
    const long = [];
    if (PerformanceObserver.supportedEntryTypes.includes('longtask'))
      new PerformanceObserver((list) => { for (const e of list.getEntries()) long.push(e.duration); }).observe({ type: 'longtask' });
    let late = 0;
    let expected = performance.now() + 10;
    const probe = setInterval(() => { const now = performance.now(); late = Math.max(late, now - expected); expected = now + 10; }, 10);
    const holder = document.querySelector('.minimap-page');
    const scenario = JSON.parse(sessionStorage.getItem('mock-scenario'));
    let redrawn;
    new MutationObserver(() => { redrawn ??= performance.now(); }).observe(holder, { childList: true });
    // The shell now answers the new text.
    const invoke = window.__TARNWICK__.invokeText;
    window.__TARNWICK__.invokeText = (command, args) => {
      if (command === 'project_request' && JSON.parse(args).request.request === 'readText')
        return Promise.resolve(JSON.stringify(v2));
      return invoke(command, args);
    };
    const start = performance.now();
    window.__mock.emit('fs-changed', { paths: ['tarnwick/Long.md'] });
    let tries = 0;
    const check = () => {
      tries += 1;
      if (tries > 1500) {
        done({ failed: document.querySelector('.page-scroll .markdown')?.innerHTML.slice(0, 300) ?? 'no page', calls: window.__mock.calls.slice(-6).map((c) => c.text.slice(0, 120)) });
        return;
      }
      if (document.querySelector('.page-scroll .markdown .changed')) {
        requestAnimationFrame(() => requestAnimationFrame(() => {
          const painted = performance.now() - start;
          setTimeout(() => { clearInterval(probe); done({ painted, long, late, minimap: redrawn ? redrawn - start : null }); }, 600);
        }));
        return;
      }
      setTimeout(check, 1);
    };
    check();`, v2);
  if (figures.failed)
    throw new Error(`no mark after the change: ${JSON.stringify(figures)}`);
  const longest = figures.long.length ? Math.max(...figures.long) : 0;
  console.log(`"fs-changed" naming the open 500-paragraph page to the repaint with the new mark (${ENGINE}): ${figures.painted.toFixed(1)} ms;`
    + ` long tasks ${figures.long.length}, longest ${longest.toFixed(1)} ms, a 10 ms timer at most ${figures.late.toFixed(1)} ms late; target no task over 50 ms;`
    + ` minimap redrawn ${figures.minimap === null ? 'never' : `${figures.minimap.toFixed(1)} ms`} after the event (after its 160 ms quiet spell)`);
} finally {
  await browser.stop();
  await server.close();
}
