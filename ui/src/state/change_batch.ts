// How the page follows a stream of file changes: the first change after a
// quiet spell reloads at once; changes that come while that reload runs or
// soon after it gather into one more reload, made once they have been
// quiet for a moment, or after a second at the latest while they keep
// coming. An agent's burst of hundreds of writes then costs a couple of
// reloads instead of one each.

export const CHANGES_QUIET_MS = 150;
export const CHANGES_MAX_WAIT_MS = 1000;

export function change_batch(reload: () => Promise<void>, now: () => number = () => Date.now()): () => void {
  let running = false;
  let last_start = -Infinity;
  let waiting_since: number | undefined;
  let timer: ReturnType<typeof setTimeout> | undefined;

  function start(): void {
    running = true;
    last_start = now();
    waiting_since = undefined;
    void reload().finally(() => {
      running = false;
      // A batch that fell due while this reload ran goes now.
      if (waiting_since !== undefined && timer === undefined)
        start();
    });
  }

  function due(): void {
    timer = undefined;
    if (!running)
      start();
  }

  return () => {
    const at = now();
    if (!running && waiting_since === undefined && at - last_start >= CHANGES_QUIET_MS) {
      start();
      return;
    }
    waiting_since ??= at;
    clearTimeout(timer);
    timer = setTimeout(due, Math.max(0, Math.min(CHANGES_QUIET_MS, waiting_since + CHANGES_MAX_WAIT_MS - at)));
  };
}
