// A reactive value read by calling it and written with `set`: the form of
// every field of the application state and of the timeline's. A list whose
// items views draw row by row is a keyed list, the same form over a store.
import { type Accessor, batch, createSignal, untrack } from 'solid-js';
import { createStore, reconcile } from 'solid-js/store';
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

/**
 * `fresh` with each item that equals the item of the same key in `known`
 * replaced by that one, so what is keyed by the records (`<For>` rows)
 * stays for the items that did not change. `fresh` itself when none did.
 */
export function keep_unchanged<T, K extends keyof T>(known: readonly T[] | undefined, fresh: T[], key: K): T[] {
  if (!known || known.length === 0)
    return fresh;
  const by_key = new Map(known.map((item) => [item[key], item]));
  let kept = 0;
  const items = fresh.map((item) => {
    const before = by_key.get(item[key]);
    if (before === undefined || !same(before, item))
      return item;
    kept += 1;
    return before;
  });
  return kept === 0 ? fresh : items;
}

export type KeyedList<T> = Accessor<readonly T[]> & { set(value: readonly T[]): void };

/**
 * A list read by calling it (a store, the same one every time) and written
 * with `set`: the items that did not change are kept, the ones that did are
 * reconciled by `key`, so a view is told only of the fields that changed
 * (a choice among 1,000 scenes reaches that one part's views).
 */
export function keyed_list<T extends object>(key: keyof T & string): KeyedList<T> {
  const [items, set_items] = createStore<T[]>([]);
  const set_item = set_items as unknown as (index: number, change: (previous: T) => T) => void;
  const set_all = set_items as unknown as (change: (previous: T[]) => T[]) => void;
  let shown: readonly T[] = [];
  const read = (): readonly T[] => items;
  const result = read as KeyedList<T>;
  result.set = (value) => {
    if (value === shown)
      return;
    const next = keep_unchanged(shown, value as T[], key);
    const before = shown;
    shown = next;
    const same_order = next.length === before.length && next.every((item, index) => item[key] === before[index]![key]);
    batch(() => {
      if (!same_order) {
        set_all(reconcile(next, { key, merge: false }));
        return;
      }
      next.forEach((item, index) => {
        if (item !== before[index])
          set_item(index, reconcile(item, { key, merge: false }));
      });
    });
  };
  return result;
}
