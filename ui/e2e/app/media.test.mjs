// Media as a person meets it in the real program, over a project an agent
// made with the official MCP SDK client: a recording the agent has not
// written lines into yet, a page holding an Ogg Vorbis sound, and a
// timeline of video options, with media that ffmpeg made. One program
// serves every case. Run under scripts/with-display.sh (CTest: ui_app_e2e).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { missingPeer, sdkPeer, skipOrFail, until } from '../../../test-support/e2e/harness.mjs';
import { lit_share_of_box } from '../lit_share.mjs';
import { program, program_windows } from './program.mjs';

const ffmpeg = process.env.TARNWICK_OSSEL_FFMPEG || 'ffmpeg';
const missing = missingPeer()
  ?? (program && existsSync(program) ? null : 'the program (TARNWICK_APP; ctest sets it)')
  ?? (spawnSync(ffmpeg, ['-version'], { stdio: 'ignore' }).error ? 'ffmpeg (for the Ogg sound)' : null);

const { h, start_app, stop_app, current } = program_windows();
const base = mkdtempSync(join(tmpdir(), 'tarnwick-media-'));
const folder = join(base, 'Sound check');
let agent;

const answer_of = (result) => result.structuredContent ?? JSON.parse(result.content.map((part) => part.text ?? '').join(''));
async function call(name, args) {
  const result = await agent.callTool({ name, arguments: args });
  assert.ok(!result.isError, `${name}: ${result.content?.map((part) => part.text).join('')}`);
  return answer_of(result);
}

