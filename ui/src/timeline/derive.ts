// What the timeline views work out from a timeline and its layout: what
// changed since the person last looked, where a continuing part's sound
// comes from, the player's sound clips, and the parts the arrow keys visit.

import type { MediaSegment, SceneSpan, TimelineLayout } from '../lib/core';
import type { MediaOption, Part, Scene, Timeline } from '../host/types';
import { same } from '../lib/same';

/** The seen timeline's scenes, parts and options by id. */
export interface SeenIndex {
  scenes: Map<string, Scene>;
  parts: Map<string, Part>;
  options: Map<string, MediaOption>;
}

export function seen_index(seen: Timeline): SeenIndex {
  const index: SeenIndex = { scenes: new Map(), parts: new Map(), options: new Map() };
  for (const scene of seen.scenes) {
    index.scenes.set(scene.id, scene);
    for (const part of scene.parts) {
      index.parts.set(part.id, part);
      for (const option of part.options)
        index.options.set(option.id, option);
    }
  }
  return index;
}

/** The ids of `scene`, its parts and their options that are new or differ from their counterparts (same id) in `seen`. */
export function changed_in_scene(scene: Scene, seen: SeenIndex): string[] {
  const changed: string[] = [];
  const mark = <T>(id: string, now: T, before: Map<string, T>) => {
    const then = before.get(id);
    if (then === undefined || !same(now, then))
      changed.push(id);
  };
  mark(scene.id, scene, seen.scenes);
  for (const part of scene.parts) {
    mark(part.id, part, seen.parts);
    for (const option of part.options)
      mark(option.id, option, seen.options);
  }
  return changed;
}

/**
 * `changed_ids` that remembers each scene's answer while the seen timeline
 * stays the same object: an edit keeps the objects of the scenes it did not
 * change, so on a long timeline only the changed scenes are compared again.
 */
export function changed_ids_tracker(): (timeline: Timeline | undefined, seen: Timeline | undefined) => Set<string> {
  let indexed: Timeline | undefined;
  let index: SeenIndex | undefined;
  let answers = new WeakMap<Scene, readonly string[]>();
  return (timeline, seen) => {
    const changed = new Set<string>();
    if (!timeline || !seen)
      return changed;
    if (seen !== indexed || !index) {
      indexed = seen;
      index = seen_index(seen);
      answers = new WeakMap();
    }
    for (const scene of timeline.scenes) {
      let ids = answers.get(scene);
      if (!ids) {
        ids = changed_in_scene(scene, index);
        answers.set(scene, ids);
      }
      for (const id of ids)
        changed.add(id);
    }
    return changed;
  };
}

/**
 * The ids of the scenes, parts and options that are new or differ from
 * their counterparts (same id) in the seen timeline; empty while either
 * timeline is missing. A change inside a part marks its scene too, so the
 * scene heads lead to what changed.
 */
export function changed_ids(timeline: Timeline | undefined, seen: Timeline | undefined): Set<string> {
  return changed_ids_tracker()(timeline, seen);
}

/** Whether two sets hold the same ids. */
export function same_ids(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  if (a.size !== b.size)
    return false;
  for (const id of a) {
    if (!b.has(id))
      return false;
  }
  return true;
}

export interface ContinuedFrom {
  /** The name of the part whose sound this part carries on. */
  name: string;
  /** The 1-based number of the scene where that sound starts. */
  scene: number;
}

/** For each continuing part whose sound the layout found: where that sound comes from. */
export function continued_from(timeline: Timeline | undefined, layout: TimelineLayout): Map<string, ContinuedFrom> {
  const out = new Map<string, ContinuedFrom>();
  if (!timeline)
    return out;
  const origins = new Map<string, ContinuedFrom>();
  timeline.scenes.forEach((scene, index) => {
    for (const part of scene.parts)
      origins.set(part.id, { name: part.name, scene: index + 1 });
  });
  for (const segment of layout.segments) {
    const origin = origins.get(segment.partId);
    if (segment.picture || !origin)
      continue;
    for (const carrier of segment.carriedBy)
      out.set(carrier, origin);
  }
  return out;
}

export interface SoundClip {
  /** Stays the same while the segment does, so an unchanged clip keeps its element. */
  key: string;
  segment: MediaSegment;
}

/** The layout's sound clips; a clip whose key was in `before` is that same object, so its view is left alone. */
export function sound_clips(layout: TimelineLayout, before: readonly SoundClip[] = []): SoundClip[] {
  const kept = new Map(before.map((clip) => [clip.key, clip]));
  return layout.segments.filter((segment) => !segment.picture).map((segment) => {
    const key = JSON.stringify([segment.partId, segment.start, segment.duration, segment.trim, segment.path]);
    return kept.get(key) ?? { key, segment };
  });
}

/** Where a part lies: its scene's span, when the part is found. */
export function span_of_part(timeline: Timeline | undefined, spans: readonly SceneSpan[], part_id: string): SceneSpan | undefined {
  const index = timeline?.scenes.findIndex((scene) => scene.parts.some((part) => part.id === part_id)) ?? -1;
  return index < 0 ? undefined : spans[index];
}

/** The part the first load focuses: the first, in scene order, with an option. */
export function first_part_with_options(timeline: Timeline): string | undefined {
  for (const scene of timeline.scenes) {
    const found = scene.parts.find((part) => part.options.length > 0);
    if (found)
      return found.id;
  }
  return undefined;
}

/**
 * The part ArrowUp (-1) or ArrowDown (+1) moves to among the parts that
 * do not continue and have an option; undefined when there is none.
 * Without a focused part in the list, the first.
 */
export function arrow_part(timeline: Timeline | undefined, focused: string | undefined, step: -1 | 1): string | undefined {
  const listed = (timeline?.scenes ?? []).flatMap((scene) => scene.parts)
    .filter((part) => !part.continues && part.options.length > 0);
  if (listed.length === 0)
    return undefined;
  const at = listed.findIndex((part) => part.id === focused);
  if (at < 0)
    return listed[0]!.id;
  return listed[Math.min(listed.length - 1, Math.max(0, at + step))]!.id;
}

export function find_part(timeline: Timeline | undefined, part_id: string | undefined): Part | undefined {
  if (!timeline || part_id === undefined)
    return undefined;
  for (const scene of timeline.scenes) {
    const part = scene.parts.find((candidate) => candidate.id === part_id);
    if (part)
      return part;
  }
  return undefined;
}

/** "{} of {}": the selected option's place among the part's options (0 when none); empty for one option or none. */
export function part_count(part: Pick<Part, 'options' | 'selectedOptionId'>): string {
  if (part.options.length <= 1)
    return '';
  const position = part.options.findIndex((option) => option.id === part.selectedOptionId) + 1;
  return `${position} of ${part.options.length}`;
}
