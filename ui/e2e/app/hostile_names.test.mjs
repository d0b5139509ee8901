// File names an agent or another program may leave in a project, shown in
// the real window: quotes, angle brackets that read as markup, ampersands,
// control bytes, bytes that are not UTF-8, names of the file system's full
// 255 bytes, a right-to-left override and a folder 45 levels deep. Each
// must show as text (bytes that are not UTF-8 as U+FFFD) in the files
// panel, the viewer, the search and a page's links, and nothing of it may
// run: the names that read as markup would set window.__hit. An action on
// such a file works, or refuses with words.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { missingPeer, skipOrFail } from '../../../test-support/e2e/harness.mjs';
import { TINY_PNG } from '../fixture.mjs';
import { program, program_windows } from './program.mjs';

const missing = missingPeer() ?? (program && existsSync(program) ? null : 'the program (TARNWICK_APP; ctest sets it)');
const { driver, h, start_app, stop_app, absent } = program_windows();
const { until_page, find, text_of, context_click, screenshot } = h;

/** A short WAV of silence (8 kHz, 8-bit mono), so the sound player loads without ffmpeg. */
function silent_wav(seconds) {
  const samples = 8000 * seconds;
  const wav = Buffer.alloc(44 + samples, 0x80);
  wav.write('RIFF', 0, 'latin1');
  wav.writeUInt32LE(36 + samples, 4);
  wav.write('WAVEfmt ', 8, 'latin1');
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(8000, 24);
  wav.writeUInt32LE(8000, 28);
  wav.writeUInt16LE(1, 32);
  wav.writeUInt16LE(8, 34);
  wav.write('data', 36, 'latin1');
  wav.writeUInt32LE(samples, 40);
  return wav;
}

const bytes = (...parts) => Buffer.concat(parts.map((part) => (typeof part === 'string' ? Buffer.from(part, 'utf8') : Buffer.from(part))));

// Each hostile entry: its name on disk (bytes), the name the window shows,
// and what it holds.
const long_accented = `${'é'.repeat(125)}x.txt`;
const long_plain = `${'n'.repeat(251)}.txt`;
const script_folder = '<script>window.__hit=2<';
const deep = Array.from({ length: 45 }, (_, i) => `level-${String(i + 1).padStart(2, '0')}`);
const NAMES = [
  { disk: bytes(`it's "quoted".md`), shown: `it's "quoted".md`, body: '# Quoted\n\nA page whose name carries quotes.\n' },
  { disk: bytes('<img src=x onerror=window.__hit=1>.png'), shown: '<img src=x onerror=window.__hit=1>.png', body: TINY_PNG },
  { disk: bytes('Tom & Jerry &amp; &lt;b&gt;.wav'), shown: 'Tom & Jerry &amp; &lt;b&gt;.wav', body: silent_wav(3) },
  { disk: bytes('two\nlines.txt'), shown: 'two\nlines.txt', body: 'a name with a line feed\n' },
  { disk: bytes('bell\x01esc\x1b[31mred\x7fdel.txt'), shown: 'bell\x01esc\x1b[31mred\x7fdel.txt', body: 'control bytes\n' },
  { disk: bytes('bad-', [0xff], '-byte.txt'), shown: 'bad-\uFFFD-byte.txt', body: 'a byte that is not UTF-8\n' },
  { disk: bytes('lone-', [0xc3], '.png'), shown: 'lone-\uFFFD.png', body: TINY_PNG },
  { disk: bytes(long_accented), shown: long_accented, body: '255 bytes of name, most of them two-byte letters\n' },
  { disk: bytes(long_plain), shown: long_plain, body: '255 bytes of name\n' },
  { disk: bytes('photo\u202Egnp.exe'), shown: 'photo\u202Egnp.exe', body: 'not a picture\n' },
  { disk: bytes('what? #2 100%.txt'), shown: 'what? #2 100%.txt', body: 'a name a link would cut short\n' },
];

