// The timeline figures, beside their references, in Debian's Chromium or
// (E2E_ENGINE=webkit) WebKitGTK's MiniBrowser:
//  - a timeline of 300 scenes and 600 sound clips: the first render of the
//    timeline page's body against the same markup set with innerHTML, each
//    in a browser of its own (target: at most 1.5x); scrolling it from top
//    to bottom; frame times and long tasks while it plays, twice, with real
//    media, the followers running every frame (target: frame p95 at most
//    50 ms, none over 120 ms, no long task over 50 ms), beside the engine's
//    floor: a bare page starting the same sounds the same way;
//  - on a 1,000-scene timeline, from a click on an option to the repaint
//    (target: at most 100 ms), and to the editTimeline answer applied (the
//    stand-in host answers through the shared core at once, so this is the
//    page's own share; the shell's share is bench/requests_timeline's);
//    beside it what the repaint holds that is not the choice's own: one
//    painted frame of that page and of a bare page (the engine's floor),
//    and the playhead's move to another scene, which a choice makes,
//    against a bare page giving the same two sounds their files (the
//    engine's media-player start, the floor of that move).
//   node bench/ui/timeline.mjs BUILD_DIR [--choice]
//   E2E_ENGINE=webkit scripts/with-display.sh node bench/ui/timeline.mjs BUILD_DIR [--choice]
// (WebKitGTK needs the D-Bus session the script starts, as a desktop has:
// without one every media element it makes forks the web process.)
// --choice measures only the choice on 1,000 scenes. --bisect='["", "CSS"]'
// draws 1,000 scenes and, for each stylesheet given (one that hides parts
// of the page, say; NOAUDIO in it keeps the clips from their files), prints
// the small box's repaint over it, or with --playhead the playhead's move.
// --answer-after-paint has the stand-in answer an edit only once the next
// frame is painted, so the repaint holds none of the answer's handling.
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));
const ui = join(here, '../../ui');
const build_dir = resolve(process.argv.slice(2).find((arg) => !arg.startsWith('--')) ?? join(here, '../../build'));
const choice_only = process.argv.includes('--choice');
const answer_after_paint = process.argv.includes('--answer-after-paint');
const core_dir = join(build_dir, 'wasm-core');
const from_ui = createRequire(join(ui, 'package.json'));
const load = (name) => import(pathToFileURL(from_ui.resolve(name)).href);
process.env.TARNWICK_PAGE_POLICY ??= join(build_dir, 'shell/webview/tarnwick-page-policy');
// WebKitGTK paints as the program's window has it paint on this machine
// (shell/webview/src/window/painting.h): on the CPU where there is no GPU's
// render node, unless the environment already says.
const render_node = (() => {
  try {
    return readdirSync('/dev/dri').some((name) => name.startsWith('renderD'));
  } catch {
    return false;
  }
})();
if (!render_node)
  process.env.WEBKIT_SKIA_ENABLE_CPU_RENDERING ??= '1';

const { ENGINE, engine_missing, start_browser } = await import(pathToFileURL(join(ui, 'e2e/browser.mjs')).href);
const { serve } = await import(pathToFileURL(join(ui, 'e2e/serve.mjs')).href);
const { build_fixture_page, served_under } = await import(pathToFileURL(join(ui, 'e2e/fixture_page.mjs')).href);
const { ffmpeg_missing, make_media } = await import(pathToFileURL(join(ui, 'e2e/timeline/media.mjs')).href);
const missing = engine_missing() ?? ffmpeg_missing();
if (missing) {
  console.log(`timeline bench: skipped: needs ${missing}`);
  process.exit(0);
}

