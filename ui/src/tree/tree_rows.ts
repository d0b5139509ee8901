// The rows the files tree shows: the root's listing and, under each
// expanded folder, that folder's listing, depth first, leaving out the
// archive and hidden entries unless the view options ask for them.

import type { Entry } from '../host/types';
import { ARCHIVE } from '../lib/paths';

export interface TreeRow {
  entry: Entry;
  depth: number;
}

export function is_listed(entry: Entry, show_hidden: boolean, show_archive: boolean): boolean {
  if (entry.path === ARCHIVE)
    return show_archive;
  return show_hidden || !entry.hidden;
}

/**
 * `previous` is the last answer: a row whose entry and depth are unchanged
 * is that same record again, so a list keyed by rows redraws only the rows
 * that changed.
 */
export function tree_rows(listings: ReadonlyMap<string, Entry[]>, expanded: ReadonlySet<string>, show_hidden: boolean,
  show_archive: boolean, previous: readonly TreeRow[] = []): TreeRow[] {
  const known = new Map(previous.map((row) => [row.entry.path, row]));
  const rows: TreeRow[] = [];
  // A listing that named its own folder again would otherwise never end.
  const walked = new Set<string>();
  const walk = (folder: string, depth: number) => {
    if (walked.has(folder))
      return;
    walked.add(folder);
    for (const entry of listings.get(folder) ?? []) {
      if (!is_listed(entry, show_hidden, show_archive))
        continue;
      const old = known.get(entry.path);
      rows.push(old && old.entry === entry && old.depth === depth ? old : { entry, depth });
      if (entry.kind === 'folder' && expanded.has(entry.path))
        walk(entry.path, depth + 1);
    }
  };
  walk('', 0);
  return rows;
}

export const ROW_INDENT = 14;

export function row_indent(depth: number): number {
  return 8 + ROW_INDENT * depth;
}
