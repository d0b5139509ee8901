// A reactive value read by calling it and written with `set`: the form of
// every field of the application state.
import { type Accessor, createSignal, untrack } from 'solid-js';
import { same } from '../lib/same';

export type Cell<T> = Accessor<T> & { set(value: T): void; update(change: (previous: T) => T): void };

export function cell<T>(initial: T, options?: { equals?: false | ((a: T, b: T) => boolean); on_set?: (value: T) => void }): Cell<T> {
  const [get, set] = createSignal<T>(initial, { equals: options?.equals });
  const on_set = options?.on_set;
  const result = get as Cell<T>;
  result.set = (value: T) => {
    set(() => value);
    on_set?.(value);
  };
  result.update = (change) => result.set(change(get()));
  return result;
}

/** Sets a value answered again only when it differs, so what reads it is not told of an equal one. */
export function set_if_changed<T>(target: Cell<T>, value: T): void {
  if (!same(untrack(target), value))
    target.set(value);
}
