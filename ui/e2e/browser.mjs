// The browser a suite or bench drives: Debian's Chromium through
// chromedriver (E2E_ENGINE unset or "chromium"), or WebKitGTK's MiniBrowser
// through WebKitWebDriver (E2E_ENGINE=webkit; it needs a display).
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { Builder } from 'selenium-webdriver';
import chrome from 'selenium-webdriver/chrome.js';

export const ENGINE = process.env.E2E_ENGINE === 'webkit' ? 'webkit' : 'chromium';

const CHROMIUM = '/usr/bin/chromium';
const CHROMEDRIVER = '/usr/bin/chromedriver';
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const WEBKITDRIVER = '/usr/bin/WebKitWebDriver';

/** What is missing for the engine, or undefined. */
export function engine_missing() {
  const needed = ENGINE === 'chromium' ? [CHROMIUM, CHROMEDRIVER] : [MINIBROWSER, WEBKITDRIVER];
  const absent = needed.filter((path) => !existsSync(path));
  if (ENGINE === 'webkit' && !process.env.DISPLAY)
    absent.push('a display (DISPLAY)');
  return absent.length ? absent.join(', ') : undefined;
}

function free_port() {
  return new Promise((resolve) => {
    const probe = createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

/** `chromium` and `webkit` are further arguments for that engine's browser. */
export async function start_browser({ chromium = [], webkit = [] } = {}) {
  if (ENGINE === 'chromium') {
    const options = new chrome.Options().setChromeBinaryPath(CHROMIUM)
      .addArguments('--headless=new', '--no-sandbox', '--disable-gpu', '--window-size=1440,900', '--hide-scrollbars', ...chromium);
    const driver = await new Builder().forBrowser('chrome').setChromeOptions(options)
      .setChromeService(new chrome.ServiceBuilder(CHROMEDRIVER)).build();
    return { driver, stop: () => driver.quit() };
  }
  const port = await free_port();
  const server = spawn(WEBKITDRIVER, [`--port=${port}`, '--host=127.0.0.1'], { stdio: 'ignore' });
  await new Promise((resolve) => setTimeout(resolve, 500));
  const driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
    browserName: 'MiniBrowser',
    'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation', ...webkit] },
  }).build();
  await driver.manage().window().setRect({ x: 0, y: 0, width: 1440, height: 900 });
  return {
    driver,
    stop: async () => {
      await driver.quit().catch(() => undefined);
      server.kill();
    },
  };
}
