import { Key } from '@solid-primitives/keyed';
import { createMemo } from 'solid-js';
import { use_app } from '../state/context';
import { FileRow } from './FileRow';
import { type TreeRow, tree_rows } from './tree_rows';

/**
 * The project's folder as a tree. The rows are keyed by path and keep their
 * records while unchanged, so a listing answered again with one entry
 * changed redraws that one row.
 */
export function FileTree() {
  const app = use_app();
  const rows = createMemo<TreeRow[]>((previous) =>
    tree_rows(app.listings(), app.expanded(), app.show_hidden(), app.show_archive(), previous), []);
  const background_menu = (event: MouseEvent) => {
    event.preventDefault();
    app.menu.set({ x: event.clientX, y: event.clientY, target: { kind: 'Tree' } });
  };
  return (
    <div class="tree" classList={{ 'drop-target': app.is_drop_target('') }} data-testid="tree" data-drop=""
      onContextMenu={background_menu}>
      <Key each={rows()} by={(row) => row.entry.path}>
        {(row) => <FileRow entry={row().entry} depth={row().depth} />}
      </Key>
    </div>
  );
}
