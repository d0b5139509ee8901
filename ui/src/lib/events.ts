// What the shell's events do to the page; each handler reads its payload
// and ignores one it cannot read.

import { untrack } from 'solid-js';
import { decode } from '../host/decode';
import { decode_export_progress, decode_file_drop, decode_fs_changed, decode_mcp_status, decode_project_info, decode_show_path } from '../host/types';
import { open_full_screen } from '../full_screen/open';
import type { App } from '../state/app';
import type { SettingsSync } from '../settings/settings_sync';
import { folder_at_point } from '../tree/drag';
import { last_segment } from './paths';
import { load_core } from './core';

export function event_handlers(app: App, sync: SettingsSync): Record<string, (payload: unknown) => void> {
  // Agents at work change files hundreds of times a second: one refresh
  // at a time, and one more after it for what changed meanwhile, so the
  // person's own commands never queue behind a flood of reloads.
  let refreshing = false;
  let again = false;
  async function refresh_for_changes(): Promise<void> {
    if (refreshing) {
      again = true;
      return;
    }
    refreshing = true;
    try {
      do {
        again = false;
        await app.refresh_project();
      } while (again);
    } finally {
      refreshing = false;
    }
  }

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

    'fs-changed': (payload) => {
      const changed = decode(decode_fs_changed, payload);
      if (!changed.ok)
        return;
      app.file_changes.set({ count: untrack(app.file_changes).count + 1, paths: changed.value.paths });
      void refresh_for_changes();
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
      void app.reveal_path(path);
      app.reveal_scene.set(scene === undefined ? undefined : { path, scene });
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
