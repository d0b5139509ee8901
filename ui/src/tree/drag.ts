// The window-wide half of a files drag: the rows start it on a press, these
// listeners follow the pointer, find the folder under it and drop there.

import { untrack } from 'solid-js';
import { is_at_or_under } from '../lib/paths';
import type { App } from '../state/app';

export const DRAG_START_DISTANCE = 5;
export const DRAG_ENDED_MS = 50;

/** The project folder a point lies over: the nearest [data-drop] value, "" for none. */
export function folder_at_point(x: number, y: number): string {
  const element = document.elementFromPoint(x, y);
  return element?.closest('[data-drop]')?.getAttribute('data-drop') ?? '';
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
  const folder = folder_at_point(event.clientX, event.clientY);
  // A folder is no target for itself or anything inside it.
  app.drop_target.set(is_at_or_under(folder, drag.path) ? undefined : folder);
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
