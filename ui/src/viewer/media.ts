// The viewer's derived values: which view the main column shows, the
// version that makes the web view load a changed file again, and the
// texts of the media view's head.

import { type Accessor, createMemo } from 'solid-js';
import type { Entry, EntryKind } from '../host/types';
import type { FileChanges } from '../state/types';

export interface ViewTarget {
  path: string;
  kind: EntryKind;
}

/** The open path and its kind; changes only when either does. */
export function create_view_target(selected: Accessor<Entry | undefined>): Accessor<ViewTarget | undefined> {
  return createMemo<ViewTarget | undefined>(() => {
    const entry = selected();
    return entry ? { path: entry.path, kind: entry.kind } : undefined;
  }, undefined, { equals: (a, b) => a?.path === b?.path && a?.kind === b?.kind });
}

/** The next media version after a change of the selection or of the last "fs-changed" event. */
export function next_media_version(previous: number, selected: Entry | undefined, changes: FileChanges): number {
  if (!selected || selected.kind !== 'file' || changes.count === 0)
    return previous;
  if (changes.paths.length === 0 || changes.paths.includes(selected.path))
    return changes.count;
  return previous;
}

export function create_media_version(selected: Accessor<Entry | undefined>, changes: Accessor<FileChanges>): Accessor<number> {
  return createMemo((previous: number) => next_media_version(previous, selected(), changes()), 0);
}

/** The file's address with the version that makes the web view load it afresh. */
export function media_address(url: string, version: number): string {
  if (version === 0 || (url.length >= 5 && url.startsWith('data:')))
    return url;
  return `${url}?v=${version}`;
}

export function size_text(size: number | undefined): string {
  if (size === undefined)
    return '';
  if (size < 1024)
    return `${size} B`;
  if (size < 1048576)
    return `${(size / 1024).toFixed(1)} KB`;
  return `${(size / 1048576).toFixed(1)} MB`;
}
