// Written by tarnwick-page-table from shell/page/page_table.def, the one
// table of what the page can ask of the program and hear from it; CTest's
// shell_page_table fails when this file differs. After changing a row:
//   build/shell/tarnwick-page-table --write ui/src/host/page_table.ts

import { type Answer, type Decoder, list, text, unit } from './decode';
import type { Json } from './json_text';
import { type Agent, type SettingKey, decode_agent_setup, decode_mcp_status, decode_project_info, decode_project_info_or_none, decode_saved_settings, decode_settings_or_none } from './types';

type Call = <T>(name: string, args: { [key: string]: Json }, answer: Decoder<T>) => Promise<Answer<T>>;

/** The shell's commands, by name, with their arguments and answers. */
export function shell_command_wrappers(call: Call) {
  return {
    project_current: () => call('project_current', {}, decode_project_info_or_none),
    project_open: (path: string) => call('project_open', { path }, decode_project_info),
    project_list: () => call('project_list', {}, list(decode_project_info)),
    project_forget: (path: string) => call('project_forget', { path }, unit),
    project_mark: (path: string, pinned: boolean | null, done: boolean | null) => call('project_mark', { path, pinned, done }, unit),
    fs_import: (sources: string[], folder: string) => call('fs_import', { sources, folder }, list(text)),
    fs_reveal: (path: string) => call('fs_reveal', { path }, unit),
    open_link: (url: string) => call('open_link', { url }, unit),
    mcp_status: () => call('mcp_status', {}, decode_mcp_status),
    settings: () => call('settings', {}, decode_settings_or_none),
    settings_change: (change: Partial<Record<SettingKey, boolean>>) => call('settings_change', { change }, decode_saved_settings),
    agent_setups: () => call('agent_setups', {}, list(decode_agent_setup)),
    agent_link: (agent: Agent) => call('agent_link', { agent }, decode_agent_setup),
    export_timeline: (path: string) => call('export_timeline', { path }, text),
  };
}

/** Every command of the shell's table, in its order. */
export const shell_command_names = ['project_current', 'project_open', 'project_list', 'project_forget', 'project_mark', 'project_request', 'fs_import', 'fs_reveal', 'open_link', 'mcp_status', 'settings', 'settings_change', 'agent_setups', 'agent_link', 'export_timeline'] as const;
export type ShellCommand = typeof shell_command_names[number];

/** The commands the window runs itself, sent as "window:<name>". */
export const window_command_names = ['minimize', 'toggle_maximize', 'close', 'is_maximized', 'start_dragging'] as const;
export type WindowCommand = typeof window_command_names[number];

/** The commands of the window's own microphone, sent as "capture:<name>". */
export const capture_command_names = ['open', 'list', 'start', 'stop', 'close'] as const;
export type CaptureCommand = typeof capture_command_names[number];

/** Every event the page hears, by the name it is sent under. */
export const page_events = {
  settings: 'settings',
  projects_changed: 'projects-changed',
  fs_changed: 'fs-changed',
  project_folder: 'project-folder',
  project_opened: 'project-opened',
  show_path: 'show-path',
  mcp_status: 'mcp-status',
  export_progress: 'export-progress',
  file_drop: 'file-drop',
  capture_level: 'capture-level',
  capture_lost: 'capture-lost',
} as const;

/** The events the shell sends, in the table's order. */
export const shell_event_names = ['settings', 'projects-changed', 'fs-changed', 'project-folder', 'project-opened', 'show-path', 'mcp-status', 'export-progress'] as const;
export type ShellEvent = typeof shell_event_names[number];
