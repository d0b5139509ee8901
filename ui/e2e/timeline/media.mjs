// Real media for the timeline suite and bench: pictures, videos and sounds
// that ffmpeg makes, and a loopback media server for them with the byte
// ranges that seeking in a video needs.
import { execFileSync, spawnSync } from 'node:child_process';
import { createReadStream, existsSync, mkdirSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join } from 'node:path';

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

const TYPES = { '.png': 'image/png', '.mp4': 'video/mp4', '.wav': 'audio/wav' };

/** Serves the files under `root` (by their absolute paths) on loopback; answers its origin. */
export async function serve_media(root) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (!path.startsWith(root + '/') || path.includes('/../') || !existsSync(path)) {
      response.writeHead(404);
      response.end();
      return;
    }
    const size = statSync(path).size;
    const headers = { 'content-type': TYPES[extname(path)] ?? 'application/octet-stream', 'accept-ranges': 'bytes' };
    const range = /^bytes=(\d*)-(\d*)$/.exec(request.headers.range ?? '');
    if (!range) {
      response.writeHead(200, { ...headers, 'content-length': size });
      createReadStream(path).pipe(response);
      return;
    }
    const start = range[1] === '' ? Math.max(0, size - Number(range[2])) : Number(range[1]);
    const end = range[1] !== '' && range[2] !== '' ? Math.min(Number(range[2]), size - 1) : size - 1;
    response.writeHead(206, { ...headers, 'content-length': end - start + 1, 'content-range': `bytes ${start}-${end}/${size}` });
    createReadStream(path, { start, end }).pipe(response);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((done) => server.close(done)) };
}
