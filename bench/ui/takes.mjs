// Saving takes of 1, 5 and 10 minutes in the real window, beside the
// targets: the time from stop to the shell's answer, the web process's peak
// memory (target under 4x the WAV's size above what it held before the
// stop) and the longest task on the page's main thread (target: none over
// 100 ms). Then the CPU of the capture while recording with the meter and
// the live waveform painted: the page's road (the worklet, WebKit's mock
// microphone) and the native capture (a PulseAudio virtual source), each
// over 10 s, for the web process and the program.
//   scripts/with-display.sh node bench/ui/takes.mjs BUILD_DIR
// The program answers addTake with "no project is open" (or a not-found
// while its commands are stand-ins): the whole request has then reached the
// shell, which is what is timed; the shell's write is the core's, benched
// apart.
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));
const root = join(here, '../..');
const build_dir = resolve(process.argv[2] ?? join(root, 'build'));
const program = join(build_dir, 'bin/tarnwick-ossel');
const from_ui = createRequire(join(root, 'ui/package.json'));
const { build } = await import(pathToFileURL(from_ui.resolve('vite')).href);
const { makeHome, openWindow } = await import(pathToFileURL(join(root, 'test-support/e2e/harness.mjs')).href);

const out_dir = join(build_dir, 'bench/ui-takes');
await build({
  configFile: false, logLevel: 'warn', root: here,
  build: { outDir: out_dir, emptyOutDir: true, target: 'es2022', lib: { entry: join(here, 'takes_entry.ts'), formats: ['iife'], name: 'take_bench_entry', fileName: () => 'takes.js' } },
});
const bench_script = readFileSync(join(out_dir, 'takes.js'), 'utf8');

// The web process (or the program) of the window whose home is `home_root`.
function web_process(home_root, name = 'WebKitWebProcess') {
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(name))
        continue;
      if (readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home_root}`))
        return Number(pid);
    } catch {
      // gone, or not ours
    }
  }
  return undefined;
}

function memory_kb(pid, field) {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((text) => text.startsWith(field + ':'));
  return Number(line.split(/\s+/)[1]);
}

function cpu_ticks(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

const mb = (bytes) => (bytes / 1048576).toFixed(1);
console.log('saving a take (real window, WebKitGTK):');
for (const minutes of [1, 5, 10]) {
  const home = makeHome();
  const app = await openWindow({ binary: program, env: home.env });
  try {
    await app.waitFor('return !!window.__TARNWICK__');
    await app.driver.executeScript(bench_script);
    const pid = web_process(home.root);
    // The take's samples are made first, as a recording holds them when it
    // stops; the peak is then counted from here.
    await app.driver.executeScript('window.take_bench.prepare(arguments[0])', minutes);
    await new Promise((done) => setTimeout(done, 500));
    const before_kb = memory_kb(pid, 'VmRSS');
    writeFileSync(`/proc/${pid}/clear_refs`, '5');
    const figures = await app.script('return await window.take_bench.run();');
    const peak_kb = memory_kb(pid, 'VmHWM');
    const above = peak_kb * 1024 - before_kb * 1024;
    console.log(`  ${minutes} min (${mb(figures.wav_bytes)} MB WAV): stop to saved ${figures.stop_to_saved_ms.toFixed(0)} ms `
      + `(encoded ${figures.encoded_ms.toFixed(0)}, request ${(figures.stop_to_saved_ms - figures.encoded_ms).toFixed(0)}); `
      + `web process peak ${mb(peak_kb * 1024)} MB, ${mb(above)} MB above its ${mb(before_kb * 1024)} MB before the take `
      + `= ${(above / figures.wav_bytes).toFixed(2)}x the WAV (target under 4x); longest task ${figures.longest_task_ms.toFixed(0)} ms `
      + `(target at most 100); the shell answered: ${figures.answer}`);
  } finally {
    await app.close();
    home.cleanup();
  }
}

// CPU while recording, over 10 s, against 10 s of the same window at rest.
const { startVirtualSource, virtualSourceMissing } = await import(pathToFileURL(join(root, 'test-support/e2e/virtual_source.mjs')).href);
const ticks_per_second = 100;
async function cpu_share(pids, seconds, during) {
  const start = pids.map(cpu_ticks);
  await during(seconds);
  return pids.map((pid, i) => (cpu_ticks(pid) - start[i]) / ticks_per_second / seconds * 100);
}
const wait = (seconds) => new Promise((done) => setTimeout(done, seconds * 1000));
console.log('capture CPU while recording (percent of one core, over 10 s; at rest beside it):');
const source = virtualSourceMissing() ? undefined : await startVirtualSource();
for (const road of ['page', 'native']) {
  if (road === 'native' && !source) {
    console.log(`  native: skipped: ${virtualSourceMissing()}`);
    continue;
  }
  const home = makeHome();
  const app = await openWindow({ binary: program, args: road === 'page' ? ['--mock-capture-devices'] : [], env: { ...home.env, ...(source?.env ?? {}) } });
  try {
    await app.waitFor('return !!window.__TARNWICK__');
    await app.driver.executeScript(bench_script);
    const pids = [web_process(home.root), web_process(home.root, 'tarnwick-ossel')];
    const rest = await cpu_share(pids, 10, wait);
    const mic = await app.script('return await window.take_bench.record();');
    const busy = await cpu_share(pids, 10, wait);
    const seconds = await app.script('return await window.take_bench.stop(arguments[0]);', mic.handle);
    console.log(`  ${road === 'page' ? "the page's road (WebKit's mock microphone, the worklet)" : 'native capture (GStreamer, the virtual source)'}, `
      + `${mic.label} at ${mic.rate} Hz: web process ${busy[0].toFixed(1)}% (at rest ${rest[0].toFixed(1)}%), `
      + `program ${busy[1].toFixed(1)}% (at rest ${rest[1].toFixed(1)}%); the take ${seconds.toFixed(1)} s`);
  } finally {
    await app.close();
    home.cleanup();
  }
}
source?.stop();
