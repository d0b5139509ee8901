// The pages suite: Markdown pages with their change marks, the change bar,
// the minimap, a reviewed text file and hostile pages, over the mock host;
// then, on real folders through the stand-in shell, a page opened from the
// pages panel with its marks and a sound in a page that plays through the
// sound player (flows.mjs). Screenshots of a page with marks, a reviewed
// text file and the minimap. How it runs: suite.mjs.
//   node --test e2e/pages.mjs
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { By, until } from 'selenium-webdriver';
import { transformWithOxc } from 'vite';
import { page_flows } from './flows.mjs';
import { assert } from './helpers.mjs';
import { hostile_page } from './hostile_page.mjs';
import { run_suite } from './suite.mjs';

// Another site on loopback: any request reaching it is a picture, frame or
// script that an agent's page managed to load.
const outside = [];
const other = createServer((request, response) => {
  outside.push(request.url);
  response.end('');
});
await new Promise((done) => other.listen(0, '127.0.0.1', done));
other.unref();
const other_origin = `http://127.0.0.1:${other.address().port}`;

const entry = (path, extra = {}) => ({ name: path.split('/').pop(), path, kind: 'file', media: 'text', hidden: false, ...extra });
const page = (path, updated = false) => ({ entry: entry(path), title: path.split('/').pop().replace(/\.md$/, ''), updated });

function scenario({ pages = [], texts = {}, reviews = {}, seen = {}, listing = [] }) {
  return {
    replies: {
      mcp_status: { listening: false }, project_list: [], agent_setups: [], settings: null,
      settings_change: { settings: { group_projects: false, show_hidden_files: false, show_archive: false }, revision: 1 },
      project_current: { name: 'Trip', root: '/home/me/Trip' }, open_link: null,
    },
    requests: {
      pages: { setUp: true, pages },
      list: listing,
      readText: { by_path: texts },
      readReview: { by_path: reviews },
      seePage: { by_path: seen },
      keepChanges: null,
      revertChanges: null,
    },
  };
}

const PLAN_SEEN = '# Trip plan\n\nWe drive to the coast on Friday.\n\n## Shots\n\n- The harbour at dawn\n- The lighthouse\n\nEnd.\n';
const PLAN_NOW = '# Trip plan\n\nWe drive to the coast on Saturday.\n\n## Shots\n\n- The harbour at dawn\n- A new drone shot\n- The lighthouse\n\n'
  + '```tarnwick\nstatus: Drafting the cut\n```\n\nEnd.\n';

const LONG = Array.from({ length: 120 }, (_, i) => `## Part ${i + 1}\n\nParagraph ${i + 1} of the long page, with some words to wrap.\n`).join('\n');