// The bench page, built with the front end's own tool chain; packages are
// found as the front end finds them, from ui/.
const page_dir = join(build_dir, 'bench/ui-timeline');
const from_ui_tree = {
  name: 'resolve-from-ui',
  resolveId(source, importer, options) {
    if (!importer?.startsWith(here) || !/^[@a-z]/.test(source) || source === 'tarnwick-core-wasm')
      return null;
    return this.resolve(source, join(ui, 'src/main.tsx'), { ...options, skipSelf: true });
  },
};
await build_fixture_page({
  vite: await load('vite'), solid: (await load('vite-plugin-solid')).default, plugins: [from_ui_tree],
  root: join(here, 'timeline'), base: '/timeline-bench/', out_dir: page_dir, core: join(core_dir, 'tarnwick_core.mjs'),
});

const root = mkdtempSync(join(tmpdir(), 'tarnwick-timeline-bench-'));
make_media(root);
const server = await serve(join(build_dir, 'ui/dist'), {
  extra: served_under('/timeline-bench/', page_dir),
});
let browser;
let driver;
// A browser of its own for each figure that a page's media left behind
// would disturb: WebKitGTK's web process outlives the page and collects
// the media elements of the pages before it later, in the middle of
// whatever runs then, and each that it keeps makes a new one dearer.
const fresh_browser = async (options) => {
  await browser?.stop();
  browser = await start_browser(options);
  driver = browser.driver;
  await driver.manage().setTimeouts({ script: 300000 });
};
await fresh_browser();
// The program's own window lets a page play sound without a press first.
const ALLOW_SOUND = { webkit: ['--autoplay-policy=allow'], chromium: ['--autoplay-policy=no-user-gesture-required'] };
const run = (body, ...args) => driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
  window.bench.${body}.then(done, (error) => done({ error: String(error && error.stack || error) }));`, ...args);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

const open_page = async () => {
  await driver.get(`${server.url}/timeline-bench/index.html?media=${encodeURIComponent(server.media_origin)}&root=${encodeURIComponent(root)}${answer_after_paint ? '&answer=after-paint' : ''}`);
  await driver.wait(async () => driver.executeScript('return !!window.bench'), 20000);
  await run('ready()');
};

try {
  await open_page();

  const bisect = process.argv.find((arg) => arg.startsWith('--bisect='));
  if (bisect) {
    await run('keep(1000)');
    const playhead = process.argv.includes('--playhead');
    const figures = await run(`bisect(${JSON.stringify(JSON.parse(bisect.slice(9)))}, 21, ${playhead})`);
    console.log(`1,000 scenes (${ENGINE}, median of 21): ${playhead ? 'the playhead moved to another scene' : 'a small box recoloured'}, to the repaint`);
    for (const [sheet, repaint, handling] of figures)
      console.log(`  ${ms(repaint)}${handling === undefined ? '' : ` (its handling ${ms(handling)})`} under ${sheet || '(the page as it is)'}`);
  } else {
    if (!choice_only) {
      // Each render in a browser started for it, the page's own and the
      // same markup by innerHTML taking turns at going first (the page's
      // own first in the first round, which gives the markup).
      const RUNS = 7;
      const components = [];
      const inner_html = [];
      let markup;
      let clips = 0;
      for (let i = 0; i < RUNS; i += 1) {
        for (const own of i % 2 === 0 ? [true, false] : [false, true]) {
          await fresh_browser();
          await open_page();
          if (own) {
            const drawn = await run('first_render(300, arguments[0])', markup === undefined);
            components.push(drawn.ms);
            clips = drawn.clips;
            markup ??= drawn.markup;
          } else {
            inner_html.push(await run('first_render_inner_html(arguments[0])', markup));
          }
        }
      }
      const first = { components: median(components), inner_html: median(inner_html) };
      console.log(`300 scenes, ${clips} sound clips (${ENGINE}, medians of ${RUNS}, each in a browser of its own):`);
      console.log(`  first render ${ms(first.components)}, the same markup with innerHTML ${ms(first.inner_html)}: `
        + `${(first.components / first.inner_html).toFixed(2)}x; target at most 1.5x`);

      // Scrolled and played in a browser of its own, as above.
      await fresh_browser();
      await open_page();
      await run('keep(300)');
      const scroll = await run('scroll(240)');
      console.log(`  scrolling top to bottom in 240 frames: frame p50 ${ms(scroll.frame_p50)}, p95 ${ms(scroll.frame_p95)}, `
        + `longest ${ms(scroll.frame_max)}; long tasks ${scroll.long_tasks}, longest ${ms(scroll.longest_task)}; `
        + `a 10 ms timer at most ${ms(scroll.late)} late`);

      // A press on the play button, as the person gives it: the page may then play sound.
      const play = await driver.findElement({ css: '.page-scroll [data-testid=play]' });
      // Played twice, with a pause between: the second shows what sounds that
      // have played and been emptied leave behind.
      for (const [label, pause_ms] of [['8 s of playing', 0], ['again after 3 s paused, 8 s of playing', 3000]]) {
        await new Promise((resolve) => setTimeout(resolve, pause_ms));
        await play.click();
        const playing = await run('playback(8)');
        console.log(`  ${label} (${playing.clips_played} clips played, stage video played: ${playing.video_played}, `
          + `playhead at ${playing.playhead.toFixed(2)} s): frame p50 ${ms(playing.frame_p50)}, p95 ${ms(playing.frame_p95)}, `
          + `longest ${ms(playing.frame_max)}; long tasks ${playing.long_tasks}, longest ${ms(playing.longest_task)}; `
          + `a 10 ms timer at most ${ms(playing.late)} late; target p95 at most 50 ms, no frame over 120 ms, no task over 50 ms`);
      }
      // The floor of those frames, in a browser of its own: the engine
      // starting the same sounds the same way on a bare page.
      await fresh_browser(ALLOW_SOUND);
      await open_page();
      const bare = await run('bare_playback(8)');
      console.log(`  the engine's floor, two fresh sounds started every 2 s on a bare page for 8 s (${bare.clips_played} started): `
        + `frame p50 ${ms(bare.frame_p50)}, p95 ${ms(bare.frame_p95)}, longest ${ms(bare.frame_max)}; `
        + `a 10 ms timer at most ${ms(bare.late)} late; target within 1.2x of it`);
      // The choices in a browser of its own too.
      await fresh_browser();
      await open_page();
    }

    await run('keep(1000)');
    const click = await run('click(15)');
    if (click.error)
      throw new Error(click.error);
    console.log(`1,000 scenes (${ENGINE}, median of 15):`);
    console.log(`  click on an option to the repaint ${ms(click.repaint)} (longest ${ms(click.repaint_max)}); `
      + `to the editTimeline answer applied ${ms(click.answer)} (longest ${ms(click.answer_max)}); `
      + 'target at most 100 ms to the repaint');
    console.log(`  the click handler itself ${ms(click.handler)} (longest ${ms(click.handler_max)}); `
      + `the answer's own handling ${ms(click.handling)}, answered before the repaint in ${click.answered_first} of 15`
      + (answer_after_paint ? ' (the stand-in answers after the paint)' : ''));
    const floors = await run('frame_floors(9)');
    console.log(`  what the repaint holds beside the choice (median of 9): a small box recoloured to the repaint ${ms(floors.page_box)} `
      + `over this page, ${ms(floors.bare_box)} over a bare page (the engine's floor); the playhead moved to another scene alone `
      + `${ms(floors.playhead)}, against the engine's own start of that scene's two sounds on a bare page ${ms(floors.bare_media)}`);
    console.log(`  the minimap's redraw after a choice: longest task ${click.long_tasks_seen ? ms(click.settling_longest) : '(not reported by this engine)'}, `
      + `a 10 ms timer at most ${ms(click.settling_late)} late, longest frame ${ms(click.settling_frame_max)}; target none over 50 ms`);
  }
} finally {
  await browser.stop();
  await server.close();
  rmSync(root, { recursive: true, force: true });
}
