import { describe, expect, test } from 'vitest';
import type { Timeline } from '../host/types';
import { core } from '../lib/core';
import { type SceneSketch, timeline_of } from '../test/timelines';
import { relayout } from './relayout';

const loaded = core();
const missing = !loaded && !process.env['CI'];

// Scenes of every kind the layout tells apart: pictures and videos, sounds
// carried on by continuing parts over one or two scenes, a continuing part
// with nothing to carry, a scene without parts, scenes of no time, and
// lengths whose sums are not exact in binary.
const sketch: SceneSketch[] = [
  { duration: 0.1, parts: [{ options: ['a.png', 'b.mp4'] }, { name: 'Music', options: ['m.wav', 'n.wav', 'p.png'] }] },
  { duration: 0.2, parts: [{ name: ' music ', continues: true }, { options: ['c.png', 'd.png'] }] },
  { duration: 1 / 3, parts: [{ name: 'MUSIC', continues: true }, { name: 'Voice', options: ['v.wav', 'w.wav'], trimStart: 0.5 }] },
  { duration: 0, parts: [{ options: ['e.png', 'f.wav'] }] },
  { duration: 2.7, parts: [] },
  { duration: -1, parts: [{ name: 'Voice', continues: true }, { options: ['g.png', 'h.png'] }] },
  { duration: 0.7, parts: [{ name: 'Nothing', continues: true }, { name: 'Sea', options: ['s.wav', 't.mp4'] }] },
  { duration: 1.1, parts: [{ name: 'sea', continues: true }] },
  { duration: 0.3, parts: [{ options: ['i.png', 'j.wav'], selected: 0 }, { name: 'Sea', options: ['u.wav'] }] },
];

/** `timeline` with the parts named by id choosing their option of that 1-based number; other scenes stay the same objects. */
function choose(timeline: Timeline, choices: Record<string, number>): Timeline {
  return {
    ...timeline,
    scenes: timeline.scenes.map((scene) => (scene.parts.some((part) => part.id in choices)
      ? {
        ...scene,
        parts: scene.parts.map((part) => (part.id in choices
          ? { ...part, selectedOptionId: part.options[choices[part.id]! - 1]?.id }
          : part)),
      }
      : scene)),
  };
}

describe.skipIf(missing)('laying out again only what a choice moves', () => {
  const before = timeline_of(sketch);
  const laid = loaded!.timeline_layout(before);

  test.each([
    ['a picture for a video in the first scene', { 'part-1': 2 }],
    ['another sound that two continuing parts carry on', { 'part-2': 2 }],
    ['a picture in place of a carried sound', { 'part-2': 3 }],
    ['a choice inside a scene that carries a sound on', { 'part-4': 2 }],
    ['a trimmed sound carried into a scene of negative length', { 'part-6': 2 }],
    ['a sound in a scene of no time', { 'part-7': 2 }],
    ['a video in place of a sound carried into the next scene', { 'part-11': 2 }],
    ['choosing where nothing was chosen, in the last scene', { 'part-13': 2 }],
    ['no choice left in a part', { 'part-1': 0 }],
    ['choices far apart', { 'part-1': 2, 'part-13': 2 }],
    ['choices whose scenes share a sound', { 'part-2': 2, 'part-4': 2, 'part-6': 2 }],
    ['a choice in every scene that has one', { 'part-1': 2, 'part-4': 2, 'part-6': 2, 'part-7': 2, 'part-9': 2, 'part-11': 2, 'part-13': 2 }],
  ] as const)('%s gives the layout of the whole timeline', (_name, choices) => {
    const next = choose(before, choices);
    expect(relayout(loaded!, before, laid, next)).toEqual(loaded!.timeline_layout(next));
  });

  test('a scene that carries a sound on and starts one of the same name: the next scene carries the older one on', () => {
    const named = timeline_of([
      { duration: 2, parts: [{ name: 'Music', options: ['m.wav'] }] },
      { duration: 3, parts: [{ name: 'Music', continues: true }, { name: 'music', options: ['x.wav', 'y.wav'] }] },
      { duration: 4, parts: [{ name: 'music', continues: true }] },
    ]);
    const next = choose(named, { 'part-3': 2 });
    expect(relayout(loaded!, named, loaded!.timeline_layout(named), next)).toEqual(loaded!.timeline_layout(next));
  });

  test('an edit that changes nothing keeps the layout itself', () => {
    expect(relayout(loaded!, before, laid, { ...before })).toBe(laid);
  });

  const edited = (change: (timeline: Timeline) => void): Timeline => {
    const next = { ...before, scenes: [...before.scenes] };
    next.scenes[1] = structuredClone(before.scenes[1]!);
    change(next);
    return next;
  };
  test.each([
    ['a scene made longer', edited((next) => { next.scenes[1]!.duration = 5; })],
    ['a part renamed', edited((next) => { next.scenes[1]!.parts[0]!.name = 'Voice'; })],
    ['a part that no longer continues', edited((next) => { next.scenes[1]!.parts[0]!.continues = false; })],
    ['a trim', edited((next) => { next.scenes[1]!.parts[1]!.trimStart = 1; })],
    ['a part added', edited((next) => { next.scenes[1]!.parts.push({ id: 'part-99', name: 'New', options: [], continues: false }); })],
    ['a scene removed', { ...before, scenes: before.scenes.slice(1) }],
    ['scenes in another order', { ...before, scenes: [before.scenes[1]!, before.scenes[0]!, ...before.scenes.slice(2)] }],
  ])('%s is left to a layout of the whole timeline', (_name, next) => {
    expect(relayout(loaded!, before, laid, next)).toBeUndefined();
  });

  test('a part id written twice is left to a layout of the whole timeline', () => {
    const twice = structuredClone(before);
    twice.scenes[8]!.parts[1]!.id = 'part-1';
    const next = choose(twice, { 'part-11': 2 });
    expect(relayout(loaded!, twice, loaded!.timeline_layout(twice), next)).toBeUndefined();
  });
});
