// Bringing a folder up in the files panel when something outside the panel
// (the agent's show_in_app) asks to show it: a folder has no view of its
// own in the main column, so the panel is where it is seen.

import { untrack } from 'solid-js';
import { parent_folder } from '../lib/paths';
import { attribute_selector } from '../lib/selector';
import type { App } from '../state/app';

/** Opens the panel on the tree with `path` ("" for the project itself) expanded at the top of the view, its entries below it. */
export async function show_in_files_panel(app: App, path: string): Promise<void> {
  // Search results stand in place of the tree, which would hide the folder.
  if (untrack(app.file_query).trim() !== '')
    app.file_query.set('');
  if (!untrack(app.files_open))
    app.files_open.set(true);
  // The row is drawn from its folder's listing, which the changes that
  // made it may not have reached yet.
  await Promise.all([path === '' ? undefined : app.load_folder(parent_folder(path)), app.expand_folder(path)]);
  requestAnimationFrame(() => {
    const tree = document.querySelector<HTMLElement>('[data-testid=files-panel] [data-testid=tree]');
    if (!tree)
      return;
    if (path === '')
      tree.scrollTop = 0;
    else
      tree.querySelector(attribute_selector('data-path', path))?.scrollIntoView({ block: 'start' });
  });
}