await run_suite('pages', async ({ driver, h, server, session }) => {
  const { open_page, frames } = h;
  // The selector helper, for a check in the engine itself.
  const selector = await readFile(new URL('../src/lib/selector.ts', import.meta.url), 'utf8');
  server.extra['/__e2e/selector.js'] = { type: 'text/javascript', body: (await transformWithOxc(selector, 'selector.ts')).code };

  const requests = () => driver.executeScript(() => window.__mock.calls.filter((call) => call.command === 'project_request')
    .map((call) => call.args.request));

  const HOSTILE = hostile_page(other_origin);

  const tests = {
    async 'a page changed since it was seen: marks against the text last seen, the change bar steps and hides them'() {
      await open_page(scenario({ pages: [page('tarnwick/Plan.md', true)], texts: { 'tarnwick/Plan.md': PLAN_NOW },
        reviews: { 'tarnwick/Plan.md': null }, seen: { 'tarnwick/Plan.md': { first: false, text: PLAN_SEEN } } }));
      await driver.wait(until.elementLocated(By.css('.page-scroll .markdown mark.added')), 10000);
      const added = await driver.findElement(By.css('.page-scroll .markdown mark.added')).getText();
      const removed = await driver.findElement(By.css('.page-scroll .markdown del.removed')).getText();
      assert(added === 'Saturday.' && removed === 'Friday.', `word marks ${added} / ${removed}`);
      assert((await driver.findElements(By.css('.page-scroll .markdown li.changed'))).length === 1, 'the new list item is marked');
      assert((await driver.findElements(By.css('.page-scroll .block-change'))).length === 1, 'the new block has its note');
      const count = await driver.wait(until.elementLocated(By.css('[data-testid=marks-count]')), 5000);
      assert((await count.getText()) === '3 changes', `count ${await count.getText()}`);
      const asked = await requests();
      const visit = asked.findIndex((request) => request.request === 'seePage');
      assert(visit >= 0 && asked.slice(visit + 1).some((request) => request.request === 'pages'), 'the visit reloads the pages');
      await h.screenshot('page-with-marks');
      await driver.findElement(By.css('[data-testid=marks-toggle]')).click();
      await frames();
      const hidden = await driver.executeScript(() => getComputedStyle(document.querySelector('.page-scroll .markdown del.removed')).display);
      assert(hidden === 'none', `hidden marks display ${hidden}`);
      assert((await driver.findElement(By.css('[data-testid=marks-toggle]')).getAttribute('title')) === 'Show what changed', 'toggle title');
    },

    async 'the change bar centres the next change'() {
      const seen = `${LONG}\nLast words here.\n`;
      const now = LONG.replace('Paragraph 60 of', 'Paragraph sixty of').replace('Paragraph 110 of', 'Paragraph 110, changed, of') + '\nLast words here.\n';
      await open_page(scenario({ pages: [page('tarnwick/Long.md')], texts: { 'tarnwick/Long.md': now },
        reviews: { 'tarnwick/Long.md': null }, seen: { 'tarnwick/Long.md': { first: false, text: seen } } }));
      await driver.wait(until.elementLocated(By.css('[data-testid=marks-next]')), 10000);
      await driver.findElement(By.css('[data-testid=marks-next]')).click();
      await driver.wait(async () => driver.executeScript(() => {
        const scroller = document.querySelector('.page-scroll');
        const mark = document.querySelector('.markdown .changed');
        const r = scroller.getBoundingClientRect();
        const m = mark.getBoundingClientRect();
        return Math.abs(m.top - r.top + m.height / 2 - r.height / 2) < 6;
      }), 5000).catch(() => assert(false, 'the first change is centred'));
    },

    async 'the minimap follows scrolling and a drag of its box scrolls the page'() {
      await open_page(scenario({ pages: [page('tarnwick/Long.md')], texts: { 'tarnwick/Long.md': LONG },
        reviews: { 'tarnwick/Long.md': null }, seen: { 'tarnwick/Long.md': { first: true } } }));
      await driver.wait(until.elementLocated(By.css('.minimap-page .page-doc')), 10000);
      const box_top = () => driver.executeScript(() => document.querySelector('.minimap-box').getBoundingClientRect().top);
      const top0 = await box_top();
      await driver.executeScript(() => { document.querySelector('.page-scroll').scrollTop = 3000; });
      await frames();
      const top1 = await box_top();
      assert(top1 > top0 + 10, `the box moves with the page (${top0} -> ${top1})`);
      // WebKit's driver will not measure an element that ignores the pointer.
      const rect_of = (selector) => driver.executeScript((given) => {
        const r = document.querySelector(given).getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height };
      }, selector);
      const rect = await rect_of('.minimap-box');
      const mrect = await rect_of('.minimap');
      const minimap = await driver.findElement(By.css('.minimap'));
      const before = await driver.executeScript(() => document.querySelector('.page-scroll').scrollTop);
      // From the box's middle, relative to the minimap's middle.
      const y = Math.round(rect.y + rect.height / 2 - (mrect.y + mrect.height / 2));
      await driver.actions().move({ origin: minimap, x: 0, y }).press().move({ origin: minimap, x: 0, y: y + 20 })
        .move({ origin: minimap, x: 0, y: y + 60 }).release().perform();
      const after = await driver.executeScript(() => document.querySelector('.page-scroll').scrollTop);
      assert(after > before + 100, `dragging the box scrolls the page (${before} -> ${after})`);
      await h.screenshot('minimap');
    },

    async 'page items: a task item shows its box without a bullet, a missing picture keeps 16:9, the upload link is in the accent'() {
      const text = '# Items\n\n- [ ] Pick a title\n- [x] Record the voice\n- A plain item\n\n'
        + '```tarnwick\ngallery: Thumbnails\n- missing-thumbnail.png | Gone\n```\n\n'
        + '```tarnwick\nupload: Not uploaded\n  link: https://example.com/watch\n```\n';
      await open_page(scenario({ pages: [page('tarnwick/Items.md')], texts: { 'tarnwick/Items.md': text },
        reviews: { 'tarnwick/Items.md': null }, seen: { 'tarnwick/Items.md': { first: true } } }));
      await driver.wait(until.elementLocated(By.css('.page-scroll [data-testid=upload] .c-upload-link')), 10000);
      await frames();
      const looks = await driver.executeScript(() => {
        const scroller = document.querySelector('.page-scroll');
        const bullet = (li) => getComputedStyle(li).display === 'list-item' && getComputedStyle(li).listStyleType !== 'none';
        const items = [...scroller.querySelectorAll('.markdown li')];
        const picture = scroller.querySelector('.c-figure img').getBoundingClientRect();
        const probe = document.createElement('span');
        probe.style.color = 'var(--accent)';
        document.body.append(probe);
        const accent = getComputedStyle(probe).color;
        probe.remove();
        return {
          bullets: items.map(bullet),
          ratio: picture.height > 0 ? picture.width / picture.height : 0,
          link: getComputedStyle(scroller.querySelector('.c-upload-link')).color, accent,
        };
      });
      const wrong = [
        JSON.stringify(looks.bullets) !== '[false,false,true]' && `bullets of the items: ${JSON.stringify(looks.bullets)}`,
        Math.abs(looks.ratio - 16 / 9) >= 0.02 && `the missing picture's box is ${looks.ratio.toFixed(3)} wide for 1 high`,
        looks.link !== looks.accent && `the upload link is ${looks.link}, the accent ${looks.accent}`,
      ].filter(Boolean);
      await h.screenshot('page-items');
      assert(wrong.length === 0, wrong.join('; '));
    },

    async 'a reviewed text file shows folded rows; Keep settles the review'() {
      const old_text = Array.from({ length: 30 }, (_, i) => `line ${i + 1} of the script\n`).join('');
      const now = old_text.replace('line 10 of the script', 'line 10 of the new script');
      await open_page(scenario({ listing: [entry('notes.txt', { review: true })], texts: { 'notes.txt': now },
        reviews: { 'notes.txt': old_text } }));
      await driver.executeScript(() => window.__mock.emit('show-path', { path: 'notes.txt' }));
      await driver.wait(until.elementLocated(By.css('.diff-line.gone')), 10000);
      const folds = await driver.executeScript(() => [...document.querySelectorAll('.diff-fold')].map((fold) => fold.textContent));
      assert(JSON.stringify(folds) === JSON.stringify(['6 unchanged lines', '17 unchanged lines']), `folds ${folds}`);
      assert((await driver.findElement(By.css('.diff-line.added mark')).getText()).trim() === 'new', 'the new word is emphasized');
      await h.screenshot('reviewed-text-file');
      await driver.findElement(By.css('[data-testid=review-keep]')).click();
      await driver.wait(async () => (await requests()).some((request) => request.request === 'keepChanges'), 5000);
    },

    async 'a hostile page runs nothing and loads nothing; raw HTML shows as text, an outside picture is a link'() {
      await open_page(scenario({ pages: [page('tarnwick/Evil.md')], texts: { 'tarnwick/Evil.md': HOSTILE },
        reviews: { 'tarnwick/Evil.md': null }, seen: { 'tarnwick/Evil.md': { first: true } } }));
      await driver.wait(until.elementLocated(By.css('.page-doc .markdown h1')), 10000);
      for (const link of await driver.findElements(By.css('.page-doc .markdown a')))
        await link.click().catch(() => undefined);
      await driver.actions().move({ origin: await driver.findElement(By.css('.page-doc .markdown')) }).perform();
      await driver.sleep(800);
      const state = await driver.executeScript(() => ({
        pwned: window.__pwned ?? null,
        text: document.querySelector('.page-doc .markdown').textContent,
        images: [...document.querySelectorAll('.page-doc img')].map((image) => image.getAttribute('src')),
        frames: document.querySelectorAll('iframe').length,
        scripts: document.querySelectorAll('.page-doc script').length,
        links: [...document.querySelectorAll('.page-doc .markdown a')].map((link) => [link.textContent, link.getAttribute('href')]),
        location: location.pathname,
      }));
      assert(state.pwned === null, `injected code ran: ${state.pwned}`);
      assert(outside.length === 0, `the outside site was asked for ${outside.join(', ')}`);
      assert(state.images.length === 0 && state.frames === 0 && state.scripts === 0, JSON.stringify(state));
      assert(state.text.includes('<script>window.__pwned') && state.text.includes('<div onmouseover'), 'raw HTML is shown as text');
      const outside_link = state.links.find(([text]) => text === 'outside picture');
      assert(outside_link && outside_link[1] === `${other_origin}/outside.png`, `the outside picture is a link: ${JSON.stringify(state.links)}`);
      assert(state.links.filter(([text]) => text === 'a script link' || text === 'a page').every(([, href]) => href === ''),
        'script and data links have no target');
      assert(state.location === '/index.html', `the page stayed put: ${state.location}`);
      await h.screenshot('hostile-page');
    },

    async 'selectors built from ids holding quotes and backslashes find their element'() {
      await open_page(scenario({}));
      const found = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
        import('/__e2e/selector.js').then(({ attribute_selector }) => {
          const id = 'scene "1" \\\\ two';
          const element = document.createElement('section');
          element.setAttribute('data-scene', id);
          document.body.append(element);
          done(document.querySelector(attribute_selector('data-scene', id)) === element);
        }, (error) => done(String(error)));`);
      assert(found === true, `the escaped selector finds the element: ${found}`);
    },
  };

  return { ...tests, ...page_flows({ driver, h, session }) };
});
