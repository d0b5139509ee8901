// The shell's records as the page reads them, keys exactly as the shell
// writes them, each with its decoder. Optional texts are absent when
// missing; flags and lists default to false and empty.

import { bool, list, map_of, nullable, number, one_of, optional, or_default, record, required, text, whole } from './decode';
import { type Of, decode_recording, decode_timeline, no } from './wire_types';

// The timeline and recording documents and their edits follow from the
// program's declarations of them.
export * from './wire_types';

export const decode_project_info = record({
  name: required(text),
  root: required(text),
  title: optional(text),
  group: optional(text),
  status: optional(text),
  setUp: or_default(bool, no),
  updated: or_default(bool, no),
  pinned: or_default(bool, no),
  done: or_default(bool, no),
  activity: optional(number),
});
export type ProjectInfo = Of<typeof decode_project_info>;

export const decode_mcp_status = record({
  listening: required(bool),
  url: optional(text),
  token: optional(text),
  executable: optional(text),
  error: optional(text),
});
export type McpStatus = Of<typeof decode_mcp_status>;

export const AGENTS = ['claudeCode', 'claudeDesktop', 'codex'] as const;
export type Agent = (typeof AGENTS)[number];

export const decode_agent_setup = record({
  agent: required(one_of(...AGENTS)),
  link: required(one_of('missing', 'linked', 'elsewhere', 'unreadable')),
  installed: required(bool),
  config: required(text),
  error: optional(text),
});
export type AgentSetup = Of<typeof decode_agent_setup>;

export const decode_settings = record({
  group_projects: or_default(bool, no),
  show_hidden_files: or_default(bool, no),
  show_archive: or_default(bool, no),
});
export type Settings = Of<typeof decode_settings>;
export type SettingKey = keyof Settings;

export const decode_saved_settings = record({
  settings: required(decode_settings),
  revision: required(whole),
});
export type SavedSettings = Of<typeof decode_saved_settings>;

export const ENTRY_KINDS = ['folder', 'timeline', 'recording', 'file'] as const;
export type EntryKind = (typeof ENTRY_KINDS)[number];
export const MEDIA_KINDS = ['image', 'video', 'audio', 'text', 'other'] as const;
export type MediaKind = (typeof MEDIA_KINDS)[number];

export const decode_entry = record({
  name: required(text),
  path: required(text),
  kind: required(one_of(...ENTRY_KINDS)),
  media: required(one_of(...MEDIA_KINDS)),
  hidden: required(bool),
  size: optional(whole),
  review: or_default(bool, no),
});
export type Entry = Of<typeof decode_entry>;

export const decode_page = record({
  entry: required(decode_entry),
  title: required(text),
  updated: or_default(bool, no),
});
export type Page = Of<typeof decode_page>;

export const decode_pages = record({
  setUp: required(bool),
  pages: required(list(decode_page)),
  title: optional(text),
  group: optional(text),
});
export type Pages = Of<typeof decode_pages>;

export const decode_page_seen = record({
  first: required(bool),
  text: optional(text),
  timelines: optional(map_of(decode_timeline)),
});
export type PageSeen = Of<typeof decode_page_seen>;

export const decode_applied = record({
  kind: required(one_of('scene', 'part', 'option', 'nothing')),
  id: optional(text),
});
export type Applied = Of<typeof decode_applied>;

export const decode_timeline_edit = record({
  timeline: required(decode_timeline),
  applied: required(decode_applied),
});
export type TimelineEdit = Of<typeof decode_timeline_edit>;

export const decode_history_depth = record({
  undo: required(whole),
  redo: required(whole),
});
export type HistoryDepth = Of<typeof decode_history_depth>;

export const decode_recording_edit = record({
  recording: required(decode_recording),
  applied: required(record({ kind: required(one_of('line', 'take', 'nothing')), id: optional(text) })),
});
export type RecordingEdit = Of<typeof decode_recording_edit>;

// Event payloads.
export const decode_fs_changed = record({ paths: required(list(text)) });
export const decode_project_folder = record({ root: required(text), missing: required(bool) });
export const decode_export_progress = record({ path: required(text), fraction: required(number) });
export const decode_show_path = record({
  path: required(text),
  scene: optional(text),
  fullScreen: or_default(bool, no),
});
export type ShowPath = Of<typeof decode_show_path>;

// The framework's file drop: absolute paths and the position in physical pixels.
export const decode_file_drop = record({
  paths: required(list(text)),
  position: required(record({ x: required(number), y: required(number) })),
});

export const decode_project_info_or_none = nullable(decode_project_info);
export const decode_settings_or_none = nullable(decode_settings);
