// One run at a time per key: a run asked for while one is under way is
// folded into a single follow-up run, and every caller's promise settles
// after the run that started no earlier than its call. Under a burst of
// change events each folder then has at most one listing in flight.

export type Coalesced<K> = (key: K, run: () => Promise<void>) => Promise<void>;

export function coalesced<K>(): Coalesced<K> {
  const running = new Map<K, { again: boolean; done: Promise<void> }>();
  return (key, run) => {
    const current = running.get(key);
    if (current) {
      current.again = true;
      return current.done;
    }
    const state = { again: false, done: Promise.resolve() };
    state.done = (async () => {
      try {
        do {
          state.again = false;
          await run();
        } while (state.again);
      } finally {
        running.delete(key);
      }
    })();
    running.set(key, state);
    return state.done;
  };
}
