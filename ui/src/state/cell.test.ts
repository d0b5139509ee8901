import { createEffect, createRoot } from 'solid-js';
import { afterEach, describe, expect, test } from 'vitest';
import { keep_unchanged, keyed_list } from './cell';

interface Item {
  id: string;
  value: number;
  inner: { tag: string };
}

const item = (id: string, value = 1, tag = 't'): Item => ({ id, value, inner: { tag } });

describe('keeping the unchanged items of a list answered again', () => {
  const known = [item('a'), item('b'), item('c')];

  test.each([
    { name: 'nothing known: the fresh list itself', known: undefined, fresh: [item('a')], kept: [false], same_list: true },
    { name: 'none equal: the fresh list itself', known, fresh: [item('a', 2), item('d')], kept: [false, false], same_list: true },
    { name: 'equal items by key are the known ones', known, fresh: [item('a'), item('b', 2), item('c')], kept: [true, false, true], same_list: false },
    { name: 'a moved item is still the known one', known, fresh: [item('c'), item('a')], kept: [true, true], same_list: false },
    { name: 'a nested change is a change', known, fresh: [item('a', 1, 'u'), item('b')], kept: [false, true], same_list: false },
  ])('$name', ({ known: before, fresh, kept, same_list }) => {
    const result = keep_unchanged(before, fresh, 'id');
    expect(result === fresh).toBe(same_list);
    expect(result.map((one, index) => one !== fresh[index])).toEqual(kept);
    expect(result).toEqual(fresh);
  });
});

describe('a keyed list', () => {
  let dispose: () => void = () => undefined;
  afterEach(() => dispose());

  // Counts the runs of an effect per item reading its value, and of one reading the list's length.
  function watched(initial: Item[]) {
    return createRoot((done) => {
      dispose = done;
      const list = keyed_list<Item>('id');
      list.set(initial);
      const runs = new Map<string, number>();
      let lengths = 0;
      createEffect(() => {
        lengths += 1;
        void list().length;
      });
      list().forEach((row) => createEffect(() => {
        void row.value;
        void row.inner.tag;
        runs.set(row.id, (runs.get(row.id) ?? 0) + 1);
      }));
      return { list, runs: () => Object.fromEntries(runs), lengths: () => lengths };
    });
  }

  test('a change to one item tells only that item, and the rows stay', () => {
    const { list, runs, lengths } = watched([item('a'), item('b'), item('c')]);
    const rows = [...list()];
    list.set([item('a'), item('b', 2), item('c')]);
    expect(runs()).toEqual({ a: 1, b: 2, c: 1 });
    expect(lengths()).toBe(1);
    list().forEach((row, index) => expect(row).toBe(rows[index]));
    expect(list()[1]!.value).toBe(2);
  });

  test('the same items answered again tell nothing', () => {
    const { list, runs, lengths } = watched([item('a'), item('b')]);
    list.set([item('a'), item('b')]);
    expect(runs()).toEqual({ a: 1, b: 1 });
    expect(lengths()).toBe(1);
  });

  test('a new order keeps each item\'s row; a new item is added and a gone one removed', () => {
    const { list, runs } = watched([item('a'), item('b'), item('c')]);
    const [a, , c] = list();
    list.set([item('c'), item('a'), item('d')]);
    expect(list().map((row) => row.id)).toEqual(['c', 'a', 'd']);
    expect(list()[0]).toBe(c);
    expect(list()[1]).toBe(a);
    expect(runs()).toEqual({ a: 1, b: 1, c: 1 });
  });
});
