// A big page in the real window (WebKitGTK), beside the targets: an agent
// (the MCP SDK client) writes a page of repeated sections (a heading, a
// paragraph, a two-item list), shows it with show_in_app, and then changes
// one word in its middle while the page is open. For each size:
//  - show_in_app to the first section on screen (target 0.5 s);
//  - show_in_app to the last section on screen, the page scrolled straight
//    to its end as soon as it shows (target 1.5 s at 1 MB);
//  - the edit's write to its change marked (target 1 s at 1 MB);
//  - the longest stretch the page did not answer during the edit and
//    during the show (target: none over 100 ms), from the gaps between
//    animation frames;
// and how each grew from the size before, beside how much the page grew
// (target: no faster than the page).
//   scripts/with-display.sh node bench/ui/big_page.mjs BUILD_DIR
// 3 MB is out of reach of both roads: the agent's request is at most 2 MiB
// and the window reads text files up to 2 MiB; the largest page an agent
// writes in one request stands in for it.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));
const root = join(here, '../..');
const build_dir = resolve(process.argv[2] ?? join(root, 'build'));
const program = join(build_dir, 'bin/tarnwick-ossel');
const { connectAgent, makeHome, openWindow } = await import(pathToFileURL(join(root, 'test-support/e2e/harness.mjs')).href);

const SIZES = [
  { label: '100 KB', bytes: 100_000 },
  { label: '300 KB', bytes: 300_000 },
  { label: '1 MB', bytes: 1_000_000 },
  { label: '1.9 MB', bytes: 1_900_000 },
];
const TARGET = { first_ms: 500, end_ms: 1500, marked_ms: 1000, gap_ms: 100 };

const WORDS = 'the harbour lighthouse drone shot coast morning light waves boat narration cut scene option take music'.split(' ');
function section(n, tag) {
  const words = [];
  for (let i = 0; i < 48; i += 1)
    words.push(WORDS[(n * 7 + i * 3) % WORDS.length]);
  return `## Section ${n} ${tag}\n\nSection ${n} of ${tag}: ${words.join(' ')}.\n\n- the first item of ${n}\n- the second item of ${n}\n\n`;
}
function page_text(bytes, tag) {
  const sections = [];
  let size = 0;
  for (let n = 1; size < bytes; n += 1) {
    const text = section(n, tag);
    sections.push(text);
    size += text.length;
  }
  return sections;
}

// Installed in the page before each step: every animation frame it notes
// the longest gap since the last frame and when each awaited sight first
// held; it ends a while after the last one, so late work is counted too.
const ARM = `
const [first_title, last_title, scroll_to_end, want_mark, settle_ms] = arguments;
const now = () => performance.timeOrigin + performance.now();
const probe = { gap_ms: 0, seen: {} };
const heading = (title) => [...document.querySelectorAll('.page-scroll .markdown h2')].find((h) => h.textContent === title);
const on_screen = (element) => {
  const scroller = element.closest('.page-scroll');
  const box = scroller.getBoundingClientRect();
  const rect = element.getBoundingClientRect();
  return rect.bottom > box.top && rect.top < box.bottom;
};
probe.done = new Promise((done) => {
  let last = now();
  let all_at;
  const frame = () => {
    const at = now();
    probe.gap_ms = Math.max(probe.gap_ms, at - last);
    last = at;
    if (first_title && probe.seen.first === undefined) {
      const h = heading(first_title);
      if (h && on_screen(h))
        probe.seen.first = at;
    }
    if (last_title && probe.seen.end === undefined) {
      const h = heading(last_title);
      if (h && on_screen(h))
        probe.seen.end = at;
      else if (scroll_to_end) {
        const scroller = heading(first_title)?.closest('.page-scroll');
        if (scroller)
          scroller.scrollTop = scroller.scrollHeight;
      }
    }
    if (want_mark && probe.seen.marked === undefined && document.querySelector('.page-scroll .markdown mark.added'))
      probe.seen.marked = at;
    const waiting = (first_title && probe.seen.first === undefined) || (last_title && probe.seen.end === undefined)
      || (want_mark && probe.seen.marked === undefined);
    if (!waiting && all_at === undefined)
      all_at = at;
    if (all_at !== undefined && at - all_at > settle_ms) {
      done();
      return;
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
});
window.__big_page_probe = probe;
`;
const AWAIT = 'const done = arguments[0]; window.__big_page_probe.done.then(() => done({ gap_ms: window.__big_page_probe.gap_ms, seen: window.__big_page_probe.seen }));';
const now = () => performance.timeOrigin + performance.now();