function make_project() {
  const base = mkdtempSync(join(tmpdir(), 'tarnwick-hostile-names-'));
  const root = join(base, 'Hostile names');
  const root_bytes = Buffer.from(root);
  const at = (...parts) => Buffer.concat([root_bytes, ...parts.flatMap((part) => [Buffer.from('/'), Buffer.isBuffer(part) ? part : Buffer.from(part)])]);
  mkdirSync(join(root, 'tarnwick'), { recursive: true });
  writeFileSync(join(root, 'tarnwick', 'project.json'), `${JSON.stringify({ title: 'Hostile names' }, null, 2)}\n`);
  for (const name of NAMES)
    writeFileSync(at(name.disk), name.body);
  mkdirSync(at(script_folder));
  writeFileSync(at(script_folder, 'script>.wav'), silent_wav(2));
  mkdirSync(join(root, ...deep), { recursive: true });
  writeFileSync(join(root, ...deep, 'deep-file.txt'), 'at the bottom\n');
  for (const name of [long_accented, long_plain])
    assert.equal(Buffer.byteLength(name), 255, 'the long names fill the file system\'s limit');
  // A page linking to them, named with markup itself.
  const enc = encodeURIComponent;
  writeFileSync(join(root, 'tarnwick', 'Links & <b>bold<.md'), [
    '# Links',
    '',
    `[the quoted page](/${enc(`it's "quoted".md`)})`,
    '',
    `[the markup picture](/${enc('<img src=x onerror=window.__hit=1>.png')})`,
    '',
    `[the deep file](/${deep.join('/')}/deep-file.txt)`,
    '',
    `![a picture named with markup](</\\<img src=x onerror=window.__hit=1\\>.png>)`,
    '',
    `![a sound in the script folder](/${enc(script_folder)}/${enc('script>.wav')})`,
    '',
    `![the ampersands](/${enc('Tom & Jerry &amp; &lt;b&gt;.wav')})`,
    '',
    '```tarnwick',
    'gallery: <b>Pictures</b>',
    '- /<img src=x onerror=window.__hit=1>.png | <i onmouseover=window.__hit=3>caption</i> & "quotes"',
    'links: <b>Files</b>',
    `- the cut-short name | /${enc('what? #2 100%.txt')}`,
    `- the long name | /${enc(long_accented)}`,
    '```',
    '',
  ].join('\n'));
  return { base, root, at, cleanup: () => rmSync(base, { recursive: true, force: true }) };
}

const row_css = (path) => `.row[data-path="${path.replace(/["\\]/g, '\\$&').replace(/\n/g, '\\a ')}"]`;

/** Nothing a name carried ran or was added, and the page stayed where it was. */
async function nothing_ran(where) {
  const found = await driver.executeScript(() => ({
    hit: window.__hit ?? null,
    injected: [...document.querySelectorAll('img, script, iframe')].filter((element) => element.closest('[data-testid=tree], [data-testid=search-results], .pane-head, .page-row, [data-testid=toast]')).length,
    address: location.pathname,
  }));
  assert.equal(found.hit, null, `${where}: a name's markup ran`);
  assert.equal(found.injected, 0, `${where}: a name's markup became an element`);
  assert.equal(found.address, '/index.html', `${where}: the page navigated away`);
}

const shown_names = () => driver.executeScript(() => [...document.querySelectorAll('[data-testid=tree] .row .name')].map((name) => name.textContent));

