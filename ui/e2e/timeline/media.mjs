// Real media for the timeline suite and bench: pictures, videos and sounds
// that ffmpeg makes (the page server's media server serves them).
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

const ffmpeg = process.env.TARNWICK_OSSEL_FFMPEG || 'ffmpeg';

export function ffmpeg_missing() {
  return spawnSync(ffmpeg, ['-version'], { stdio: 'ignore' }).error ? 'ffmpeg' : undefined;
}

export const PICTURES = ['harbour.png', 'lighthouse.png', 'lighthouse-night.png', 'lighthouse-wide.png', 'coast.png'];
export const VIDEOS = ['harbour.mp4', 'drone.mp4'];
export const SOUNDS = ['music.wav', 'piano.wav', 'voice.wav', 'voice-2.wav'];

/** Makes every file above in `folder`/media. */
export function make_media(folder) {
  mkdirSync(join(folder, 'media'), { recursive: true });
  const make = (name, ...args) => execFileSync(ffmpeg, ['-v', 'error', '-y', ...args, join(folder, 'media', name)]);
  const sources = ['smptebars', 'smptehdbars', 'mandelbrot', 'rgbtestsrc', 'testsrc'];
  PICTURES.forEach((name, i) => make(name, '-f', 'lavfi', '-i', `${sources[i]}=size=1280x720`, '-frames:v', '1'));
  VIDEOS.forEach((name, i) => make(name, '-f', 'lavfi', '-i', `${['testsrc2', 'mandelbrot'][i]}=size=640x360:rate=25`, '-t', '10',
    '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-movflags', '+faststart'));
  SOUNDS.forEach((name, i) => make(name, '-f', 'lavfi', '-i', `sine=frequency=${[440, 523, 330, 392][i]}:duration=12`));
}
