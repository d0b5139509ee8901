// Keeps the three view settings in step with the shell: the person's
// switches change the window at once and are sent as pending changes; the
// shell's answers and "settings" events confirm or correct them, the
// greater revision winning, so a slow answer never undoes a newer state.

import { batch, createEffect, on, untrack } from 'solid-js';
import { commands } from '../host/mod';
import { decode } from '../host/decode';
import { type SavedSettings, type SettingKey, type Settings, decode_saved_settings } from '../host/types';
import type { App } from '../state/app';
import type { Cell } from '../state/cell';

export const SETTING_KEYS: SettingKey[] = ['group_projects', 'show_hidden_files', 'show_archive'];

export function bound(app: App): Record<SettingKey, Cell<boolean>> {
  return { group_projects: app.projects_by_group, show_hidden_files: app.show_hidden, show_archive: app.show_archive };
}

export function create_settings_sync(app: App) {
  const fields = bound(app);
  let stored: Settings | undefined;
  let revision = 0;
  const pending = new Map<SettingKey, boolean>();
  let in_flight: Map<SettingKey, boolean> | undefined;
  let shown: Settings = read_fields();

  function read_fields(): Settings {
    return {
      group_projects: untrack(fields.group_projects),
      show_hidden_files: untrack(fields.show_hidden_files),
      show_archive: untrack(fields.show_archive),
    };
  }

  function take(saved: SavedSettings): void {
    if (stored === undefined || saved.revision > revision) {
      stored = saved.settings;
      revision = saved.revision;
    }
  }

  function apply(): void {
    if (!stored)
      return;
    const next: Settings = { ...stored };
    for (const [key, value] of pending)
      next[key] = value;
    shown = next;
    // Set together, so the watcher sees the settings whole: a field still
    // waiting its turn would look like the person's own change and go back
    // to the shell.
    batch(() => {
      for (const key of SETTING_KEYS) {
        if (untrack(fields[key]) !== next[key])
          fields[key].set(next[key]);
      }
    });
  }

  function flush(forced: boolean): void {
    if (in_flight)
      return;
    if (!forced && (!stored || pending.size === 0))
      return;
    const sent = new Map(pending);
    in_flight = sent;
    void commands.settings_change(Object.fromEntries(sent)).then((answer) => {
      if (!answer.ok)
        app.show_toast(answer.error);
      in_flight = undefined;
      for (const [key, value] of sent) {
        if (pending.get(key) === value)
          pending.delete(key);
      }
      if (answer.ok)
        take(answer.value);
      apply();
      flush(false);
    });
  }

  async function load(): Promise<void> {
    const answer = await commands.settings();
    if (!answer.ok) {
      app.show_toast(answer.error);
      return;
    }
    if (answer.value) {
      if (!stored) {
        stored = answer.value;
        revision = 0;
      }
      apply();
      flush(false);
      return;
    }
    if (stored)
      return;
    for (const key of SETTING_KEYS) {
      if (shown[key])
        pending.set(key, true);
    }
    flush(true);
  }

  /** The "settings" event's handler. */
  function on_event(payload: unknown): void {
    const saved = decode(decode_saved_settings, payload);
    if (!saved.ok)
      return;
    take(saved.value);
    apply();
    flush(false);
  }

  /** Notices the person's changes of the bound fields (an effect: it only sends). */
  function watch(): void {
    createEffect(on([fields.group_projects, fields.show_hidden_files, fields.show_archive], (values) => {
      let changed = false;
      SETTING_KEYS.forEach((key, index) => {
        const value = values[index]!;
        if (shown[key] === value)
          return;
        shown = { ...shown, [key]: value };
        pending.set(key, value);
        changed = true;
      });
      if (changed)
        flush(false);
    }, { defer: true }));
  }

  return { load, on_event, watch, stored: () => stored, revision: () => revision };
}

export type SettingsSync = ReturnType<typeof create_settings_sync>;

export interface SettingsControl {
  app: App;
  sync: SettingsSync;
}