test('hostile file names show as text in the files panel, the viewer, the search and a page, and nothing of them runs; actions on them work or refuse in words', async (t) => {
  if (missing)
    return skipOrFail(t, missing);
  const project = make_project();
  try {
    await start_app({ roots: [project.root] });
    const gone = await absent(['project_open', 'project_request']);
    if (gone.length)
      return skipOrFail(t, `needs the shell's ${gone.join(', ')} (not in this build)`);
    await (await find(`[data-testid=project][data-root="${project.root}"]`)).click();
    await until_page(() => document.querySelectorAll('[data-testid=page-row]').length === 1, 'the project\'s page');
    assert.equal(await text_of('[data-testid=page-row]'), 'Links & <b>bold<', 'the page\'s name shows as text');
    await (await find('[data-testid=files-toggle]')).click();
    await until_page(() => document.querySelectorAll('[data-testid=tree] .row').length >= 12, 'the root listing');

    // The files panel: every name as text, the bad bytes as U+FFFD.
    const names = await shown_names();
    for (const name of [...NAMES.map((entry) => entry.shown), script_folder, 'level-01'])
      assert.ok(names.includes(name), `the tree shows ${JSON.stringify(name)}; it shows ${JSON.stringify(names)}`);
    await nothing_ran('the tree');
    await h.layout_holds('.workspace');
    await screenshot('hostile-names-tree');

    // The viewer, for each kind: a text file's text, a page, a picture, a sound.
    await (await find(row_css('two\nlines.txt'))).click();
    await until_page(() => document.querySelector('.viewer.text-file .pane-head p')?.textContent === 'two\nlines.txt', 'the text view of the line-feed name');
    await until_page(() => document.querySelector('.viewer.text-file')?.textContent.includes('a name with a line feed'), 'its text');
    await (await find(row_css(`it's "quoted".md`))).click();
    await until_page(() => document.querySelector('.page-scroll .markdown h1')?.textContent === 'Quoted', 'the quoted page reads as a page');
    await (await find(row_css('<img src=x onerror=window.__hit=1>.png'))).click();
    const width = await until_page(() => document.querySelector('img.viewer-media')?.naturalWidth, 'the picture named with markup loads');
    assert.equal(width, 4);
    assert.equal(await text_of('.viewer .pane-head h1'), '<img src=x onerror=window.__hit=1>.png');
    await (await find('[data-testid=viewer-full-screen]')).click();
    await until_page(() => document.querySelector('[data-testid=full-screen-name]')?.textContent === '<img src=x onerror=window.__hit=1>.png',
      'the full-screen view names the picture as text');
    await screenshot('hostile-names-full-screen');
    await (await find('[data-testid=full-screen-close]')).click();
    await until_page(() => !document.querySelector('[data-testid=full-screen]'), 'the full-screen view closes');
    await (await find(row_css('Tom & Jerry &amp; &lt;b&gt;.wav'))).click();
    await until_page(() => document.querySelector('.viewer-audio [data-ap-total]')?.getAttribute('data-t') === '0:03', 'the sound with ampersands loads');
    await (await find(row_css(script_folder))).click();
    await (await find(row_css(`${script_folder}/script>.wav`))).click();
    await until_page(() => document.querySelector('.viewer-audio [data-ap-total]')?.getAttribute('data-t') === '0:02', 'the sound in the script folder loads');
    await (await find(row_css(long_accented))).click();
    await until_page((name) => document.querySelector('.viewer.text-file .pane-head p')?.textContent === name, 'the 255-byte name opens', 5000, long_accented);
    await screenshot('hostile-names-long-name');
    // A name that is not UTF-8 reaches the page as U+FFFD; it names no file on disk, so its text cannot be read.
    await (await find(row_css('bad-\uFFFD-byte.txt'))).click();
    await until_page(() => document.querySelector('.viewer.text-file .pane-head p')?.textContent === 'bad-\uFFFD-byte.txt', 'the bad-byte name opens');
    await screenshot('hostile-names-bad-byte');
    await (await find(row_css('photo\u202Egnp.exe'))).click();
    await until_page(() => document.querySelector('.viewer .pane-head h1')?.textContent === 'photo\u202Egnp.exe', 'the right-to-left name');
    await screenshot('hostile-names-right-to-left');
    // The name's override ends with the path: the size is drawn after it, not turned round in front of it.
    const drawn = await driver.executeScript(() => {
      const head = document.querySelector('.viewer .pane-head p');
      const path = head.querySelector('bdi') ?? head.firstChild;
      const rest = document.createRange();
      rest.setStartAfter(path);
      rest.setEnd(head, head.childNodes.length);
      const whole = document.createRange();
      whole.selectNodeContents(path);
      return { path_right: whole.getBoundingClientRect().right, rest_left: rest.getBoundingClientRect().left };
    });
    assert.ok(drawn.rest_left >= drawn.path_right - 1, `the size is drawn at ${drawn.rest_left}, inside the path that ends at ${drawn.path_right}`);
    // A picture whose name is not UTF-8 names no file the media server has: the browser's broken picture, and the window goes on.
    await (await find(row_css('lone-\uFFFD.png'))).click();
    await until_page(() => document.querySelector('img.viewer-media')?.complete && document.querySelector('img.viewer-media').naturalWidth === 0
      && document.querySelector('.viewer .pane-head h1')?.textContent === 'lone-\uFFFD.png', 'the bad-byte picture shows broken');
    await nothing_ran('the viewer');

    // The search: hits shown as text, the deep file revealed 45 levels down.
    const search = await find('[data-testid=search]');
    await search.sendKeys('onerror');
    await until_page(() => document.querySelector('[data-testid=search-results] .row .name')?.textContent === '<img src=x onerror=window.__hit=1>.png', 'the hit named with markup');
    await search.sendKeys(Key.ESCAPE);
    await search.sendKeys('\uFFFD');
    await until_page(() => document.querySelectorAll('[data-testid=search-results] .row').length === 2, 'both bad-byte names are found by U+FFFD');
    await search.sendKeys(Key.ESCAPE);
    await search.sendKeys('deep-file');
    await until_page(() => document.querySelector('[data-testid=search-results] .row .where')?.textContent.endsWith('/level-45'), 'the deep hit names its folder');
    await screenshot('hostile-names-search');
    await (await find('[data-testid=search-results] .row')).click();
    const deep_path = `${deep.join('/')}/deep-file.txt`;
    await until_page((path) => document.querySelector('.row.focused')?.dataset.path === path
      && document.querySelector('.viewer.text-file .pane-head p')?.textContent === path, 'revealed 45 levels down and opened', 10000, deep_path);
    await screenshot('hostile-names-deep');
    await nothing_ran('the search');
    await (await find('[data-testid=search]')).sendKeys(Key.ESCAPE);

    // A page's links and media to such files.
    await (await find('[data-testid=page-row]')).click();
    await until_page(() => document.querySelector('.page-scroll .markdown h1')?.textContent === 'Links', 'the page of links');
    await until_page(() => document.querySelector('.page-scroll .markdown img')?.naturalWidth === 4, 'the page\'s picture named with markup loads');
    await until_page(() => [...document.querySelectorAll('.page-scroll .markdown .media.audio [data-ap-total]')].map((total) => total.getAttribute('data-t')).join() === '0:02,0:03',
      'both sounds of the page load', 10000);
    assert.equal(await text_of('[data-testid=gallery] figcaption'), '<i onmouseover=window.__hit=3>caption</i> & "quotes"', 'the caption shows as text');
    await until_page(() => document.querySelector('[data-testid=gallery] img')?.naturalWidth === 4, 'the gallery\'s picture named with markup loads');
    await screenshot('hostile-names-page');
    for (const [label, path] of [['the markup picture', '<img src=x onerror=window.__hit=1>.png'], ['the deep file', deep_path], ['the quoted page', `it's "quoted".md`],
      ['the cut-short name', 'what? #2 100%.txt'], ['the long name', long_accented]]) {
      // Each link opens its file in the main column; the page is opened again for the next.
      await (await find('[data-testid=page-row]')).click();
      await until_page(() => document.querySelector('.page-scroll .markdown h1')?.textContent === 'Links', 'the page of links');
      await driver.executeScript((text) => [...document.querySelectorAll('.page-scroll a')].find((a) => a.textContent === text).click(), label);
      await until_page((at) => document.querySelector('.row.focused')?.dataset.path === at
        && document.querySelector('.viewer .pane-head p')?.textContent.startsWith(at), `the link to ${path} reveals and opens it`, 5000, path);
    }
    await nothing_ran('the page');

    // Actions: a rename and an archive of hostile names work; the bad-byte name refuses in words.
    await context_click(await find(row_css(`it's "quoted".md`)));
    await driver.executeScript(() => [...document.querySelectorAll('button.menu-item')].find((b) => b.textContent === 'Rename').click());
    const field = await find('[data-testid=rename]');
    // The stem is selected: typing replaces it and keeps the extension.
    await field.sendKeys('renamed <i>"again"<i> &amp;', Key.ENTER);
    await h.until_here(() => readdirSync(project.root).includes('renamed <i>"again"<i> &amp;.md')
      && !readdirSync(project.root).includes(`it's "quoted".md`), 'renamed on disk');
    await until_page(() => !!document.querySelector('.row[data-path=\'renamed <i>"again"<i> &amp;.md\']'), 'the renamed row');

    await context_click(await find(row_css('bell\x01esc\x1b[31mred\x7fdel.txt')));
    await driver.executeScript(() => [...document.querySelectorAll('button.menu-item')].find((b) => b.textContent === 'Archive').click());
    await h.until_here(() => existsSync(join(project.root, '.archive', 'bell\x01esc\x1b[31mred\x7fdel.txt')), 'the control-byte name is archived');

    await context_click(await find(row_css('bad-\uFFFD-byte.txt')));
    await driver.executeScript(() => [...document.querySelectorAll('button.menu-item')].find((b) => b.textContent === 'Archive').click());
    // The name the window has is not the name on disk: the shell finds nothing under it and says so.
    await until_page(() => document.querySelector('[data-testid=toast]')?.firstChild?.textContent === '"bad-\uFFFD-byte.txt" does not exist',
      'the bad-byte name refuses in words');
    await screenshot('hostile-names-refused');
    assert.ok(existsSync(project.at(bytes('bad-', [0xff], '-byte.txt'))), 'the file with the bad byte is left where it was');
    await nothing_ran('the actions');
  } finally {
    await stop_app();
    project.cleanup();
  }
  return undefined;
});
