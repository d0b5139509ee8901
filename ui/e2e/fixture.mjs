// Real project folders for the browser suites: a set-up project with pages,
// folders, a hidden file and media made by ffmpeg (a picture, a sound long
// enough to skip through, and an MP4 to seek in), and a folder that is not
// set up. Without ffmpeg the picture is a small hand-made one and the sound
// and the video are missing (`media_missing` says so).
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const TINY_PNG = Buffer.from(
  '89504e470d0a1a0a0000000d4948445200000004000000040806000000a9f19e7e0000001549444154789c63fccf80041819a0b201e3'
    + 'a80100a7f60fe1f1a3f6d70000000049454e44ae426082', 'hex');

function ffmpeg(args) {
  return spawnSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args], { stdio: 'ignore' }).status === 0;
}

export function make_fixture() {
  const base = mkdtempSync(join(tmpdir(), 'tarnwick-e2e-projects-'));
  const trip = join(base, 'Coast trip');
  const loose = join(base, 'Loose folder');
  const outside = join(base, 'outside');
  for (const folder of ['tarnwick', 'media', 'clips', 'docs/old'])
    mkdirSync(join(trip, folder), { recursive: true });
  mkdirSync(loose, { recursive: true });
  mkdirSync(outside, { recursive: true });
  writeFileSync(join(trip, 'tarnwick', 'project.json'), `${JSON.stringify({ title: 'Coast trip', group: 'Travel' }, null, 2)}\n`);
  writeFileSync(join(trip, 'tarnwick', 'Video.md'), '# Video\n\nThe cut of the coast trip.\n');
  writeFileSync(join(trip, 'tarnwick', 'Script.md'), '# Script\n\nA walk along the cliffs.\n');
  writeFileSync(join(trip, 'clips', 'take.final.txt'), 'notes on the take\n');
  writeFileSync(join(trip, 'docs', 'old', 'draft.md'), '# Draft\n');
  writeFileSync(join(trip, 'notes.md'), '# Notes\n');
  writeFileSync(join(trip, '.env'), 'SECRET=1\n');
  writeFileSync(join(loose, 'readme.txt'), 'not a project yet\n');
  writeFileSync(join(outside, 'dropped.txt'), 'dropped from another program\n');
  const png = join(trip, 'media', 'photo.png');
  const sound = join(trip, 'media', 'tone.wav');
  const video = join(trip, 'media', 'clip.mp4');
  const made = ffmpeg(['-f', 'lavfi', '-i', 'testsrc=size=640x360:rate=1', '-frames:v', '1', png])
    && ffmpeg(['-f', 'lavfi', '-i', 'sine=frequency=440:duration=20', '-ac', '1', '-ar', '22050', sound])
    && ffmpeg(['-f', 'lavfi', '-i', 'testsrc=size=320x180:rate=25:duration=8', '-c:v', 'libx264', '-pix_fmt', 'yuv420p',
      '-g', '25', '-movflags', '+faststart', video]);
  if (!made)
    writeFileSync(png, TINY_PNG);
  return {
    base, trip, loose, outside,
    media_missing: made ? undefined : 'ffmpeg (for the sound and the video of the viewer flow)',
    cleanup: () => rmSync(base, { recursive: true, force: true }),
  };
}
