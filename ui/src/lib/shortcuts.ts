// The page-wide key handler: Escape closes the menu, the dialog or the
// files panel, in that order; Ctrl+F opens the files search; the undo keys
// reach the file history unless a timeline view owns them.

import { untrack } from 'solid-js';
import { run_step_backwards } from '../history/steps';
import type { App } from '../state/app';
import { is_typing, undo_key } from './keys';

export function handle_key(app: App, event: KeyboardEvent): void {
  const typing = is_typing(event);
  if (event.key === 'Escape') {
    if (untrack(app.menu)) {
      app.menu.set(undefined);
      app.dialog.set(undefined);
    } else if (untrack(app.dialog)) {
      app.dialog.set(undefined);
    } else if (!typing && untrack(app.files_open) && untrack(app.project)) {
      app.close_files();
    }
  }
  if (!untrack(app.project) || untrack(app.dialog) || typing)
    return;
  if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'f') {
    event.preventDefault();
    if (!untrack(app.files_open))
      app.files_open.set(true);
    requestAnimationFrame(() => document.querySelector<HTMLElement>('[data-testid=search]')?.focus());
    return;
  }
  const key = undo_key(event);
  if (!key)
    return;
  if (untrack(app.timeline_views) > 0 && untrack(app.undo_to_view))
    return;
  event.preventDefault();
  void run_step_backwards(app, key === 'redo');
}
