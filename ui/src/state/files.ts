// The files panel: the listings of the open project's folders, what is
// selected and dragged, and the file operations with their undo history.

import { type Accessor, createSelector, untrack } from 'solid-js';
import { type Answer, asset_url, commands, project_call } from '../host/mod';
import type { Entry, ProjectInfo } from '../host/types';
import type { RequestAnswer, RequestKind, RequestOf } from '../host/requests';
import { shortcut_label } from '../lib/keys';
import { ARCHIVE, folders_above, in_archive, is_at_or_under, last_segment, parent_folder } from '../lib/paths';
import { same } from '../lib/same';
import { cell, keep_unchanged } from './cell';
import { coalesced } from './coalesce';
import type { Dialogs } from './dialogs';
import { persisted_flag } from './storage';
import type { FileChanges, FileDrag, FileStep } from './types';

export const HISTORY_LIMIT = 100;

function items(count: number): string {
  return count === 1 ? 'item' : 'items';
}

function request<K extends RequestKind>(req: RequestOf<K>): Promise<Answer<RequestAnswer<K>>> {
  return project_call(req);
}

/** `refresh_project` reloads everything the open project shows once an operation has changed it. */
export function create_files(dialogs: Dialogs, project: Accessor<ProjectInfo | undefined>, refresh_project: () => Promise<void>) {
  const files_open = persisted_flag('files-open');
  const listings = cell<ReadonlyMap<string, Entry[]>>(new Map());
  const expanded = cell<ReadonlySet<string>>(new Set());
  const selected_path = cell<string | undefined>(undefined);
  const selected = cell<Entry | undefined>(undefined);
  const show_hidden = persisted_flag('show-hidden');
  const show_archive = persisted_flag('show-archive');
  const file_changes = cell<FileChanges>({ count: 0, paths: [] });
  const renaming = cell<string | undefined>(undefined);
  const drag = cell<FileDrag | undefined>(undefined);
  const drop_target = cell<string | undefined>(undefined);
  const drag_ended = cell(false);
  const undo_steps = cell<FileStep[]>([]);
  const redo_steps = cell<FileStep[]>([]);
  const undo_to_view = cell(true);
  const file_query = cell('');
  const { act, show_toast, dialog } = dialogs;

  // Rows ask these instead of reading the values, so only the rows whose
  // answer changes redraw.
  const is_selected_path = createSelector<string | undefined, string>(selected_path);
  const is_drop_target = createSelector<string | undefined, string>(drop_target);
  const is_dragged = createSelector<string | undefined, string>(() => drag()?.path);

  function record_step(step: FileStep): void {
    const steps = [...untrack(undo_steps), step];
    if (steps.length > HISTORY_LIMIT)
      steps.shift();
    undo_steps.set(steps);
    redo_steps.set([]);
  }

  // Listings asked for while the same one is under way fold into one more.
  const reload = coalesced<string>();

  function load_folder(path: string): Promise<void> {
    return reload(`list:${path}`, () => load_folder_once(path));
  }

  async function load_folder_once(path: string): Promise<void> {
    const answer = await request({ request: 'list', path });
    const current = untrack(listings);
    if (!answer.ok) {
      if (current.has(path)) {
        const next = new Map(current);
        next.delete(path);
        listings.set(next);
      }
      return;
    }
    const known = current.get(path);
    if (same(known, answer.value))
      return;
    // The entries that did not change stay, so only the rows of the ones that did redraw.
    listings.set(new Map(current).set(path, keep_unchanged(known, answer.value, 'path')));
  }

  function check_selected(): Promise<void> {
    return reload('selected', check_selected_once);
  }

  async function check_selected_once(): Promise<void> {
    const entry = untrack(selected);
    if (!entry)
      return;
    const answer = await request({ request: 'list', path: parent_folder(entry.path) });
    if (answer.ok && !answer.value.some((listed) => listed.path === entry.path) && untrack(selected)?.path === entry.path)
      selected.set(undefined);
  }

  /** Every listing the panel shows, and the selection checked against its folder. */
  function refresh_listings(): Promise<void>[] {
    return [load_folder(''), ...[...untrack(expanded)].map((path) => load_folder(path)), check_selected()];
  }

  /** What belongs to one project only, cleared when another opens. */
  function forget_project_files(): void {
    undo_steps.set([]);
    redo_steps.set([]);
    file_query.set('');
    listings.set(new Map());
    expanded.set(new Set());
    selected.set(undefined);
    selected_path.set(undefined);
  }

  function expand_folder(path: string): Promise<void> {
    if (path === '' || untrack(expanded).has(path))
      return Promise.resolve();
    expanded.set(new Set(untrack(expanded)).add(path));
    return load_folder(path);
  }

  /** Opens every folder above `path`, from the top down. */
  async function expand_to_path(path: string): Promise<void> {
    for (const folder of folders_above(path))
      await expand_folder(folder);
  }

  /** Answers the path's entry as its folder lists it: undefined for the root, or when it is not listed. */
  async function reveal_path(path: string): Promise<Entry | undefined> {
    await expand_to_path(path);
    if (in_archive(path))
      show_archive.set(true);
    selected_path.set(path);
    const answer = await request({ request: 'list', path: parent_folder(path) });
    if (!answer.ok)
      return undefined;
    const entry = answer.value.find((listed) => listed.path === path);
    if (entry && entry.kind !== 'folder')
      selected.set(entry);
    return entry;
  }

  function path_moved(old_path: string, new_path: string): void {
    const moved = (path: string) => (is_at_or_under(path, old_path) ? new_path + path.slice(old_path.length) : path);
    expanded.set(new Set([...untrack(expanded)].map(moved)));
    const highlighted = untrack(selected_path);
    if (highlighted !== undefined)
      selected_path.set(moved(highlighted));
    const entry = untrack(selected);
    if (entry && is_at_or_under(entry.path, old_path)) {
      const path = moved(entry.path);
      selected.set({ ...entry, path, name: last_segment(path) });
    }
  }

  return {
    files_open, listings, expanded, selected_path, selected, show_hidden, show_archive, file_changes, renaming,
    drag, drop_target, drag_ended, undo_steps, redo_steps, undo_to_view, file_query,
    is_selected_path, is_drop_target, is_dragged,

    record_step, load_folder, refresh_listings, forget_project_files, expand_folder, expand_to_path, reveal_path, path_moved,

    /** The files panel's search; the panel decides which answer still counts. */
    search_files: (query: string, includeHidden: boolean, includeArchive: boolean) =>
      request({ request: 'search', query, includeHidden, includeArchive }),

    /** The URL of a file of the open project. */
    asset_url: (path: string) => asset_url(untrack(project)?.root ?? '', path),

    import_files: (sources: string[], folder: string) =>
      act(commands.fs_import(sources, folder), async (created) => {
        record_step({ kind: 'AddStep', paths: created });
        await expand_folder(folder);
        await refresh_project();
        const into = folder === '' ? 'the project' : `"${last_segment(folder)}"`;
        show_toast(`Copied ${created.length} ${items(created.length)} into ${into}.`);
      }),

    reveal_in_file_manager: (path: string) => act(commands.fs_reveal(path), () => undefined),

    add_folder: (parent: string, name: string) =>
      act(request({ request: 'createFolder', parent, name }), async (path) => {
        record_step({ kind: 'AddStep', paths: [path] });
        await expand_folder(parent);
        await refresh_project();
        selected_path.set(path);
      }),

    duplicate_item: (path: string) =>
      act(request({ request: 'duplicate', path }), async (copy) => {
        record_step({ kind: 'AddStep', paths: [copy] });
        await refresh_project();
        selected_path.set(copy);
      }),

    rename_item: (path: string, name: string) =>
      act(request({ request: 'rename', path, name }), async (answer) => {
        path_moved(path, answer);
        record_step({ kind: 'RenameStep', from: path, to: answer });
        await refresh_project();
      }),

    move_item: (path: string, folder: string) =>
      act(request({ request: 'move', path, folder }), async (answer) => {
        path_moved(path, answer);
        record_step({ kind: 'MoveStep', from: path, to: answer });
        await expand_folder(folder);
        await refresh_project();
      }),

    archive_item: (path: string) =>
      act(request({ request: 'archive', path }), async (answer) => {
        record_step({ kind: 'ArchiveStep', pairs: [{ from: path, to: answer }] });
        const entry = untrack(selected);
        if (entry && is_at_or_under(entry.path, path))
          selected.set(undefined);
        await refresh_project();
        show_toast(`Archived "${last_segment(path)}". ${shortcut_label('Z', false)} undoes it.`);
      }),

    restore_item: (path: string) =>
      act(request({ request: 'restore', path }), async (answer) => {
        record_step({ kind: 'RestoreStep', pairs: [{ from: path, to: answer }] });
        await refresh_project();
        await reveal_path(answer);
        show_toast(`Restored to "${answer}".`);
      }),

    count_for_delete: (path: string) =>
      act(request({ request: 'count', path }), (count) => dialog.set({ kind: 'DeletePermanently', path, count })),

    count_for_empty: () =>
      act(request({ request: 'count', path: ARCHIVE }), (count) => dialog.set({ kind: 'EmptyArchive', count })),

    delete_permanently: (path: string) =>
      act(request({ request: 'deletePermanently', path }), () => refresh_project()),

    empty_archive: () =>
      act(request({ request: 'emptyArchive' }), async (count) => {
        await refresh_project();
        show_toast(`Deleted ${count} archived ${items(count)}.`);
      }),

    /** Closes the files panel and hands the undo keys back to the main view. */
    close_files(): void {
      files_open.set(false);
      undo_to_view.set(true);
    },
  };
}

export type Files = ReturnType<typeof create_files>;
