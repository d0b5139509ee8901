import { describe, expect, test } from 'vitest';
import { timeline_of } from '../test/timelines';
import { arrow_part, changed_ids, changed_ids_tracker, continued_from, part_count, sound_clips } from './derive';

const seen = timeline_of([
  { duration: 4, title: 'Harbour', parts: [{ options: ['a.png', 'b.png'] }, { name: 'Music', options: ['m.wav'] }] },
  { duration: 3, parts: [{ options: ['c.mp4'] }] },
]);

describe('the changed set against the seen timeline', () => {
  test('is empty while either timeline is missing', () => {
    expect(changed_ids(seen, undefined).size).toBe(0);
    expect(changed_ids(undefined, seen).size).toBe(0);
  });

  test('holds nothing for the timeline as seen', () => expect([...changed_ids(structuredClone(seen), seen)]).toEqual([]));

  test('a new option marks itself, its part and its scene; a new scene marks all it holds', () => {
    const now = structuredClone(seen);
    now.scenes[0]!.parts[0]!.options.push({ id: 'option-9', path: 'z.png' });
    now.scenes.push({ id: 'scene-9', duration: 1, parts: [{ id: 'part-9', name: 'New', options: [], continues: false }] });
    expect([...changed_ids(now, seen)].sort()).toEqual(['option-9', 'part-1', 'part-9', 'scene-1', 'scene-9']);
  });

  test('another selection marks the part; a changed label only that option; an option moved to another part stays', () => {
    const now = structuredClone(seen);
    now.scenes[0]!.parts[0]!.selectedOptionId = 'option-2';
    now.scenes[1]!.parts[0]!.options[0]!.label = 'Wide';
    const moved = now.scenes[0]!.parts[1]!.options.pop()!;
    now.scenes[1]!.parts[0]!.options.push(moved);
    expect([...changed_ids(now, seen)].sort()).toEqual(['option-4', 'part-1', 'part-2', 'part-3', 'scene-1', 'scene-2']);
  });

  test('remembered per scene, it follows an edited scene and a new seen timeline', () => {
    const changes = changed_ids_tracker();
    const first = structuredClone(seen);
    expect([...changes(first, seen)]).toEqual([]);
    // An edit replaces the scene it changes and keeps the other's object.
    const scene = structuredClone(first.scenes[1]!);
    scene.parts[0]!.options[0]!.label = 'Wide';
    const edited = { ...first, scenes: [first.scenes[0]!, scene] };
    expect([...changes(edited, seen)].sort()).toEqual(['option-4', 'part-3', 'scene-2']);
    expect([...changes(first, seen)]).toEqual([]);
    // Once the person has seen the edit, nothing is marked.
    expect([...changes(edited, structuredClone(edited))]).toEqual([]);
  });
});

describe('the continuing parts', () => {
  test('a continuing part names the sound it carries on and the scene where it starts', () => {
    const timeline = timeline_of([
      { duration: 2, parts: [{ name: 'Music', options: ['m.wav'] }] },
      { duration: 2, parts: [{ name: 'MUSIC', continues: true }, { name: 'Voice', continues: true }] },
    ]);
    const layout = { spans: [], total: 4, segments: [
      { start: 0, duration: 4, trim: 0, partId: 'part-1', path: 'm.wav', picture: false, carriedBy: ['part-2'] }] };
    expect([...continued_from(timeline, layout)]).toEqual([['part-2', { name: 'Music', scene: 1 }]]);
    expect(sound_clips(layout).map((clip) => clip.key)).toEqual(['["part-1",0,4,0,"m.wav"]']);
  });
});

describe('the arrow keys\' parts', () => {
  const timeline = timeline_of([
    { duration: 1, parts: [{ options: ['a.png'] }, { name: 'Empty' }] },
    { duration: 1, parts: [{ continues: true, options: ['x.wav'] }, { options: ['b.png', 'c.png'] }] },
  ]);
  test.each([
    ['ArrowUp with nothing focused: the first listed part', undefined, -1, 'part-1'],
    ['ArrowDown skips a part without options and a continuing part', 'part-1', 1, 'part-4'],
    ['ArrowDown on the last listed part keeps it', 'part-4', 1, 'part-4'],
    ['ArrowUp on the first keeps it', 'part-1', -1, 'part-1'],
    ['a focused part that is not listed goes to the first', 'part-2', 1, 'part-1'],
  ] as const)('%s', (_name, focused, step, expected) => expect(arrow_part(timeline, focused, step)).toBe(expected));

  test('with every part continuing or without options there is none', () =>
    expect(arrow_part(timeline_of([{ duration: 1, parts: [{ continues: true, options: ['a.png'] }, {}] }]), undefined, 1)).toBeUndefined());
});

describe('the part count', () => {
  test.each([
    ['one of three selected', { options: [{ id: 'a', path: '' }, { id: 'b', path: '' }, { id: 'c', path: '' }], selectedOptionId: 'b' }, '2 of 3'],
    ['none selected', { options: [{ id: 'a', path: '' }, { id: 'b', path: '' }] }, '0 of 2'],
    ['one option', { options: [{ id: 'a', path: '' }], selectedOptionId: 'a' }, ''],
    ['no options', { options: [] }, ''],
  ])('%s', (_name, part, text) => expect(part_count(part)).toBe(text));
});
