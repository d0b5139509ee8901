import { describe, expect, test } from 'vitest';
import { type Decoder, decode } from './decode';
import { decode_recording, decode_timeline } from './types';

const option = { id: 'option-1', path: 'media/a.png', label: 'Wide', prompt: 'A harbour', model: 'imagen' };
const part = { id: 'part-1', name: 'Picture', options: [option], selectedOptionId: 'option-1', trimStart: 1.5, continues: true };
const scene = { id: 'scene-1', duration: 4, title: 'Harbour', script: 'The boats.', notes: 'Calm.', parts: [part] };
const timeline = { type: 'timeline', version: 4, id: 'tl-1', scenes: [scene] };
const take = { id: 'take-1', path: 'takes/1.wav', duration: 2.5, recordedAt: '2026-01-02T10:00:00Z', text: 'Hello', kept: true, peaks: [3, 200] };
const line = { id: 'line-1', title: 'Opening', text: 'Hello', direction: 'Softly', takes: [take] };
const recording = { type: 'recording', version: 1, id: 'rec-1', lines: [line], nextLine: 2 };

const with_scene = (changes: object) => ({ ...timeline, scenes: [{ ...scene, ...changes }] });
const with_part = (changes: object) => with_scene({ parts: [{ ...part, ...changes }] });
const with_take = (changes: object) => ({ ...recording, lines: [{ ...line, takes: [{ ...take, ...changes }] }] });
const with_line = (changes: object) => ({ ...recording, lines: [{ ...line, ...changes }] });
const without = (value: object, key: string) => Object.fromEntries(Object.entries(value).filter(([name]) => name !== key));

// The documents as the program writes them, read whole; absent and null
// optional members left out, defaults filled in, unknown keys skipped.
describe('the documents the page reads', () => {
  test.each<[string, Decoder<unknown>, unknown, unknown]>([
    ['a whole timeline', decode_timeline, timeline, timeline],
    ['unknown keys are skipped', decode_timeline, { ...with_scene({ mood: 'calm' }), later: 1 }, timeline],
    ['a bare scene and part take their defaults', decode_timeline,
      with_scene({ title: null, script: undefined, notes: null, parts: [{ id: 'part-1', name: 'Picture' }] }),
      { ...timeline, scenes: [{ id: 'scene-1', duration: 4, parts: [{ id: 'part-1', name: 'Picture', options: [], continues: false }] }] }],
    ['no scenes', decode_timeline, { type: 'timeline', version: 4, id: 'tl-1' }, { ...timeline, scenes: [] }],
    ['a whole recording', decode_recording, recording, recording],
    ['a bare take and line take their defaults', decode_recording,
      { type: 'recording', version: 1, id: 'rec-1', lines: [{ id: 'line-1', takes: [{ id: 'take-1', path: 'a.wav', duration: 1 }] }] },
      { type: 'recording', version: 1, id: 'rec-1',
        lines: [{ id: 'line-1', text: '', takes: [{ id: 'take-1', path: 'a.wav', duration: 1, recordedAt: '', text: '', kept: false, peaks: [] }] }] }],
  ])('%s', (_name, decoder, given, expected) => {
    expect(decode(decoder, given)).toEqual({ ok: true, value: expected });
  });

  test.each<[string, Decoder<unknown>, unknown, string]>([
    ['a scene without its duration', decode_timeline, { ...timeline, scenes: [without(scene, 'duration')] }, 'missing field `duration`'],
    ['a timeline without its version', decode_timeline, { type: 'timeline', id: 'tl-1' }, 'missing field `version`'],
    ['a negative version', decode_timeline, { ...timeline, version: -1 }, 'invalid type: integer `-1`, expected u64'],
    ['a title that is a number', decode_timeline, with_scene({ title: 3 }), 'invalid type: integer `3`, expected a string'],
    ['parts that are not a list', decode_timeline, with_scene({ parts: 'none' }), 'invalid type: string "none", expected a sequence'],
    ['a trim that is text', decode_timeline, with_part({ trimStart: '1' }), 'invalid type: string "1", expected f64'],
    ['continues that is a number', decode_timeline, with_part({ continues: 1 }), 'invalid type: integer `1`, expected a boolean'],
    ['an option without its path', decode_timeline, with_part({ options: [{ id: 'option-1' }] }), 'missing field `path`'],
    ['a take without its path', decode_recording, { ...recording, lines: [{ ...line, takes: [without(take, 'path')] }] }, 'missing field `path`'],
    ['peaks of text', decode_recording, with_take({ peaks: ['a'] }), 'invalid type: string "a", expected f64'],
    ['a next line that is not whole', decode_recording, { ...recording, nextLine: 1.5 }, 'invalid type: floating point `1.5`, expected i64'],
    ['a direction that is a list', decode_recording, with_line({ direction: [] }), 'invalid type: sequence, expected a string'],
    ['a recording that is a list', decode_recording, [], 'invalid type: sequence, expected a map'],
  ])('%s is refused', (_name, decoder, given, message) => {
    expect(decode(decoder, given)).toEqual({ ok: false, error: message });
  });
});
