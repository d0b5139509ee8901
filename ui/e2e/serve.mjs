// Serves the built page on loopback for the browser suites and benches,
// with the mock host put in front of the page's own scripts.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.png': 'image/png', '.wasm': 'application/wasm', '.json': 'application/json',
};

/**
 * Starts the server; `extra` maps further URL paths to files (benches,
 * fixture pages); `policy` is a content-security policy sent with every
 * answer, as the window sends its own.
 */
export async function serve(dist, { mock = new URL('./mock_host.js', import.meta.url), extra = {}, policy } = {}) {
  const mock_text = await readFile(mock, 'utf8');
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (policy)
      response.setHeader('content-security-policy', policy);
    try {
      if (path === '/__mock_host.js') {
        response.writeHead(200, { 'content-type': 'text/javascript' });
        response.end(mock_text);
        return;
      }
      if (path === '/blank.html') {
        response.writeHead(200, { 'content-type': 'text/html' });
        response.end('<!doctype html><title>blank</title>');
        return;
      }
      const file = extra[path] ?? join(dist, normalize(path === '/' ? '/index.html' : path).replace(/^(\.\.[/\\])+/, ''));
      let body = await readFile(file);
      if (path === '/' || path.endsWith('/index.html'))
        body = body.toString('utf8').replace('<head>', '<head>\n    <script src="/__mock_host.js"></script>');
      response.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((resolve) => server.close(resolve)) };
}
