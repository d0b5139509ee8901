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

export function tree_rows(listings: ReadonlyMap<string, Entry[]>, expanded: ReadonlySet<string>, show_hidden: boolean,
  show_archive: boolean): TreeRow[] {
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
      rows.push({ entry, depth });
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
