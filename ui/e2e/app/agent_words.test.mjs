// What the program tells a person and an agent where its parts meet, on
// the real program with the official MCP SDK client: a file written through
// a link and its review, the words of refusals (wrong argument types, names too long, the
// release branch), data URLs as RFC 2397 writes them, the update tool's
// description, and export without ffmpeg in the window and to the agent.
// One program start for all of it (run under scripts/with-display.sh).
import assert from 'node:assert/strict';
import { existsSync, lstatSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { missingPeer, sdkPeer, skipOrFail } from '../../../test-support/e2e/harness.mjs';
import { program, program_windows } from './program.mjs';

const missing = missingPeer() ?? (program && existsSync(program) ? null : 'the program (TARNWICK_APP; ctest sets it)');
const text_of = (result) => result.content?.map((part) => part.text ?? '').join('') ?? '';
// A 1x1 PNG, for a scene that export would render.
const pixel = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
const no_ffmpeg = "exporting needs ffmpeg, which was not found. Install it with your distribution's package manager "
  + '(`sudo apt install ffmpeg` on Debian and Ubuntu, `sudo pacman -S ffmpeg` on Arch) and export again';

test('what the program says to an agent and a person where its parts meet', async (t) => {
  if (missing)
    return skipOrFail(t, missing);
  const base = mkdtempSync(join(tmpdir(), 'tarnwick-words-'));
  // The program finds no ffmpeg: its search path holds only the driver that starts it.
  const bin = join(base, 'bin');
  mkdirSync(bin);
  const driver_program = (process.env.PATH ?? '').split(':').map((folder) => join(folder, 'WebKitWebDriver')).find((path) => existsSync(path));
  symlinkSync(driver_program, join(bin, 'WebKitWebDriver'));
  const windows = program_windows();
  const { h } = windows;
  const env = { PATH: bin, TARNWICK_OSSEL_FFMPEG: '' };
  const { config } = await windows.start_app({ env });
  let client;
  try {
    // The endpoint the program writes in its configuration folder once it listens.
    const endpoint = join(config, 'mcp.json');
    await h.until_here(() => existsSync(endpoint), 'the MCP endpoint is listening', 10000);
    const { url, token } = JSON.parse(readFileSync(endpoint, 'utf8'));
    const peer = await sdkPeer();
    client = peer.newClient('words');
    await client.connect(peer.httpTransport(url, token));

    const folder = join(base, 'Words');
    const made = await client.callTool({ name: 'create_project', arguments: { path: folder, title: 'Words' } });
    assert.ok(!made.isError, text_of(made));

    // A link to a file of the project is that file for the agent's write, as
    // for its read: the file takes the text and the review, the link stays.
    const plan = join(folder, 'notes/plan.txt');
    await client.callTool({ name: 'write_text_file', arguments: { path: 'notes/plan.txt', content: 'The plan.\n' } });
    symlinkSync('notes/plan.txt', join(folder, 'plan link.txt'));
    const wrote = await client.callTool({ name: 'write_text_file', arguments: { path: 'plan link.txt', content: 'The plan, changed through the link.\n' } });
    assert.deepEqual(wrote.structuredContent, { inReview: true, path: 'plan link.txt' }, text_of(wrote));
    assert.ok(lstatSync(join(folder, 'plan link.txt')).isSymbolicLink(), 'the link stays a link');
    assert.equal(readFileSync(plan, 'utf8'), 'The plan, changed through the link.\n');
    // The window shows the file's change for review, and keeping it is kept through either name.
    await client.callTool({ name: 'show_in_app', arguments: { path: 'notes/plan.txt' } });
    await h.until_page(() => !!document.querySelector('[data-testid=review-keep]'), 'the change is offered for review', 10000);
    await h.screenshot('words-review-through-link');
    await (await h.find('[data-testid=review-keep]')).click();
    await h.until_page(() => !document.querySelector('[data-testid=review-bar]'), 'the review is kept', 10000);
    const read = await client.callTool({ name: 'read_text_file', arguments: { path: 'plan link.txt' } });
    assert.deepEqual(read.structuredContent, { content: 'The plan, changed through the link.\n', inReview: false, path: 'plan link.txt' });

    // Refusals say what is wrong, and with which argument.
    const refusals = [
      ['a name longer than a file system takes', 'write_text_file', { path: `${'n'.repeat(300)}.md`, content: 'x' },
        '"path" holds a name of 303 bytes; a file or folder name can be at most 255 bytes'],
      ['a run id that is text', 'update_app', { run_id: 'latest' }, "run_id must be the run's id, a whole number above 0"],
      ['a source that is a number', 'update_app', { source: 1 }, '"source" must be "release" or "ci"'],
      ['a flag that is text', 'update_app', { check_only: 'yes' }, '"check_only" must be true or false'],
      ['a build of the release branch', 'update_app', { branch: 'release', build: true },
        'a build of release publishes it and redeploys ossel.tarnwick.dev, so update_app never starts one; it builds trial builds of other branches only'],
      ['a data URL whose % leads no byte', 'import_media', { source: 'data:text/plain,100%', folder: 'media' },
        'the data URL is not valid percent-encoded data: each "%" must be followed by two hexadecimal digits'],
    ];
    for (const [name, tool, args, words] of refusals) {
      const refused = await client.callTool({ name: tool, arguments: args });
      assert.ok(refused.isError, `${name}: ${text_of(refused)}`);
      assert.equal(text_of(refused), words, name);
    }

    // A data URL without ;base64 carries percent-encoded bytes (RFC 2397).
    const svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>";
    const imported = await client.callTool({ name: 'import_media', arguments: { source: `data:image/svg+xml,${encodeURIComponent(svg)}`, folder: 'media' } });
    assert.deepEqual(imported.structuredContent, { path: 'media/media.svg' }, text_of(imported));
    assert.equal(readFileSync(join(folder, 'media/media.svg'), 'utf8'), svg);

    // The update tool describes this build as it is.
    const { tools } = await client.listTools();
    const update = tools.find((tool) => tool.name === 'update_app');
    assert.ok(!update.description.includes('Windows only'), update.description);
    assert.ok(update.description.includes('a release build updates from ossel.tarnwick.dev,'), update.description);
    assert.ok(update.inputSchema.properties.source.description.startsWith('"release": the build published at ossel.tarnwick.dev.'));

    // Export without ffmpeg says how to install it, to the agent and in the window.
    const scene = await client.callTool({ name: 'add_scene', arguments: { timeline: 'media/Video', parts: [{ name: 'Visual', options: [{ source: pixel }] }] } });
    assert.ok(!scene.isError, text_of(scene));
    const exported = await client.callTool({ name: 'export_timeline', arguments: { timeline: 'media/Video' } });
    assert.equal(text_of(exported), no_ffmpeg);
    await client.callTool({ name: 'show_in_app', arguments: { path: 'media/Video' } });
    await h.screenshot('words-timeline-shown');
    await h.until_page(() => !!document.querySelector('[data-testid=export]'), 'the timeline with its Export button', 10000);
    const button = await h.find('[data-testid=export]');
    await button.click();
    await h.until_page((words) => document.querySelector('[data-testid=toast]')?.textContent === words, 'the toast names the package manager', 10000, no_ffmpeg);
    await h.screenshot('words-export-without-ffmpeg');
  } finally {
    await client?.close().catch(() => undefined);
    await windows.stop_app();
    rmSync(base, { recursive: true, force: true });
  }
  return undefined;
});
