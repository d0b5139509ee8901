// The `project_request` family: every kind with its fields, written with
// every field present (absent values as null), and the reader of each
// kind's answer.

import { type Decoder, list, nullable, text, unit, whole } from './decode';
import {
  decode_entry, decode_history_depth, decode_page_seen, decode_pages, decode_recording, decode_recording_edit,
  decode_timeline, decode_timeline_edit,
} from './types';
import type { RecordingOp, RequestFields, TimelineOp } from './wire_types';

export type { RecordingOp, RequestFields, TimelineOp };

export type RequestKind = keyof RequestFields;
export type RequestOf<K extends RequestKind> = { request: K } & RequestFields[K];
export type ProjectRequest = { [K in RequestKind]: RequestOf<K> }[RequestKind];

const ANSWERS = {
  list: list(decode_entry),
  createFolder: text,
  rename: text,
  move: text,
  duplicate: text,
  archive: text,
  restore: text,
  deletePermanently: unit,
  emptyArchive: whole,
  count: whole,
  readText: text,
  readReview: nullable(text),
  keepChanges: unit,
  revertChanges: unit,
  loadTimeline: decode_timeline,
  editTimeline: decode_timeline_edit,
  undoTimeline: decode_timeline,
  redoTimeline: decode_timeline,
  timelineHistory: decode_history_depth,
  loadRecording: decode_recording,
  editRecording: decode_recording_edit,
  addTake: decode_recording_edit,
  pages: decode_pages,
  seePage: decode_page_seen,
  search: list(decode_entry),
} satisfies { [K in RequestKind]: Decoder<unknown> };

export type RequestAnswer<K extends RequestKind> = ReturnType<(typeof ANSWERS)[K]>;

export function answer_decoder<K extends RequestKind>(kind: K): Decoder<RequestAnswer<K>> {
  return ANSWERS[kind] as Decoder<RequestAnswer<K>>;
}
