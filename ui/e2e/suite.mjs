// What every browser suite runs on: the built page served under the
// window's policy with the media server (serve.mjs), the mock host, the
// stand-in shell for the flows on real folders (flows.mjs), the browser
// in either engine (browser.mjs) and the shared page helpers. A suite is a
// table of tests by name; each answers nothing, or { skip: what is missing }.
// Each suite is one node:test test with a subtest per case:
//   node --test e2e/<suite>.mjs
// with the built page in TARNWICK_UI_DIST (else BUILD_DIR/ui/dist), the
// build folder in TARNWICK_BUILD_DIR (else ../build) and the screenshots in
// TARNWICK_E2E_ARTEFACTS (else BUILD_DIR/ui/e2e-artefacts); ctest sets them.
// A missing browser, driver, built page or policy printer skips the whole
// suite, and a test's missing helper skips that test, except under CI,
// where both fail. E2E_ONLY=text runs the tests whose names hold the text.
import { mkdirSync, existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { skipOrFail } from '../../test-support/e2e/harness.mjs';
import { ENGINE, engine_missing, start_browser } from './browser.mjs';
import { stand_in_session } from './flows.mjs';
import { helpers } from './helpers.mjs';
import { page_policy_missing, serve } from './serve.mjs';

/** The build folder the suites take their page, core and programs from. */
export const build_dir = resolve(process.env.TARNWICK_BUILD_DIR ?? join(fileURLToPath(new URL('.', import.meta.url)), '../../build'));

/**
 * Runs the suite called `label`: `make_tests` gets { driver, h, server,
 * session, artefacts } and answers the tests. A suite of one view on a page
 * of its own gives what else it needs (`needs`: what is missing, or
 * nothing), `prepare` (answers the server's `extra` paths and a `cleanup`),
 * the browser's `arguments` (start_browser's) and `on_failure(name)`, which
 * runs before the failure is told and answers words to add to it.
 */
export function run_suite(label, make_tests, {
  dist = process.env.TARNWICK_UI_DIST ?? join(build_dir, 'ui/dist'),
  artefacts = process.env.TARNWICK_E2E_ARTEFACTS ?? join(build_dir, 'ui/e2e-artefacts'),
  needs = () => undefined, prepare = async () => ({}), arguments: browser_arguments, on_failure = async () => '',
} = {}) {
  return test(`${label} (${ENGINE})`, async (suite) => {
    const missing = engine_missing()
      ?? (!existsSync(`${dist}/index.html`) ? `a built page (got ${dist})` : undefined)
      ?? page_policy_missing()
      ?? needs();
    if (missing)
      return skipOrFail(suite, `needs ${missing}`);
    mkdirSync(artefacts, { recursive: true });
    const { extra = {}, cleanup = () => undefined } = await prepare();

    // The flows on real folders swap the stand-in shell per test; the server asks whichever is current.
    let stand_in;
    const server = await serve(dist, {
      extra, host: { call: (command, args) => (stand_in ? stand_in.call(command, args) : { error: 'no stand-in shell' }) },
    });
    const browser = await start_browser(browser_arguments);
    const driver = browser.driver;
    const h = helpers(driver, { server, artefacts });
    const session = stand_in_session({ h, server, set_stand_in: (shell) => { stand_in = shell; } });

    const only = process.env.E2E_ONLY;
    try {
      const tests = await make_tests({ driver, h, server, session, artefacts });
      for (const [name, run] of Object.entries(tests)) {
        if (only && !name.includes(only))
          continue;
        await suite.test(name, async (t) => {
          try {
            const outcome = await run();
            // Every test ends with the page having loaded nothing the window's policy refuses.
            await h.no_violations();
            if (outcome?.skip)
              skipOrFail(t, `needs ${outcome.skip}`);
          } catch (error) {
            const more = await on_failure(name).catch(() => '');
            if (more && error instanceof Error)
              error.message += ` (${more})`;
            throw error;
          } finally {
            stand_in?.close();
            stand_in = undefined;
          }
        });
      }
    } finally {
      await browser.stop();
      await server.close();
      cleanup();
    }
    return undefined;
  });
}
