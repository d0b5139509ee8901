import { describe, expect, test } from 'vitest';
import { type RowItem, diff_rows, fold_rows, plain_rows } from './review_rows';

const lines = (count: number, change?: (n: number) => string | undefined) =>
  Array.from({ length: count }, (_, i) => `${change?.(i + 1) ?? `line ${i + 1}`}\n`).join('');

// The shown rows as "=", "-", "+" and folds as their sizes in brackets.
function shape(items: RowItem[]): string {
  return items.map((item) => item.kind === 'fold' ? `[${item.rows.length}]`
    : { Equal: '=', Gone: '-', Added: '+' }[item.row.kind]).join('');
}

describe('folding', () => {
  test.each([
    ['a change at line 10 of 30', lines(30), lines(30, (n) => (n === 10 ? 'changed' : undefined)),
      '[6]===-+===[17]'],
    ['two changes with exactly 7 unchanged lines between show all 7', lines(20), lines(20, (n) => (n === 5 || n === 13 ? 'x' : undefined)),
      '====-+=======-+===[4]'],
    ['with 8 between, 3 stay on each side of a fold of 2', lines(21), lines(21, (n) => (n === 5 || n === 14 ? 'x' : undefined)),
      '====-+===[2]===-+===[4]'],
    ['the text back to its baseline is one fold', lines(5), lines(5), '[5]'],
    ['a fold never hides a single line', lines(1), lines(1), '='],
    ['no context at the very start and end of the file', lines(3), lines(3, (n) => (n === 2 ? 'x' : undefined)), '=-+='],
  ])('%s', (_name, baseline, current, expected) => {
    expect(shape(fold_rows(diff_rows(baseline, current)))).toBe(expected);
  });

  test('a file not under review shows every line plain', () => {
    expect(plain_rows('a\nb\n')).toEqual([
      { kind: 'Equal', segments: [{ emphasized: false, text: 'a\n' }] },
      { kind: 'Equal', segments: [{ emphasized: false, text: 'b\n' }] },
    ]);
  });
});

describe('emphasis inside replaced lines', () => {
  test('one line for one line: the differing word on each side', () => {
    expect(diff_rows('the red car\n', 'the blue car\n')).toEqual([
      { kind: 'Gone', segments: [{ emphasized: false, text: 'the ' }, { emphasized: true, text: 'red' }, { emphasized: false, text: ' car\n' }] },
      { kind: 'Added', segments: [{ emphasized: false, text: 'the ' }, { emphasized: true, text: 'blue' }, { emphasized: false, text: ' car\n' }] },
    ]);
  });

  test('one line for three: 2·1/4 = 0.5, words are compared', () => {
    const rows = diff_rows('a b c\n', 'a b c\nd\ne\n'.replace('a b c\n', 'a b x\n'));
    expect(rows.some((row) => row.segments.some((segment) => segment.emphasized))).toBe(true);
  });

  test('one line for four: 0.4, nothing is emphasized', () => {
    const rows = diff_rows('a b c\n', 'a b x\nd\ne\nf\n');
    expect(rows.map((row) => row.kind)).toEqual(['Gone', 'Added', 'Added', 'Added', 'Added']);
    expect(rows.every((row) => row.segments.every((segment) => !segment.emphasized))).toBe(true);
  });

  test('line breaks inside an emphasized stretch stay plain', () => {
    const rows = diff_rows('keep\nold one\nold two\nend\n', 'keep\nnew one\nnew two\nend\n');
    for (const row of rows.filter((row) => row.kind !== 'Equal'))
      expect(row.segments.filter((segment) => segment.emphasized).every((segment) => !/[\r\n]/.test(segment.text))).toBe(true);
  });
});
