// The full-screen view's rules that need no drawing: stepping through the
// items, choosing the shown option through the page's own option button,
// and whether a press on the picture's letterbox bars closes the view.

import { attribute_selector } from '../lib/selector';
import type { FullScreenItem } from '../state/types';

/** Home and End step by the smallest and largest 32-bit integers. */
export const TO_FIRST = -(2 ** 31);
export const TO_LAST = 2 ** 31 - 1;

/** The index `delta` items on, held to the first and the last item (no wrapping). */
export function step_index(index: number, delta: number, count: number): number {
  return Math.min(Math.max(0, count - 1), Math.max(0, index + delta));
}

function option_button(option: NonNullable<FullScreenItem['option']>): HTMLElement | null {
  return option.part.querySelector<HTMLElement>(`button${attribute_selector('data-option', option.option)}`);
}

/**
 * Presses the shown option's own button in the page, so a choice made in
 * full screen is the choice the scenes list makes; a part that has left
 * the page is skipped.
 */
export function press_option(item: FullScreenItem | undefined): void {
  if (!item?.option || !item.option.part.isConnected)
    return;
  option_button(item.option)?.click();
}

/** The items with `selected` read again from their option buttons. */
export function reread_selected(items: readonly FullScreenItem[]): FullScreenItem[] {
  return items.map((item) => {
    if (!item.option)
      return item;
    const button = option_button(item.option);
    const selected = button ? button.classList.contains('selected') : item.option.selected;
    return selected === item.option.selected ? item : { ...item, option: { ...item.option, selected } };
  });
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/**
 * Whether a point lies on the picture as drawn letterboxed in its box
 * (edges included). A file whose size is not known yet counts as hit.
 */
export function on_drawn_picture(file_width: number, file_height: number, box: Box, x: number, y: number): boolean {
  if (!(file_width > 0) || !(file_height > 0))
    return true;
  const scale = Math.min(box.width / file_width, box.height / file_height);
  const width = file_width * scale;
  const height = file_height * scale;
  const left = box.left + (box.width - width) / 2;
  const top = box.top + (box.height - height) / 2;
  return x >= left && x <= left + width && y >= top && y <= top + height;
}