async function call(client, name, args) {
  const answer = await client.callTool({ name, arguments: args });
  if (answer.isError)
    throw new Error(`${name}: ${answer.content?.[0]?.text}`);
  return answer;
}

const home = makeHome();
const project = mkdtempSync(join(tmpdir(), 'tarnwick-big-page-'));
const app = await openWindow({ binary: program, env: home.env });
const rows = [];
try {
  await app.waitFor("return !!document.querySelector('[data-testid=app]')");
  await app.driver.manage().window().setRect({ width: 1440, height: 900 });
  const client = await connectAgent(home, 'big-page-bench');
  await call(client, 'create_project', { path: join(project, 'Big'), title: 'Big' });
  await call(client, 'open_project', { path: join(project, 'Big') });
  await call(client, 'write_text_file', { path: 'notes/away.md', content: '# Away\n\nA short page to leave the big one for.\n' });

  for (const size of SIZES) {
    const tag = size.label.replace(/\W/g, '');
    const away = async () => {
      await call(client, 'show_in_app', { path: 'notes/away.md' });
      await app.waitFor("return [...document.querySelectorAll('.page-scroll h1')].some((h) => h.textContent === 'Away')", 20000);
    };
    const show = async (path, sections, name, scroll_to_end) => {
      await call(client, 'write_text_file', { path, content: sections.join('') });
      await away();
      await app.driver.executeScript(ARM, `Section 1 ${name}`, scroll_to_end ? `Section ${sections.length} ${name}` : '', scroll_to_end, false, 1000);
      const start = now();
      await call(client, 'show_in_app', { path });
      const probe = await app.driver.executeAsyncScript(AWAIT);
      return { start, probe };
    };
    // Two pages of the same size whose texts differ, so neither finds the other's parts rendered.
    const first_sections = page_text(size.bytes, `${tag}a`);
    const first = await show(`notes/first-${tag}.md`, first_sections, `${tag}a`, false);
    const end_sections = page_text(size.bytes, `${tag}b`);
    const end = await show(`notes/end-${tag}.md`, end_sections, `${tag}b`, true);
    // The person has the second page open at its end; the agent changes one word in its middle.
    const middle = Math.floor(end_sections.length / 2);
    const edited = [...end_sections];
    edited[middle] = edited[middle].replace(`Section ${middle + 1} of`, `Section ${middle + 1} from`);
    await app.driver.executeScript(ARM, '', '', false, true, 1500);
    const write_start = now();
    await call(client, 'write_text_file', { path: `notes/end-${tag}.md`, content: edited.join('') });
    const edit = await app.driver.executeAsyncScript(AWAIT);
    const bytes = Buffer.byteLength(end_sections.join(''));
    rows.push({
      label: size.label, bytes,
      first_ms: first.probe.seen.first - first.start,
      end_ms: end.probe.seen.end - end.start,
      marked_ms: edit.seen.marked - write_start,
      gap_ms: edit.gap_ms,
      show_gap_ms: Math.max(first.probe.gap_ms, end.probe.gap_ms),
    });
    await app.screenshot(`big-page-${tag}`);
    console.error(`# ${size.label} done`);
  }
  await client.close();
} finally {
  await app.close().catch(() => undefined);
  home.cleanup();
  rmSync(project, { recursive: true, force: true });
}

const s = (ms) => `${(ms / 1000).toFixed(2)} s`;
const m = (ms) => `${ms.toFixed(0)} ms`;
console.log('a big page in the real window (WebKitGTK), an agent showing it and changing one word in its middle:');
for (const [i, row] of rows.entries()) {
  console.log(`  ${row.label} (${row.bytes} bytes): first section on screen ${s(row.first_ms)} (target ${s(TARGET.first_ms)}); `
    + `the end reached by scrolling ${s(row.end_ms)} (target ${s(TARGET.end_ms)} at 1 MB); `
    + `the write to its change marked ${s(row.marked_ms)} (target ${s(TARGET.marked_ms)} at 1 MB); `
    + `longest unresponsive stretch: during the edit ${m(row.gap_ms)}, during the show ${m(row.show_gap_ms)} (target ${m(TARGET.gap_ms)})`);
  if (i === 0)
    continue;
  const before = rows[i - 1];
  const grew = (key) => (row[key] / before[key]).toFixed(2);
  console.log(`    growth from ${before.label}: page x${(row.bytes / before.bytes).toFixed(2)}; first screen x${grew('first_ms')}, `
    + `end x${grew('end_ms')}, marked x${grew('marked_ms')}, edit stall x${grew('gap_ms')} (target: each at most the page's)`);
}
console.log('  3 MB: beyond the 2 MiB an agent can send in one request and the 2 MiB the window reads as text');
