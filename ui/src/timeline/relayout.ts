// The layout again after an edit that changed only what some parts
// select, without handing the shared core the whole timeline: on a long
// timeline a choice would otherwise lay out every scene in the core.
//
// The layout walks the scenes in order and carries only one thing from a
// scene to the next, the sounds still open for a continuing part of the
// next scene to lengthen. A scene without a continuing part reads nothing
// of what came before; a sound is lengthened only by continuing parts of
// the scenes straight after its own. So the segments that the scenes from
// such a scene up to the scene before the next one like it give are the
// same whether the core sees those scenes alone or the whole timeline.

import type { Scene, Timeline } from '../host/types';
import type { MediaSegment, SharedCore, TimelineLayout } from '../lib/core';

/** What the layout reads of a timeline. */
export function layout_input(timeline: Timeline): Timeline {
  return {
    type: timeline.type, version: timeline.version, id: timeline.id,
    scenes: timeline.scenes.map((scene) => ({
      id: scene.id, duration: scene.duration,
      parts: scene.parts.map((part) => ({
        id: part.id, name: part.name, continues: part.continues,
        options: part.options.filter((option) => option.id === part.selectedOptionId).map((option) => ({ id: option.id, path: option.path })),
        ...(part.selectedOptionId !== undefined ? { selectedOptionId: part.selectedOptionId } : {}),
        ...(part.trimStart !== undefined ? { trimStart: part.trimStart } : {}),
      })),
    })),
  };
}

const continues = (scene: Scene) => scene.parts.some((part) => part.continues);

/** Whether `after` is `before` with nothing the layout's time or carrying reads changed: only choices, media and texts. */
function same_frame(before: Scene, after: Scene): boolean {
  return Object.is(before.duration, after.duration) && before.parts.length === after.parts.length
    && before.parts.every((part, index) => {
      const next = after.parts[index]!;
      return part.id === next.id && part.name === next.name && part.continues === next.continues
        && Object.is(part.trimStart, next.trimStart);
    });
}

/**
 * `next`'s layout from `before`'s layout `laid`, or undefined when the
 * edit changed more than which option parts select (or their media): then
 * only a layout of the whole timeline will do. A scene counts as changed
 * when it is not the same object as in `before`.
 */
export function relayout(shared: SharedCore, before: Timeline, laid: TimelineLayout, next: Timeline): TimelineLayout | undefined {
  const scenes = next.scenes;
  if (scenes.length !== before.scenes.length || laid.spans.length !== scenes.length)
    return undefined;
  const changed: number[] = [];
  for (let index = 0; index < scenes.length; index += 1) {
    const scene = scenes[index]!;
    const old = before.scenes[index]!;
    if (scene === old)
      continue;
    if (scene.id !== old.id || !same_frame(old, scene))
      return undefined;
    changed.push(index);
  }
  if (changed.length === 0)
    return laid;

  // Each changed scene with the scenes it shares open sounds with; windows that meet are joined.
  const windows: { first: number; last: number }[] = [];
  for (const index of changed) {
    let first = index;
    while (first > 0 && continues(scenes[first]!))
      first -= 1;
    let last = index;
    while (last + 1 < scenes.length && continues(scenes[last + 1]!))
      last += 1;
    const previous = windows[windows.length - 1];
    if (previous && first <= previous.last + 1)
      previous.last = Math.max(previous.last, last);
    else
      windows.push({ first, last });
  }

  // The scene each segment comes from, by the part that gives it.
  const scene_of = new Map<string, number>();
  for (let index = 0; index < scenes.length; index += 1) {
    for (const part of scenes[index]!.parts) {
      if (scene_of.has(part.id))
        return undefined;
      scene_of.set(part.id, index);
    }
  }

  const fresh = windows.map(({ first, last }) => {
    // A scene with no parts as long as everything before the window puts
    // the window's segments at their own times, summed as the whole
    // timeline sums them.
    const lead = laid.spans[first]!.start;
    const part: Scene[] = lead > 0 ? [{ id: laid.spans[first - 1]!.id, duration: lead, parts: [] }] : [];
    part.push(...scenes.slice(first, last + 1));
    return shared.timeline_layout(layout_input({ ...next, scenes: part })).segments;
  });

  const segments: MediaSegment[] = [];
  let at = 0;
  for (const segment of laid.segments) {
    const index = scene_of.get(segment.partId);
    if (index === undefined)
      return undefined;
    while (at < windows.length && windows[at]!.last < index)
      segments.push(...fresh[at++]!);
    if (at < windows.length && index >= windows[at]!.first)
      continue;
    segments.push(segment);
  }
  while (at < windows.length)
    segments.push(...fresh[at++]!);
  return { spans: laid.spans, segments, total: laid.total };
}
