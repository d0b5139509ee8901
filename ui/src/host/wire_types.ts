// Written by tarnwick-wire-types from the records' declarations (their
// fields() in core/src/timeline, core/src/recording and core/src/wire):
// the page's decoders of the timeline and recording documents, and the
// edits and requests it sends. CTest's core_wire_types fails when this
// file differs. After changing a declaration:
//   build/core/tarnwick-wire-types --write ui/src/host/wire_types.ts

import { type Decoder, bool, integer, list, number, optional, or_default, record, required, text, whole } from './decode';
import type { Base64Bytes, PlainText } from './json_text';

export type Of<D> = D extends Decoder<infer T> ? T : never;
export type Maybe<T> = T | null;

export const no = (): boolean => false;
export const empty = <T>(): T[] => [];
export const blank = (): string => '';

export const decode_media_option = record({
  id: required(text),
  path: required(text),
  label: optional(text),
  prompt: optional(text),
  model: optional(text),
});
export type MediaOption = Of<typeof decode_media_option>;

export const decode_part = record({
  id: required(text),
  name: required(text),
  options: or_default(list(decode_media_option), empty),
  selectedOptionId: optional(text),
  trimStart: optional(number),
  continues: or_default(bool, no),
});
export type Part = Of<typeof decode_part>;

export const decode_scene = record({
  id: required(text),
  duration: required(number),
  title: optional(text),
  script: optional(text),
  notes: optional(text),
  parts: or_default(list(decode_part), empty),
});
export type Scene = Of<typeof decode_scene>;

export const decode_timeline = record({
  type: required(text),
  version: required(whole),
  id: required(text),
  scenes: or_default(list(decode_scene), empty),
});
export type Timeline = Of<typeof decode_timeline>;

export const decode_take = record({
  id: required(text),
  path: required(text),
  duration: required(number),
  recordedAt: or_default(text, blank),
  text: or_default(text, blank),
  kept: or_default(bool, no),
  peaks: or_default(list(number), empty),
});
export type Take = Of<typeof decode_take>;

export const decode_line = record({
  id: required(text),
  title: optional(text),
  text: or_default(text, blank),
  direction: optional(text),
  takes: or_default(list(decode_take), empty),
});
export type Line = Of<typeof decode_line>;

export const decode_recording = record({
  type: required(text),
  version: required(whole),
  id: required(text),
  lines: or_default(list(decode_line), empty),
  nextLine: optional(integer),
});
export type Recording = Of<typeof decode_recording>;

export type TimelineOp =
  | { op: 'addScene'; index: Maybe<number>; title: Maybe<string>; script: Maybe<string>; notes: Maybe<string>;
      duration: Maybe<number>; parts: { name: string; continues: boolean }[] }
  | { op: 'updateScene'; sceneId: string; title: Maybe<string>; script: Maybe<string>; notes: Maybe<string>;
      duration: Maybe<number> }
  | { op: 'moveScene'; sceneId: string; index: number }
  | { op: 'removeScene'; sceneId: string }
  | { op: 'addPart'; sceneId: string; name: string; index: Maybe<number>; continues: boolean }
  | { op: 'updatePart'; partId: string; name: Maybe<string>; trimStart: Maybe<number>; continues: Maybe<boolean> }
  | { op: 'movePart'; partId: string; index: number }
  | { op: 'removePart'; partId: string }
  | { op: 'addOption'; partId: string; option: { path: string; label: Maybe<string>; prompt: Maybe<string>;
      model: Maybe<string> }; select: boolean }
  | { op: 'selectOption'; partId: string; optionId: string }
  | { op: 'stepOption'; partId: string; delta: number }
  | { op: 'removeOption'; partId: string; optionId: string };

export type RecordingOp =
  | { op: 'addLine'; index: Maybe<number>; title: Maybe<string>; text: string; direction: Maybe<string> }
  | { op: 'updateLine'; lineId: string; title: Maybe<string>; text: Maybe<string>; direction: Maybe<string> }
  | { op: 'moveLine'; lineId: string; index: number }
  | { op: 'removeLine'; lineId: string }
  | { op: 'keepTake'; takeId: string; kept: boolean };

/** Each request kind with its fields. */
export interface RequestFields {
  list: { path: string };
  createFolder: { parent: string; name: string };
  rename: { path: string; name: string };
  move: { path: string; folder: string };
  duplicate: { path: string };
  archive: { path: string };
  restore: { path: string };
  deletePermanently: { path: string };
  emptyArchive: Record<never, never>;
  count: { path: string };
  readText: { path: string };
  readReview: { path: string };
  keepChanges: { path: string };
  revertChanges: { path: string };
  loadTimeline: { path: string };
  editTimeline: { path: string; op: TimelineOp };
  undoTimeline: { path: string };
  redoTimeline: { path: string };
  timelineHistory: { path: string };
  loadRecording: { path: string };
  editRecording: { path: string; op: RecordingOp };
  addTake: { path: string; lineId: string; audio: string | PlainText | Base64Bytes; duration: number;
    recordedAt: string; text: string; peaks: number[] };
  pages: Record<never, never>;
  seePage: { path: string };
  search: { query: string; includeHidden: boolean; includeArchive: boolean };
}
