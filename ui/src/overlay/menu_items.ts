// The items of each context menu, what each does, and where a menu opens.

import { untrack } from 'solid-js';
import type { Entry, ProjectInfo } from '../host/types';
import { ARCHIVE, in_archive } from '../lib/paths';
import type { App } from '../state/app';
import type { MenuTarget } from '../state/types';

export type MenuAction =
  | { kind: 'open'; entry: Entry }
  | { kind: 'new_folder'; parent: string }
  | { kind: 'rename' | 'duplicate' | 'archive' | 'restore' | 'delete' | 'reveal' | 'copy_path'; path: string }
  | { kind: 'empty_archive' }
  | { kind: 'mark'; project: ProjectInfo; pinned: boolean | null; done: boolean | null }
  | { kind: 'forget'; root: string };

export interface MenuItem {
  action: MenuAction;
  label: string;
  danger: boolean;
}

const item = (label: string, action: MenuAction, danger = false): MenuItem => ({ label, action, danger });

export function menu_items(target: MenuTarget, open_root: string | undefined): MenuItem[] {
  if (target.kind === 'Tree')
    return [item('New folder', { kind: 'new_folder', parent: '' })];
  if (target.kind === 'Project') {
    const project = target.project;
    const out = [
      item(project.pinned ? 'Unpin' : 'Pin', { kind: 'mark', project, pinned: !project.pinned, done: null }),
      item(project.done ? 'Mark as not done' : 'Mark as done', { kind: 'mark', project, pinned: null, done: !project.done }),
    ];
    if (project.root !== open_root)
      out.push(item('Remove from list', { kind: 'forget', root: project.root }, true));
    return out;
  }
  const entry = target.entry;
  const path = entry.path;
  const reveal = item('Show in Finder', { kind: 'reveal', path });
  if (path === ARCHIVE)
    return [reveal, item('Empty archive…', { kind: 'empty_archive' }, true)];
  if (in_archive(path)) {
    const out = entry.kind === 'folder' ? [] : [item('Open', { kind: 'open', entry })];
    return [...out, item('Restore', { kind: 'restore', path }), reveal,
      item('Delete permanently…', { kind: 'delete', path }, true)];
  }
  const first = entry.kind === 'folder'
    ? item('New folder', { kind: 'new_folder', parent: path })
    : item('Open', { kind: 'open', entry });
  return [first, item('Rename', { kind: 'rename', path }), item('Duplicate', { kind: 'duplicate', path }), reveal,
    item('Copy path', { kind: 'copy_path', path }), item('Archive', { kind: 'archive', path }, true)];
}

export const MENU_WIDTH = 220;
export const MENU_ROW = 30;

/** The menu's left and top edges for n items at the pointer, kept inside the window. */
export function menu_position(x: number, y: number, count: number, width: number, height: number): { left: number; top: number } {
  return {
    left: Math.max(4, Math.min(x, width - MENU_WIDTH)),
    top: Math.max(4, Math.min(y, height - (MENU_ROW * count + 12))),
  };
}

/** Closes the menu, then performs the item's action. */
export function run_menu_action(app: App, action: MenuAction): void {
  app.menu.set(undefined);
  switch (action.kind) {
  case 'open':
    app.selected_path.set(action.entry.path);
    app.selected.set(action.entry);
    return;
  case 'new_folder':
    app.dialog.set({ kind: 'NewFolder', parent: action.parent });
    return;
  case 'rename':
    app.renaming.set(action.path);
    return;
  case 'duplicate':
    void app.duplicate_item(action.path);
    return;
  case 'archive':
    void app.archive_item(action.path);
    return;
  case 'restore':
    void app.restore_item(action.path);
    return;
  case 'delete':
    void app.count_for_delete(action.path);
    return;
  case 'empty_archive':
    void app.count_for_empty();
    return;
  case 'reveal':
    void app.reveal_in_file_manager(action.path);
    return;
  case 'copy_path': {
    const root = untrack(app.project)?.root ?? '';
    // Not awaited: the toast shows even when the clipboard refuses.
    void navigator.clipboard?.writeText(`${root}/${action.path}`).catch(() => undefined);
    app.show_toast('Path copied.');
    return;
  }
  case 'mark': {
    const { project, pinned, done } = action;
    app.projects.set(untrack(app.projects).map((listed) => (listed.root !== project.root ? listed : {
      ...listed, pinned: pinned ?? listed.pinned, done: done ?? listed.done,
    })));
    void app.change_project_marks(project.root, pinned, done);
    return;
  }
  case 'forget':
    void app.forget_project(action.root);
    return;
  }
}
