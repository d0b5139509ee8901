// What the browser suites share: opening the page over a scenario, sizing
// the viewport, waiting, and the page-side checks every test ends with.
import { writeFileSync } from 'node:fs';
import { By, until } from 'selenium-webdriver';
import { ENGINE } from './browser.mjs';

export function assert(condition, message) {
  if (!condition)
    throw new Error(message);
}

/**
 * `server` is the suite's page server (open_page needs it); `engine` says
 * which driver's quirks apply; screenshots are named `prefix`-name.
 */
export function helpers(driver, { server, artefacts, engine = ENGINE, prefix = engine }) {
  async function open_page(scenario, { keep_storage = false } = {}) {
    await driver.get(`${server.url}/blank.html`);
    await driver.executeScript((text, keep) => {
      if (!keep)
        localStorage.clear();
      sessionStorage.setItem('mock-scenario', text);
    }, JSON.stringify(scenario), keep_storage);
    await driver.get(`${server.url}/index.html`);
    await driver.wait(until.elementLocated(By.css('.app')), 5000);
    // The start-up calls have gone out, and an open project is on screen.
    await driver.wait(async () => (await driver.executeScript(() => window.__mock.calls.filter(
      (call) => !call.command.startsWith('window:')).length)) >= 5, 5000);
    if (scenario.replies?.project_current?.root)
      await driver.wait(until.elementLocated(By.css('.workspace')), 5000);
  }

  const calls = () => driver.executeScript(() => window.__mock.calls.map((call) => call.command));

  // The page's viewport at exactly this size.
  async function view_size(width, height) {
    if (engine === 'chromium') {
      await driver.sendDevToolsCommand('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
    } else {
      const inner = await driver.executeScript('return [innerWidth, innerHeight]');
      const outer = await driver.manage().window().getRect();
      await driver.manage().window().setRect({ width: width + outer.width - inner[0], height: height + outer.height - inner[1] });
    }
    await driver.wait(async () => {
      const [w, h] = await driver.executeScript('return [innerWidth, innerHeight]');
      return w === width && h === height;
    }, 5000);
    await frames();
  }

  // Animation frames (two: what the page last changed is then on screen).
  const frames = (count = 2) => driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    let left = ${count}; const step = () => (--left <= 0 ? done() : requestAnimationFrame(step)); requestAnimationFrame(step);`);

  async function screenshot(name) {
    await frames();
    writeFileSync(`${artefacts}/${prefix}-${name}.png`, await driver.takeScreenshot(), 'base64');
  }

  /** Waits until `check` (a function run in the page) answers something true, and answers it. */
  async function until_page(check, message, timeout = 5000, ...args) {
    try {
      return await driver.wait(async () => await driver.executeScript(check, ...args), timeout);
    } catch {
      throw new Error(`timed out: ${message}`);
    }
  }

  /** Waits until `check` (run here) answers something true. */
  async function until_here(check, message, timeout = 5000) {
    try {
      return await driver.wait(check, timeout);
    } catch {
      throw new Error(`timed out: ${message}`);
    }
  }

  const find = (css) => driver.findElement(By.css(css));

  /**
   * A secondary click on an element. WebKitWebDriver sends no context-menu
   * event for a right button press, so there the page gets the event the
   * press would make, at the element's centre.
   */
  async function context_click(element) {
    if (engine === 'chromium') {
      await driver.actions().contextClick(element).perform();
      return;
    }
    await driver.executeScript((target) => {
      const rect = target.getBoundingClientRect();
      target.dispatchEvent(new MouseEvent('contextmenu', {
        bubbles: true, cancelable: true, button: 2, clientX: rect.left + rect.width / 2, clientY: rect.top + rect.height / 2,
      }));
    }, element);
  }
  const text_of = (css) => driver.executeScript((selector) => document.querySelector(selector)?.textContent ?? null, css);

  /** Fails when the page's security policy refused anything since the last check. */
  async function no_violations() {
    const refused = await driver.executeScript(() => {
      const found = window.__mock?.violations ?? [];
      const copy = [...found];
      found.length = 0;
      return copy;
    });
    assert(refused.length === 0, `the security policy refused: ${refused.join('; ')}`);
  }

  /**
   * Layout checks a person would notice: nothing wider than the window,
   * every visible control inside it, no text that spills out of a box
   * that does not scroll or cut it, and no view title cut short.
   */
  async function layout_holds(scope = 'body') {
    const problems = await driver.executeScript((selector) => {
      const out = [];
      const width = innerWidth;
      const height = innerHeight;
      if (document.documentElement.scrollWidth > width + 1)
        out.push(`the page is ${document.documentElement.scrollWidth}px wide`);
      for (const element of document.querySelector(selector).querySelectorAll('button, input, h1, h2, h3, p, a, .row, .project-row, .page-row')) {
        const rect = element.getBoundingClientRect();
        if (rect.width === 0 || rect.height === 0)
          continue;
        let clipped = false;
        for (let up = element.parentElement; up && up !== document.body; up = up.parentElement) {
          const style = getComputedStyle(up);
          if (/(auto|scroll|hidden)/.test(style.overflow + style.overflowX + style.overflowY)) {
            clipped = true;
            break;
          }
        }
        if (!clipped && (rect.right > width + 1 || rect.bottom > height + 1 || rect.left < -1))
          out.push(`${element.tagName.toLowerCase()}.${element.className} "${(element.textContent ?? '').slice(0, 30)}" lies outside the window`);
        const style = getComputedStyle(element);
        if (element.scrollWidth > element.clientWidth + 1 && style.overflow === 'visible' && style.textOverflow !== 'ellipsis'
          && element.tagName !== 'INPUT')
          out.push(`${element.tagName.toLowerCase()}.${element.className} "${(element.textContent ?? '').slice(0, 30)}" spills out`);
      }
      // The short names the suites use fit a view's head at every size.
      for (const title of document.querySelector(selector).querySelectorAll('.pane-head h1')) {
        if (title.scrollWidth > title.clientWidth + 1)
          out.push(`the head's title "${title.textContent}" is cut to ${title.clientWidth}px`);
      }
      return out;
    }, scope);
    assert(problems.length === 0, problems.join('; '));
  }

  /** The view at the default and at the minimum window size: the layout checked, a screenshot each. */
  async function at_both_sizes(name, scope) {
    for (const [width, height] of [[1440, 900], [900, 560]]) {
      await view_size(width, height);
      await layout_holds(scope);
      await screenshot(`${name}-${width}x${height}`);
    }
    await view_size(1440, 900);
  }

  return { at_both_sizes, open_page, calls, view_size, frames, screenshot, until_page, until_here, find, context_click, text_of, no_violations, layout_holds };
}
