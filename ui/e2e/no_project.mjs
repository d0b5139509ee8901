// The pages that need no project folder: the policy itself, the welcome
// page with projects and agents, the settings and agent pages, at the
// default and the minimum window size, with their screenshots.
import { By, Key } from 'selenium-webdriver';
import { assert } from './helpers.mjs';

const HOUR = 3600_000;
const TOKEN = 'f'.repeat(64);

export function welcome_scenario() {
  const now = Date.now();
  return {
    replies: {
      mcp_status: { listening: true, url: 'http://127.0.0.1:47130/mcp', token: TOKEN, executable: '/usr/local/bin/tarnwick-ossel' },
      project_list: [
        { name: 'Coast trip', root: '/home/me/Videos/Coast trip', title: 'Coast trip', status: 'Cutting the second scene', updated: true, activity: now - 2 * 60_000 },
        { name: 'roman-roads', root: '/home/me/Videos/roman-roads', title: 'Roman roads', group: 'History', pinned: true, activity: now - 5 * HOUR },
        { name: 'bridges', root: '/home/me/Videos/bridges', title: 'Bridges of the Thames, from the Tower to Hampton Court', done: true, activity: now - 9 * 24 * HOUR },
        { name: 'untitled', root: '/home/me/untitled' },
      ],
      agent_setups: [
        { agent: 'claudeCode', link: 'linked', installed: true, config: '/home/me/.claude.json' },
        { agent: 'claudeDesktop', link: 'missing', installed: false, config: '/home/me/.config/Claude/claude_desktop_config.json' },
        { agent: 'codex', link: 'linked', installed: true, config: '/home/me/.codex/config.toml' },
      ],
      project_current: null,
      settings: { group_projects: false, show_hidden_files: false, show_archive: false },
      settings_change: { settings: { group_projects: false, show_hidden_files: true, show_archive: false }, revision: 1 },
    },
  };
}

export function no_project_tests({ driver, h }) {
  const { open_page, until_page, find, context_click, text_of, layout_holds, at_both_sizes } = h;

  return {
    async 'the page runs under the window\'s policy: a script in markup is refused and reported'() {
      await open_page(welcome_scenario());
      await driver.executeScript(() => {
        const holder = document.createElement('div');
        holder.innerHTML = '<img src="x" onerror="window.__ran = 1">';
        document.body.append(holder);
      });
      const refused = await until_page(() => window.__mock.violations.length > 0 && window.__mock.violations, 'a refusal reported');
      assert(await driver.executeScript(() => window.__ran === undefined), 'the handler did not run');
      assert(refused.some((text) => text.startsWith('script-src')), `refused: ${refused}`);
      await driver.executeScript(() => { window.__mock.violations.length = 0; });
    },

    async 'the welcome page lists the projects with their sections, ages and marks, and names the linked agents'() {
      await open_page(welcome_scenario());
      await until_page(() => document.querySelectorAll('[data-testid=project]').length === 4, 'four project rows');
      const summary = await text_of('[data-testid=agent-summary]');
      assert(summary === 'Claude Code and Codex can use this app. Ask it for a video and the project shows up here.', summary);
      const rows = await driver.executeScript(() => [...document.querySelectorAll('[data-testid=project]')].map((row) => [
        row.querySelector('.project-name .truncate').textContent, row.querySelector('[data-testid=project-time]').textContent,
        !!row.querySelector('.update-dot'), row.classList.contains('done')]));
      assert(JSON.stringify(rows) === JSON.stringify([['Roman roads', '5h', false, false], ['Coast trip', '2m', true, false],
        ['Bridges of the Thames, from the Tower to Hampton Court', '1w', false, true], ['untitled', '', false, false]]), JSON.stringify(rows));
      const heads = await driver.executeScript(() => [...document.querySelectorAll('.group-name')].map((h) => h.textContent));
      assert(JSON.stringify(heads) === '["Pinned","Recent"]', `sections ${heads}`);
      await at_both_sizes('welcome-projects', 'body');
      // A right click opens the row's menu, never the browser's.
      await context_click(await find('[data-testid=project]'));
      const items = await driver.executeScript(() => [...document.querySelectorAll('.menu-item')].map((item) => item.textContent));
      assert(JSON.stringify(items) === '["Unpin","Mark as done","Remove from list"]', `items ${items}`);
      await driver.findElement(By.css('body')).sendKeys(Key.ESCAPE);
    },

    async 'the settings page and its agent page, at 1440x900 and 900x560, keep the token masked until asked'() {
      await open_page(welcome_scenario());
      await (await find('[data-testid=settings-open]')).click();
      await until_page(() => !!document.querySelector('[data-testid=settings]'), 'the settings page');
      const groups = await driver.executeScript(() => [...document.querySelectorAll('.setting-group h3')].map((e) => e.textContent));
      assert(JSON.stringify(groups) === '["Project list","Files panel"]', `groups ${groups}`);
      await at_both_sizes('settings', '[data-testid=settings]');
      await (await find('[data-testid=setting-show-hidden-files]')).click();
      await until_page(() => document.querySelector('[data-testid=setting-show-hidden-files]').getAttribute('aria-checked') === 'true'
        && window.__mock.calls.some((call) => call.command === 'settings_change'), 'the switch is on and sent');
      await (await find('[data-testid=settings-section-agents]')).click();
      await until_page(() => document.querySelectorAll('[data-testid=agent-row]').length === 3, 'three agent rows');
      const statuses = await driver.executeScript(() => [...document.querySelectorAll('[data-testid=agent-status]')].map((e) => e.textContent));
      assert(JSON.stringify(statuses) === JSON.stringify(["Set up: it opens this app's tools.",
        'Not found on this computer. Adding still works for when you install it.', "Set up: it opens this app's tools."]), `${statuses}`);
      assert((await text_of('[data-testid=status-line]')) === 'The app is ready for agents. They work on whichever project is open here.', 'status');
      await (await find('.by-hand summary')).click();
      const shown = await driver.executeScript(() => document.querySelectorAll('.snippet pre')[3].textContent);
      assert(!shown.includes(TOKEN) && shown.includes('Bearer ••••'), `the token shows: ${shown}`);
      await at_both_sizes('agents', '[data-testid=settings]');
      await (await find('[data-testid=token-reveal]')).click();
      assert((await driver.executeScript(() => document.querySelectorAll('.snippet pre')[3].textContent)).includes(TOKEN), 'revealed');
      await (await find('[data-testid=settings-section-about]')).click();
      assert((await text_of('[data-testid=mcp-address]')) === 'http://127.0.0.1:47130/mcp', 'the address in About');
      await driver.findElement(By.css('body')).sendKeys(Key.ESCAPE);
      await until_page(() => !document.querySelector('[data-testid=settings]'), 'Esc closes the page');
    },

    async 'Connect an agent opens the dialog with the agent panel; Done closes it'() {
      await open_page(welcome_scenario());
      await (await find('[data-testid=welcome-connect]')).click();
      await until_page(() => document.querySelector('.dialog h2')?.textContent === 'Connect an agent', 'the dialog');
      await until_page(() => document.querySelectorAll('.dialog [data-testid=agent-row]').length === 3, 'its agents');
      await layout_holds('.dialog');
      await (await driver.findElement(By.xpath("//div[@class='dialog-actions']/button[text()='Done']"))).click();
      await until_page(() => !document.querySelector('.dialog'), 'Done closes it');
    },
  };
}
