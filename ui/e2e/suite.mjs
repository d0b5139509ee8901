// What every browser suite runs on: the built page served under the
// window's policy with the media server (serve.mjs), the mock host, the
// stand-in shell for the flows on real folders (flows.mjs), the browser
// in either engine (browser.mjs) and the shared page helpers. A suite is a
// table of tests by name; each answers nothing, or { skip: what is missing }.
//   node e2e/<suite>.mjs DIST ARTEFACT_DIR
// (the suites of one view on a page of their own take BUILD_DIR instead).
// A missing browser, driver, built page or policy printer skips the whole
// suite, and a test's missing helper skips that test, except under CI,
// where both fail. E2E_ONLY=text runs the tests whose names hold the text.
import { existsSync, mkdirSync } from 'node:fs';
import { ENGINE, engine_missing, start_browser } from './browser.mjs';
import { stand_in_session } from './flows.mjs';
import { helpers } from './helpers.mjs';
import { page_policy_missing, serve } from './serve.mjs';

/**
 * Runs the suite called `label`: `make_tests` gets { driver, h, server,
 * session, artefacts } and answers the tests. A suite of one view on a page
 * of its own gives `dist` and `artefacts` (from its own arguments), what
 * else it needs (`needs`: what is missing, or nothing), `prepare` (answers
 * the server's `extra` paths and a `cleanup`), the browser's `arguments`
 * (start_browser's) and `on_failure(name)`, which runs before the failure
 * is told and answers words to add to it.
 */
export async function run_suite(label, make_tests, {
  dist = process.argv[2], artefacts = process.argv[3] ?? 'e2e-artefacts', needs = () => undefined,
  prepare = async () => ({}), arguments: browser_arguments, on_failure = async () => '',
} = {}) {
  const missing = engine_missing()
    ?? (!dist || !existsSync(`${dist}/index.html`) ? `a built page (got ${dist})` : undefined)
    ?? page_policy_missing()
    ?? needs();
  if (missing) {
    if (process.env.CI) {
      console.error(`${label}: needs ${missing}`);
      process.exit(1);
    }
    console.log(`${label}: skipped: needs ${missing}`);
    process.exit(0);
  }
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
  let passed = 0;
  let failed = 0;
  let skipped = 0;
  try {
    const tests = await make_tests({ driver, h, server, session, artefacts });
    for (const [name, run] of Object.entries(tests)) {
      if (only && !name.includes(only))
        continue;
      try {
        const outcome = await run();
        // Every test ends with the page having loaded nothing the window's policy refuses.
        await h.no_violations();
        if (outcome?.skip) {
          if (process.env.CI)
            throw new Error(`needs ${outcome.skip}`);
          skipped += 1;
          console.log(`skipped: ${name}: needs ${outcome.skip}`);
          continue;
        }
        passed += 1;
        console.log(`ok: ${name}`);
      } catch (error) {
        failed += 1;
        const more = await on_failure(name).catch(() => '');
        console.log(`FAILED: ${name}: ${error.message || error.name || error}${more ? ` (${more})` : ''}`);
        if (process.env.E2E_DEBUG)
          console.log(error.stack);
      } finally {
        stand_in?.close();
        stand_in = undefined;
      }
    }
  } finally {
    await browser.stop();
    await server.close();
    cleanup();
  }
  console.log(`${ENGINE}: ${passed} passed, ${failed} failed${skipped ? `, ${skipped} skipped` : ''} (${label})`);
  process.exit(failed ? 1 : 0);
}
