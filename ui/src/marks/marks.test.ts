import { describe, expect, test } from 'vitest';
import { diff } from '../diff/myers';
import { block_change } from './block_change';
import { compare_lines, compute_marks, marks_in_piece } from './marks';

const none = { changed_lines: [], added_words: [], removed_words: [], removed_lines: [] };
const long = 'word '.repeat(1638);

describe('compute_marks', () => {
  test.each([
    ['equal texts', 'a\nb\n', 'a\nb\n', none],
    ['a paragraph with one word changed', 'The quick fox\n', 'The slow fox\n', {
      ...none, changed_lines: [{ start: 0, end: 13 }], added_words: [{ start: 4, end: 8 }],
      removed_words: [{ offset: 4, text: 'quick' }],
    }],
    ['removed lines only, at the start of the line now after them', 'a\nb\nc\n', 'a\nc\n', {
      ...none, removed_lines: [{ offset: 2, text: 'b\n' }],
    }],
    ['removed blank lines leave nothing', 'a\n\n\nb\n', 'a\nb\n', none],
    ['added lines only: blank lines split the ranges', 'a\n', 'a\nb\n\nc\n', {
      ...none, changed_lines: [{ start: 2, end: 4 }, { start: 5, end: 7 }],
    }],
    ['added blank lines only', 'a\n', 'a\n\n  \n', none],
    ['shared 3 bytes of 8 is 0.375, below 0.4: no word marks', 'one two\n', 'one three\n', {
      ...none, changed_lines: [{ start: 0, end: 10 }], removed_lines: [{ offset: 0, text: 'one two\n' }],
    }],
    ['a replacement too different keeps the old lines as removed text', 'alpha\nbeta\n', 'gamma\n', {
      ...none, changed_lines: [{ start: 0, end: 6 }], removed_lines: [{ offset: 0, text: 'alpha\nbeta\n' }],
    }],
    ['two removed words with a space between are one removed text', 'keep a b end\n', 'keep end\n', {
      ...none, changed_lines: [{ start: 0, end: 9 }], removed_words: [{ offset: 5, text: 'a b' }],
    }],
    ['CRLF line endings count as part of the line', 'a\r\nb\r\n', 'a\r\nc\r\n', {
      ...none, changed_lines: [{ start: 3, end: 6 }], removed_lines: [{ offset: 3, text: 'b\r\n' }],
    }],
    ['a lone CR ends a line', 'one\rtwo and three\r', 'one\rtwo and four\r', {
      ...none, changed_lines: [{ start: 4, end: 17 }], added_words: [{ start: 12, end: 16 }],
      removed_words: [{ offset: 12, text: 'three' }],
    }],
    ['offsets are UTF-8 bytes', 'Grüße hier sind wir\n', 'Grüße dort sind wir\n', {
      ...none, changed_lines: [{ start: 0, end: 22 }], added_words: [{ start: 8, end: 12 }],
      removed_words: [{ offset: 8, text: 'hier' }],
    }],
    // 8192 + 8192 = 16384 bytes: compared word by word.
    ['a group of 16,384 bytes is compared word by word', `${long}a\n`, `${long}b\n`, {
      ...none, changed_lines: [{ start: 0, end: 8192 }], added_words: [{ start: 8190, end: 8191 }],
      removed_words: [{ offset: 8190, text: 'a' }],
    }],
    // 8193 + 8192 = 16385 bytes: too large, whatever the likeness.
    ['a group of 16,385 bytes is not', `${long}aa\n`, `${long}b\n`, {
      ...none, changed_lines: [{ start: 0, end: 8192 }], removed_lines: [{ offset: 0, text: `${long}aa\n` }],
    }],
  ])('%s', (_name, seen, current, expected) => {
    expect(compute_marks(seen, current)).toEqual(expected);
  });
});

