// What the program's start leaves for later. GStreamer, which the window's
// own microphone capture uses, builds its plugin registry the first time it
// is set up in a cache without one: about a third of a second, which a
// start that records nothing should not wait for. The window comes up with
// no registry written, and the page's first list of microphones sets
// GStreamer up.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { missingPeer, skipOrFail } from '../../../test-support/e2e/harness.mjs';
import { program, program_windows } from './program.mjs';

const missing = missingPeer() ?? (program && existsSync(program) ? null : 'the program (TARNWICK_APP; ctest sets it)');
const { start_app, stop_app, current } = program_windows();

test('the window comes up without setting GStreamer up; the first list of microphones does', async (t) => {
  if (missing)
    return skipOrFail(t, missing);
  // A registry of this run's own, so one that an earlier program left cannot hide a set-up.
  const folder = mkdtempSync(join(tmpdir(), 'tarnwick-gst-'));
  const registry = join(folder, 'registry.bin');
  try {
    await start_app({ env: { GST_REGISTRY: registry } });
    assert.equal(await current().app.driver.executeScript('return window.__TARNWICK__.capture'), 'native');
    assert.ok(!existsSync(registry), 'the window set GStreamer up as it started');

    const listed = await current().app.call('capture:list', {});
    assert.ok(listed.ok && Array.isArray(listed.value), `the microphones were not listed: ${JSON.stringify(listed)}`);
    assert.ok(existsSync(registry), 'the microphones were listed without GStreamer set up');
  } finally {
    await stop_app();
    rmSync(folder, { recursive: true, force: true });
  }
  return undefined;
});
