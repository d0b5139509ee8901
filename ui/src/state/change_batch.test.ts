import { afterEach, describe, expect, test, vi } from 'vitest';
import { CHANGES_MAX_WAIT_MS, CHANGES_QUIET_MS, change_batch } from './change_batch';

afterEach(() => vi.useRealTimers());

// Reloads that take `ms` each, on fake time; answers how many started.
function counted(ms: number) {
  vi.useFakeTimers();
  let started = 0;
  const changed = change_batch(() => {
    started += 1;
    return new Promise((resolve) => setTimeout(resolve, ms));
  });
  return { changed, started: () => started };
}

async function advance(ms: number) {
  await vi.advanceTimersByTimeAsync(ms);
}

describe('following file changes', () => {
  test('one change reloads at once', () => {
    const { changed, started } = counted(20);
    changed();
    expect(started()).toBe(1);
  });

  test('a burst of 300 changes within half a second costs two reloads: at once, then after the quiet', async () => {
    const { changed, started } = counted(20);
    for (let i = 0; i < 300; i += 1) {
      changed();
      await advance(1.5);
    }
    expect(started()).toBe(1);
    await advance(CHANGES_QUIET_MS);
    expect(started()).toBe(2);
    await advance(5000);
    expect(started()).toBe(2);
  });

  test('twenty changes a second for five seconds reload about once a second, never two at once', async () => {
    let running = 0;
    let most = 0;
    vi.useFakeTimers();
    let started = 0;
    const changed = change_batch(() => {
      started += 1;
      running += 1;
      most = Math.max(most, running);
      return new Promise((resolve) => setTimeout(() => { running -= 1; resolve(); }, 30));
    });
    for (let i = 0; i < 100; i += 1) {
      changed();
      await advance(50);
    }
    await advance(CHANGES_MAX_WAIT_MS);
    expect(started).toBeGreaterThanOrEqual(5);
    expect(started).toBeLessThanOrEqual(7);
    expect(most).toBe(1);
  });

  test('a batch that falls due while a slow reload runs goes right after it', async () => {
    const { changed, started } = counted(400);
    changed();
    changed();
    await advance(CHANGES_QUIET_MS);
    expect(started()).toBe(1);
    await advance(400 - CHANGES_QUIET_MS);
    expect(started()).toBe(2);
  });

  test('changes far apart each reload at once', async () => {
    const { changed, started } = counted(10);
    changed();
    await advance(CHANGES_QUIET_MS + 10);
    changed();
    expect(started()).toBe(2);
  });
});
