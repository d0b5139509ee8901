import { readFileSync } from 'node:fs';
import { describe, expect, test } from 'vitest';
import { core } from './core';
import { utf8_to_utf16_offset } from './format';

// The same table the native tests run: both builds of the shared core must
// give these answers.
const cases_path = process.env['TARNWICK_SHARED_CASES'] ?? `${process.cwd()}/../wasm/cases/shared_core.json`;
const cases = JSON.parse(readFileSync(cases_path, 'utf8')) as { name: string; call: string; args: unknown[]; answer: unknown }[];
const loaded = core();
// Outside CI a run without the built module skips; in CI it must not.
const missing = !loaded && !process.env['CI'];

describe.skipIf(missing)('the shared core in the page', () => {
  test('is loaded', () => expect(loaded).toBeDefined());

  test.each(cases.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    expect(loaded!.call(c.call, c.args)).toEqual(c.answer);
  });

  test('byte ranges of a page map back onto its text', () => {
    const text = '# Grüße 😀\n```tarnwick\nstatus: ok\n```\nEnd\n';
    const pieces = loaded!.parse_page(text, '');
    const slices = pieces.map((piece) => text.slice(utf8_to_utf16_offset(text, piece.start), utf8_to_utf16_offset(text, piece.end)));
    expect(slices).toEqual(['# Grüße 😀\n', '```tarnwick\nstatus: ok\n```\n', 'End\n']);
  });

  test('a refused edit gives the shell\'s message; an accepted one the decoded timeline', () => {
    const timeline = { type: 'timeline', version: 4, id: 't', scenes: [{ id: 'scene-1', duration: 2, parts: [] }] };
    expect(loaded!.apply_timeline_op(timeline, { op: 'removePart', partId: 'part-1' }))
      .toEqual({ ok: false, error: 'there is no part "part-1" in this timeline' });
    const added = loaded!.apply_timeline_op(timeline, { op: 'addPart', sceneId: 'scene-1', name: 'Visuals', index: null, continues: false });
    expect(added.ok && added.value.applied).toEqual({ kind: 'part', id: 'part-1' });
    expect(added.ok && added.value.timeline.scenes[0]!.parts[0]).toMatchObject({ id: 'part-1', name: 'Visuals', continues: false });
  });
});