describe('marks_in_piece', () => {
  const marks = {
    changed_lines: [{ start: 0, end: 10 }, { start: 20, end: 30 }],
    added_words: [{ start: 4, end: 8 }, { start: 22, end: 25 }],
    removed_words: [{ offset: 10, text: 'x' }, { offset: 31, text: 'y' }],
    removed_lines: [{ offset: 20, text: 'gone\n' }, { offset: 15, text: 'mid\n' }],
  };
  test.each([
    ['a piece cuts ranges and keeps removed text at both of its ends', 5, 20, {
      changed_lines: [{ start: 0, end: 5 }], added_words: [{ start: 0, end: 3 }],
      removed_words: [{ offset: 5, text: 'x' }],
      removed_lines: [{ offset: 15, text: 'gone\n' }, { offset: 10, text: 'mid\n' }],
    }],
    ['a range that only touches the piece start stays out', 10, 15, {
      changed_lines: [], added_words: [], removed_words: [{ offset: 0, text: 'x' }],
      removed_lines: [{ offset: 5, text: 'mid\n' }],
    }],
  ])('%s', (_name, start, end, expected) => {
    expect(marks_in_piece(marks, start, end)).toEqual(expected);
  });
});

describe('block_change', () => {
  const block = (body: string) => `Intro\n\n\`\`\`tarnwick\n${body}\`\`\`\nAfter\n`;
  const range = (text: string) => {
    const start = text.indexOf('```tarnwick');
    return [start, text.indexOf('```\n', start + 3) + 4] as const;
  };
  test.each([
    ['the same block', block('status: ok\n'), block('status: ok\n'), { kind: 'Unchanged' }],
    ['a new block', 'Intro\n\nAfter\n', block('status: ok\n'), { kind: 'New' }],
    ['only trailing spaces differ', block('status: ok\n'), block('status: ok   \n'), { kind: 'Unchanged' }],
    ['a changed line', block('status: ok\nitem: a\n'), block('status: ready\nitem: a\n'), {
      kind: 'Changed', lines: [{ kind: 'Removed', text: 'status: ok' }, { kind: 'Added', text: 'status: ready' }],
    }],
    ['a new block whose closing fence matches an old fence line', '```js\nx\n```\n', '```tarnwick\nstatus: new\n```\n', {
      kind: 'Changed', lines: [{ kind: 'Added', text: 'status: new' }],
    }],
  ])('%s', (_name, seen, current, expected) => {
    const [start, end] = range(current);
    expect(block_change(compare_lines(seen, current), start, end)).toEqual(expected);
  });
});

describe('the line comparison', () => {
  test('is minimal: the unmatched lines are exactly those outside a longest common subsequence', () => {
    const old_lines = 'a b c a b b a'.split(' ');
    const new_lines = 'c b a b a c'.split(' ');
    const ops = diff(old_lines, new_lines);
    const equal = ops.filter((op) => op.kind === 'equal').reduce((sum, op) => sum + op.old_end - op.old_start, 0);
    expect(equal).toBe(4);
    for (const op of ops.filter((op) => op.kind === 'equal'))
      expect(old_lines.slice(op.old_start, op.old_end)).toEqual(new_lines.slice(op.new_start, op.new_end));
  });

  test('lines found on one side only are set aside without losing the order of the rest', () => {
    const ops = diff(['x', 'a', 'y', 'b', 'z'], ['a', 'q', 'b']);
    expect(ops).toEqual([
      { kind: 'delete', old_start: 0, old_end: 1, new_start: 0, new_end: 0 },
      { kind: 'equal', old_start: 1, old_end: 2, new_start: 0, new_end: 1 },
      { kind: 'replace', old_start: 2, old_end: 3, new_start: 1, new_end: 2 },
      { kind: 'equal', old_start: 3, old_end: 4, new_start: 2, new_end: 3 },
      { kind: 'delete', old_start: 4, old_end: 5, new_start: 3, new_end: 3 },
    ]);
  });
});
