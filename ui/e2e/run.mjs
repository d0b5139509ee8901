// The navigation suite: the window frame and the columns over the mock
// host; the welcome page, the settings and agent pages
// (no_project.mjs); the file flows on real folders through the stand-in
// shell (flows.mjs), with screenshots of the welcome page, a project with
// its files panel and the settings and agent pages. How it runs: suite.mjs.
//   node --test e2e/run.mjs
import { By, Key, until } from 'selenium-webdriver';
import { disk_tests, settings_race_test } from './flows.mjs';
import { assert } from './helpers.mjs';
import { no_project_tests } from './no_project.mjs';
import { run_suite } from './suite.mjs';

const NO_PROJECT = {
  replies: {
    mcp_status: { listening: false }, project_list: [], agent_setups: [], project_current: null,
    settings: { group_projects: false, show_hidden_files: false, show_archive: false },
  },
};
const OPEN_PROJECT = {
  replies: { ...NO_PROJECT.replies, project_current: { name: 'Trip', root: '/home/me/Trip' } },
  requests: {
    pages: { setUp: true, pages: [] },
    list: [{ name: 'media', path: 'media', kind: 'folder', media: 'other', hidden: false }],
  },
};

await run_suite('navigation', ({ driver, h, session }) => {
  const { open_page, calls, view_size } = h;

  const tests = {
    async 'the welcome page with the drawn strip, at 1440x900 and 900x560'() {
      await open_page(NO_PROJECT);
      const app = await driver.findElement(By.css('.app'));
      assert((await app.getAttribute('class')) === 'app chrome-drawn', 'the page draws its own frame');
      const buttons = await driver.findElements(By.css('.welcome .window-strip.whole .caption-buttons .caption'));
      assert(buttons.length === 3, `three caption buttons, got ${buttons.length}`);
      for (const [width, height] of [[1440, 900], [900, 560]]) {
        await view_size(width, height);
        const logo = await driver.findElement(By.css('.welcome-logo')).getRect();
        assert(logo.width === 72 && logo.height === 72, `the logo is 72x72, got ${logo.width}x${logo.height}`);
        const close = await driver.findElement(By.css('[data-testid=window-close]')).getRect();
        assert(Math.round(close.x + close.width) === width && close.y === 0, 'the close button sits in the top right corner');
        await h.screenshot(`welcome-${width}x${height}`);
      }
      await view_size(1440, 900);
    },

    async 'the status, the project list and the agents are asked for at start'() {
      await open_page(NO_PROJECT);
      const asked = (await calls()).filter((name) => !name.startsWith('window:')).sort();
      assert(JSON.stringify(asked) === JSON.stringify(['agent_setups', 'mcp_status', 'project_current', 'project_list', 'settings']),
        `asked ${asked}`);
    },

    async 'the caption buttons send the window commands and follow maximised'() {
      await open_page(NO_PROJECT);
      for (const id of ['window-minimize', 'window-maximize', 'window-close'])
        await driver.findElement(By.css(`[data-testid=${id}]`)).click();
      const sent = (await calls()).filter((name) => /minimize|toggle|close/.test(name));
      assert(JSON.stringify(sent) === JSON.stringify(['window:minimize', 'window:toggle_maximize', 'window:close']), `sent ${sent}`);
      await driver.executeScript(() => {
        window.__mock.maximized = true;
        window.dispatchEvent(new Event('resize'));
      });
      const middle = await driver.findElement(By.css('[data-testid=window-maximize]'));
      await driver.wait(async () => (await middle.getAttribute('title')) === 'Restore down', 2000);
    },

    async 'a press on the strip moves the window, a double press maximises'() {
      await open_page(NO_PROJECT);
      const fill = await driver.findElement(By.css('.window-strip.whole .window-strip-fill'));
      await driver.actions().move({ origin: fill }).press().release().perform();
      await driver.actions().doubleClick(fill).perform();
      const sent = (await calls()).filter((name) => /dragging|toggle/.test(name));
      assert(sent[0] === 'window:start_dragging' && sent.includes('window:toggle_maximize'), `sent ${sent}`);
    },

    async 'a refused project_current shows its text as the toast'() {
      await open_page({ ...NO_PROJECT, replies: { ...NO_PROJECT.replies, project_current: { reject: 'the project folder is gone' } } });
      const toast = await driver.wait(until.elementLocated(By.css('[data-testid=toast]')), 2000);
      assert((await toast.getText()) === 'the project folder is gone', 'the toast holds the shell\'s text');
    },

    async 'column widths survive a restart'() {
      await open_page(OPEN_PROJECT);
      const sidebar = () => driver.findElement(By.css('aside.sidebar')).getRect();
      assert((await sidebar()).width === 260, 'the default width first');
      const divider = await driver.findElement(By.css('.sidebar-divider:not(.panel-divider)'));
      await driver.actions().move({ origin: divider }).press().move({ origin: divider, x: 60, y: 0 }).release().perform();
      assert((await sidebar()).width === 320, `dragged to 320, got ${(await sidebar()).width}`);
      await h.screenshot('workspace-1440x900');
      await open_page(OPEN_PROJECT, { keep_storage: true });
      assert((await sidebar()).width === 320, `320 after a restart, got ${(await sidebar()).width}`);
    },

    async 'in a narrow window the files panel floats inside the main body and the columns keep their minimums'() {
      await open_page(OPEN_PROJECT);
      await driver.executeScript(() => {
        localStorage.setItem('tarnwick-ossel:files-open', '1');
        localStorage.setItem('tarnwick-ossel:files-width', '900');
        localStorage.setItem('tarnwick-ossel:sidebar-width', '10');
      });
      await open_page(OPEN_PROJECT, { keep_storage: true });
      await view_size(700, 560);
      const rect = (selector) => driver.findElement(By.css(selector)).getRect();
      const files = await driver.findElement(By.css('[data-testid=files-panel]'));
      assert((await files.getAttribute('class')).split(' ').includes('floating'), 'the files panel floats');
      const body = await rect('.main-body');
      const panel = await files.getRect();
      assert(panel.x >= body.x - 0.5 && panel.x + panel.width <= body.x + body.width + 0.5,
        `the floating panel (${panel.x}..${panel.x + panel.width}) stays inside the main body (${body.x}..${body.x + body.width})`);
      assert((await rect('aside.sidebar')).width === 200 && (await rect('aside.project-panel')).width === 180,
        'the project list and the pages panel keep 200 and 180');
      await view_size(1440, 900);
    },

    async 'Ctrl+F opens the files panel and Escape closes it'() {
      await open_page(OPEN_PROJECT);
      await driver.findElement(By.css('body')).sendKeys(Key.chord(Key.CONTROL, 'f'));
      await driver.wait(until.elementLocated(By.css('[data-testid=files-panel]')), 2000);
      await driver.findElement(By.css('body')).sendKeys(Key.ESCAPE);
      await driver.wait(async () => (await driver.findElements(By.css('[data-testid=files-panel]'))).length === 0, 2000);
    },

    async 'a file change from the shell reloads the pages and the listing'() {
      await open_page(OPEN_PROJECT);
      const before = (await calls()).filter((name) => name === 'project_request').length;
      await driver.executeScript(() => {
        window.__mock.emit('fs-changed', { paths: ['media/a.png'] });
      });
      await driver.wait(async () => (await calls()).filter((name) => name === 'project_request').length >= before + 2, 2000)
        .catch(() => assert(false, 'a file change reloads the pages and the listing'));
    },
  };

  return { ...tests, ...no_project_tests({ driver, h }), ...disk_tests({ driver, h, session }), ...settings_race_test({ driver, h, session }) };
});