before(async () => {
  if (missing)
    return;
  mkdirSync(join(folder, 'media'), { recursive: true });
  const made = spawnSync(ffmpeg, ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=440:duration=5', '-ac', '1', '-ar', '22050',
    '-c:a', 'libvorbis', join(folder, 'media', 'tone.ogg')], { encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  for (const [name, source] of [['harbour.mp4', 'testsrc2'], ['drone.mp4', 'mandelbrot']]) {
    const video = spawnSync(ffmpeg, ['-v', 'error', '-y', '-f', 'lavfi', '-i', `${source}=size=640x360:rate=25`, '-t', '4',
      '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-movflags', '+faststart', join(folder, 'media', name)], { encoding: 'utf8' });
    assert.equal(video.status, 0, video.stderr);
  }
  await start_app();
  // The agent on the endpoint the program reports once it listens.
  const endpoint = await until('the MCP endpoint', async () => {
    const status = await current().app.call('mcp_status', {});
    return status.ok && status.value.listening && status.value.url ? status.value : undefined;
  });
  Object.assign(process.env, { MCP_URL: endpoint.url, MCP_TOKEN: endpoint.token });
  const peer = await sdkPeer();
  agent = peer.newClient();
  await agent.connect(peer.httpTransport());
  await call('create_project', { path: folder, title: 'Sound check' });
  await h.until_page(() => document.querySelectorAll('[data-testid=page-row]').length > 0, 'the new project\'s pages', 10000);
});

after(async () => {
  await agent?.close().catch(() => undefined);
  await stop_app();
  rmSync(base, { recursive: true, force: true });
});

/** A case on the one program; skipped (failed under CI) when a peer is missing. */
function media_case(name, body) {
  test(name, async (t) => (missing ? skipOrFail(t, `needs ${missing}`) : body()));
}

media_case('a recording without lines does not claim to be opening the microphone, nor shows it red', async () => {
  const made = await call('create_recording', { name: 'Narration', folder: 'voice' });
  await call('show_in_app', { path: made.path ?? 'voice/Narration' });
  await h.until_page(() => !!document.querySelector('[data-testid=recording-empty]'), 'the empty recording', 10000);
  // The view has settled: what it says now it says for as long as there is no line.
  await h.frames();
  const picker = await current().app.driver.executeScript(() => {
    const element = document.querySelector('[data-testid=recording] .mic-picker');
    return { title: element?.getAttribute('title'), off: element?.querySelector('.mic-icon')?.classList.contains('off') };
  });
  assert.deepEqual(picker, { title: 'The microphone opens once there is a line to read.', off: false });
  await h.screenshot('recording-without-lines');
});

media_case('an Ogg Vorbis sound in a page shows its whole length, before it plays and once it does', async () => {
  await call('write_text_file', { path: 'tarnwick/Sounds.md', content: '# Sounds\n\n![The tone](/media/tone.ogg)\n' });
  await call('show_in_app', { path: 'tarnwick/Sounds.md' });
  const player = '.page-scroll .markdown .media.audio [data-audio-player]';
  const total = () => current().app.driver.executeScript((css) => document.querySelector(`${css} [data-ap-total]`)?.getAttribute('data-t'), player);
  await h.until_page((css) => (document.querySelector(`${css} [data-ap-total]`)?.getAttribute('data-t') ?? '0:00') !== '0:00',
    'the sound\'s length is read', 10000, player);
  assert.equal(await total(), '0:05');
  await (await h.find(`${player} [data-ap=play]`)).click();
  await h.until_page((css) => document.querySelector(`${css} audio`).currentTime > 0.3, 'it plays', 10000, player);
  assert.equal(await total(), '0:05');
  await h.screenshot('page-with-ogg-sound');
});

/** The share of the element's box, as the window draws it, that is not near black. */
async function lit_share(element) {
  const driver = current().app.driver;
  await h.frames();
  return lit_share_of_box(driver, await driver.executeScript((target) => {
    const r = target.getBoundingClientRect();
    return [r.left + 2, r.top + 2, r.width - 4, r.height - 4];
  }, element));
}

media_case('a timeline\'s video options keep their pictures after the person chooses one and plays', async () => {
  const option = (path) => ({ source: `media/${path}` });
  await call('add_scenes', { timeline: 'media/Video', scenes: Array.from({ length: 8 }, (_, i) => ({ duration: 2, notes: `Scene ${i + 1}`,
    parts: [{ name: 'Picture', options: i % 2 ? [option('drone.mp4'), option('harbour.mp4')] : [option('harbour.mp4'), option('drone.mp4')] }] })) });
  await call('show_in_app', { path: 'media/Video' });
  const driver = current().app.driver;
  const options = '.page-scroll [data-scene] .alt';
  await h.until_page((css) => document.querySelectorAll(`${css} video`).length === 16, 'the scenes\' video options', 15000, options);
  // The person's own clicks: a choice in the fourth scene, which keeps the
  // focus there, then play and pause, which take the view away from it
  // while the scenes around it are still loading their options.
  const buttons = await driver.executeScript((css) => [...document.querySelectorAll(css)], options);
  await driver.executeScript((target) => target.scrollIntoView({ block: 'center' }), buttons[7]);
  await h.until_page((css) => [...document.querySelectorAll(`${css} video`)].slice(6, 8).every((video) => video.readyState >= 2),
    'the fourth scene\'s options loaded', 15000, options);
  await buttons[7].click();
  const play = await h.find('.page-scroll [data-testid=play]');
  await driver.executeScript((target) => target.scrollIntoView({ block: 'center' }), play);
  await play.click();
  await h.until_page(() => !document.querySelector('.page-scroll video.stage-media')?.paused, 'the stage video plays', 10000);
  await play.click();
  // Every option, one by one in the view from the scene above the choice
  // down, then the first ones: drawn once it has decoded its picture; a
  // black one never is.
  const shares = [];
  for (const button of [...buttons.slice(4), ...buttons.slice(0, 4)]) {
    await driver.executeScript((target) => target.scrollIntoView({ block: 'center' }), button);
    let share = 0;
    await driver.wait(async () => (share = await lit_share(button)) > 0.5, 3000).catch(() => undefined);
    shares.push(share.toFixed(2));
  }
  await h.screenshot('timeline-video-options-after-playing');
  assert.ok(shares.every((share) => share > 0.5), `the share of each option's picture drawn: ${shares.join(', ')}`);
});
