// Serves the built page on loopback for the browser suites and benches,
// with the mock host put in front of the page's own scripts and the
// window's content-security policy on the page, so a script, style or
// media load the window would refuse is refused here too. The policy is
// the window's own, printed by the shell's `tarnwick-page-policy` for this
// server's media origin. A second server on its own loopback port stands
// for the window's media server: it serves files from disk by absolute
// path, with byte ranges.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { open, readFile, stat } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.png': 'image/png', '.wasm': 'application/wasm', '.json': 'application/json', '.wav': 'audio/wav',
  '.mp4': 'video/mp4', '.webm': 'video/webm', '.mp3': 'audio/mpeg', '.jpg': 'image/jpeg', '.svg': 'image/svg+xml',
};

const policy_printer = () => process.env.TARNWICK_PAGE_POLICY;

/** What the server needs that is missing (the policy printer), or undefined. */
export function page_policy_missing() {
  const printer = policy_printer();
  if (!printer || !existsSync(printer))
    return 'the window\'s policy printer tarnwick-page-policy (TARNWICK_PAGE_POLICY; ctest sets it)';
  return undefined;
}

/** The window's content-security policy for a page whose media come from `media_origin`. */
export function page_policy(media_origin) {
  const missing = page_policy_missing();
  if (missing)
    throw new Error(`the page server needs ${missing}`);
  return execFileSync(policy_printer(), [media_origin], { encoding: 'utf8' }).trim();
}

// A module and what it imports as one classic script, to run before the page's own.
async function bundled_script(entry) {
  const { build } = await import('rolldown');
  const { output } = await build({ input: entry, write: false, logLevel: 'warn', output: { format: 'iife' } });
  return output[0].code;
}

function read_body(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    request.on('error', reject);
  });
}

// The media server: GET /<the absolute path, percent-encoded whole or part
// by part>, with Range.
async function start_media_server(log) {
  const server = createServer(async (request, response) => {
    const given = decodeURIComponent(new URL(request.url, 'http://x').pathname.slice(1));
    const path = given.startsWith('/') ? given : '/' + given;
    try {
      const info = await stat(path);
      if (!info.isFile())
        throw new Error('not a file');
      const type = TYPES[extname(path).toLowerCase()] ?? 'application/octet-stream';
      const range = /^bytes=(\d*)-(\d*)$/.exec(request.headers.range ?? '');
      let start = 0;
      let end = info.size - 1;
      if (range && (range[1] !== '' || range[2] !== '')) {
        if (range[1] === '') {
          start = Math.max(0, info.size - Number(range[2]));
        } else {
          start = Number(range[1]);
          if (range[2] !== '')
            end = Math.min(end, Number(range[2]));
        }
        if (start > end || start >= info.size) {
          response.writeHead(416, { 'content-range': `bytes */${info.size}` });
          response.end();
          return;
        }
      }
      const partial = range !== null;
      log.push({ path, status: partial ? 206 : 200, range: request.headers.range });
      response.writeHead(partial ? 206 : 200, {
        'content-type': type, 'accept-ranges': 'bytes', 'content-length': end - start + 1,
        ...(partial ? { 'content-range': `bytes ${start}-${end}/${info.size}` } : {}),
      });
      if (request.method === 'HEAD' || info.size === 0) {
        response.end();
        return;
      }
      const file = await open(path);
      file.createReadStream({ start, end }).pipe(response).on('close', () => void file.close());
    } catch {
      log.push({ path, status: 404 });
      // A file that went away after its head was sent ends the answer short.
      if (response.headersSent) {
        response.destroy();
        return;
      }
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((resolve) => server.close(resolve)) };
}

/**
 * Starts the servers. `extra` maps further URL paths to files (benches) or
 * to { type, body } (a suite's own modules); entries added to the answer's
 * `extra` later are served too. `host`, when given, answers the mock host's
 * calls that a scenario sends to the server ({ command, args } in,
 * { value, events } or { error } out).
 */
export async function serve(dist, { mock = new URL('./mock_host.ts', import.meta.url), extra = {}, host } = {}) {
  const mock_text = await bundled_script(fileURLToPath(mock));
  const media_log = [];
  const media = await start_media_server(media_log);
  const policy = page_policy(media.origin);
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    try {
      if (path === '/__mock_host.js') {
        response.writeHead(200, { 'content-type': 'text/javascript' });
        response.end(mock_text.replace('__MEDIA_ORIGIN__', JSON.stringify(media.origin)));
        return;
      }
      if (path === '/__host' && request.method === 'POST') {
        const call = JSON.parse(await read_body(request));
        const answer = host ? await host.call(call.command, call.args) : { error: 'no stand-in shell' };
        response.writeHead(200, { 'content-type': 'application/json' });
        response.end(JSON.stringify(answer));
        return;
      }
      if (path === '/blank.html') {
        response.writeHead(200, { 'content-type': 'text/html' });
        response.end('<!doctype html><title>blank</title>');
        return;
      }
      const given = extra[path];
      if (given && typeof given === 'object') {
        response.writeHead(200, { 'content-type': given.type });
        response.end(given.body);
        return;
      }
      const file = given ?? join(dist, normalize(path === '/' ? '/index.html' : path).replace(/^(\.\.[/\\])+/, ''));
      let body = await readFile(file);
      const type = TYPES[extname(file)] ?? 'application/octet-stream';
      const headers = { 'content-type': type };
      // As the window does: every page it serves carries the policy.
      if (type === 'text/html') {
        body = body.toString('utf8').replace('<head>', '<head>\n    <script src="/__mock_host.js"></script>');
        headers['content-security-policy'] = policy;
      }
      response.writeHead(200, headers);
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    media_origin: media.origin,
    media_log,
    policy,
    extra,
    close: async () => {
      await new Promise((resolve) => server.close(resolve));
      await media.close();
    },
  };
}
