// What the shell's events do to the page; each handler reads its payload
// and ignores one it cannot read.

import { untrack } from 'solid-js';
import { decode } from '../host/decode';
import type { ShellEvent } from '../host/page_table';
import {
  decode_export_progress, decode_file_drop, decode_fs_changed, decode_mcp_status, decode_project_folder, decode_project_info, decode_show_path,
} from '../host/types';
import { open_full_screen } from '../full_screen/open';
import type { App } from '../state/app';
import type { SettingsSync } from '../settings/settings_sync';
import { change_batch } from '../state/change_batch';
import { folder_at_point } from '../tree/drag';
import { show_in_files_panel } from '../tree/show';
import { last_segment } from './paths';
import { load_core } from './core';

export function event_handlers(app: App, sync: SettingsSync): Record<ShellEvent, (payload: unknown) => void> {
  // The views that follow file changes each ask the shell again when
  // app.file_changes moves, so it moves with the batched refresh: changes
  // that come while a refresh runs are handed on together, their paths
  // joined, instead of one by one. Agents writing hundreds of files a second
  // would otherwise fill the shell with the views' reloads, and the
  // person's own commands would wait behind them.
  let gathered: { count: number; paths: Set<string> | undefined } | undefined;
  const refresh_after_change = change_batch(() => {
    if (gathered) {
      const { count, paths } = gathered;
      gathered = undefined;
      app.file_changes.set({ count: untrack(app.file_changes).count + count, paths: paths ? [...paths] : [] });
    }
    return app.refresh_project();
  });
  let shows = 0;
  return {
    'settings': (payload) => sync.on_event(payload),

    'projects-changed': (payload) => {
      if (payload === null)
        void app.load_projects();
    },

    'project-opened': (payload) => {
      const info = decode(decode_project_info, payload);
      if (info.ok)
        void app.project_opened(info.value);
    },

    // The open project's folder went (deleted, moved away) or came back;
    // its return comes with a reload of everything.
    'project-folder': (payload) => {
      const folder = decode(decode_project_folder, payload);
      if (folder.ok && untrack(app.project)?.root === folder.value.root)
        app.project_missing.set(folder.value.missing);
    },

    'fs-changed': (payload) => {
      const changed = decode(decode_fs_changed, payload);
      if (!changed.ok)
        return;
      const batch = (gathered ??= { count: 0, paths: new Set() });
      batch.count += 1;
      // No paths means anything may have changed, which no list can narrow.
      if (changed.value.paths.length === 0)
        batch.paths = undefined;
      else
        changed.value.paths.forEach((path) => batch.paths?.add(path));
      refresh_after_change();
    },

    'show-path': (payload) => {
      const shown = decode(decode_show_path, payload);
      if (!shown.ok)
        return;
      const { path, scene, fullScreen } = shown.value;
      if (fullScreen) {
        void load_core().then((core) => {
          const kind = core.media_kind_of(path);
          if (kind === 'image' || kind === 'video')
            open_full_screen(app, [{ src: app.asset_url(path), video: kind === 'video', name: last_segment(path) }], 0);
        });
        return;
      }
      if (untrack(app.dialog)?.kind === 'FullScreen')
        app.dialog.set(undefined);
      const turn = ++shows;
      app.reveal_scene.set(undefined);
      void app.reveal_path(path).then((entry) => {
        // A later show has the last word.
        if (turn !== shows)
          return;
        // The scene waits until the path is the one selected: a page on
        // screen that embeds the same timeline would otherwise take it,
        // and then give way to the timeline's own view, which starts at 0.
        if (scene !== undefined)
          app.reveal_scene.set({ path, scene });
        else if (path === '' || entry?.kind === 'folder')
          void show_in_files_panel(app, path);
      });
    },

    'mcp-status': (payload) => {
      const status = decode(decode_mcp_status, payload);
      if (status.ok)
        app.mcp.set(status.value);
    },

    'export-progress': (payload) => {
      const progress = decode(decode_export_progress, payload);
      if (!progress.ok)
        return;
      const { path, fraction } = progress.value;
      const next = new Map(untrack(app.exports));
      if (fraction >= 1)
        next.delete(path);
      else
        next.set(path, fraction);
      app.exports.set(next);
    },
  };
}

/** The framework's file drop: import into the folder under the drop point. */
export function handle_file_drop(app: App, payload: unknown): void {
  const drop = decode(decode_file_drop, payload);
  if (!drop.ok || !untrack(app.project) || drop.value.paths.length === 0)
    return;
  const ratio = Number.isFinite(window.devicePixelRatio) && window.devicePixelRatio > 0 ? window.devicePixelRatio : 1;
  const folder = folder_at_point(drop.value.position.x / ratio, drop.value.position.y / ratio);
  void app.import_files(drop.value.paths, folder);
}
