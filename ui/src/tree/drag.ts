// Moving files by dragging their rows: a press on a row arms the drag, the
// window-wide listeners follow the pointer, find the folder under it and
// move the row there on release. Pointer events only; HTML drag and drop
// would hand the window's drop handling files of its own.

import { untrack } from 'solid-js';
import type { Entry } from '../host/types';
import { ARCHIVE, is_at_or_under, parent_folder } from '../lib/paths';
import type { App } from '../state/app';

export const DRAG_START_DISTANCE = 5;
export const DRAG_ENDED_MS = 50;

/** The nearest [data-drop] value at a point, or undefined over anything else. */
export function drop_folder_at(x: number, y: number): string | undefined {
  const element = document.elementFromPoint(x, y);
  return element?.closest('[data-drop]')?.getAttribute('data-drop') ?? undefined;
}

/** The project folder a point lies over: the nearest [data-drop] value, "" for none. */
export function folder_at_point(x: number, y: number): string {
  return drop_folder_at(x, y) ?? '';
}

/**
 * Where a dragged item may go: not into itself or anything inside it, and
 * not into the folder that already holds it.
 */
export function drop_target_for(folder: string | undefined, dragged: string): string | undefined {
  if (folder === undefined || is_at_or_under(folder, dragged) || folder === parent_folder(dragged))
    return undefined;
  return folder;
}

/** A primary press on a row arms a drag; the archive folder and a row in rename never move. */
export function press_row(app: App, event: PointerEvent, entry: Entry): void {
  if (event.button !== 0 || entry.path === ARCHIVE || untrack(app.renaming) === entry.path)
    return;
  app.drag.set({
    start_x: event.clientX, start_y: event.clientY, x: event.clientX, y: event.clientY,
    path: entry.path, name: entry.name, started: false,
  });
}

export function drag_pointer_move(app: App, event: PointerEvent): void {
  const drag = untrack(app.drag);
  if (!drag)
    return;
  const moved = Math.hypot(event.clientX - drag.start_x, event.clientY - drag.start_y) > DRAG_START_DISTANCE;
  const started = drag.started || moved;
  app.drag.set({ ...drag, x: event.clientX, y: event.clientY, started });
  if (!started)
    return;
  const target = drop_target_for(drop_folder_at(event.clientX, event.clientY), drag.path);
  if (untrack(app.drop_target) !== target)
    app.drop_target.set(target);
}

export function drag_pointer_up(app: App): void {
  const drag = untrack(app.drag);
  if (!drag)
    return;
  const target = untrack(app.drop_target);
  app.drag.set(undefined);
  app.drop_target.set(undefined);
  if (!drag.started)
    return;
  app.drag_ended.set(true);
  setTimeout(() => app.drag_ended.set(false), DRAG_ENDED_MS);
  if (target !== undefined)
    void app.move_item(drag.path, target);
}
