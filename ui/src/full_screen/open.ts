// Opening the full-screen view: from a press on a picture or video of a
// full-screen group, from the viewer's button, and from "show-path".

import { silence_sound_players } from '../audio/follow';
import { media_address } from '../page/near_media';
import type { App } from '../state/app';
import type { FullScreenItem } from '../state/types';

const GROUP = '[data-full-group]';
const SKIPPED = 'button, a, [inert], [data-full-skip]';

// The last segment of an address, unescaped. The window's media addresses
// carry the whole absolute path escaped as one segment, so the file's name
// is what follows the last "/" once unescaped; a broken escape stays as written.
function last_name(src: string): string {
  const last = src.split(/[?#]/)[0]!.split('/').pop() ?? '';
  try {
    const plain = decodeURIComponent(last);
    return plain.slice(plain.lastIndexOf('/') + 1);
  } catch {
    return last;
  }
}

function name_of(element: Element, src: string): string {
  const given = element.getAttribute('data-name');
  if (given)
    return given;
  const last = last_name(src);
  if (last)
    return last;
  const alt = element.getAttribute('alt');
  if (alt)
    return alt;
  return element.parentElement?.closest('[title]')?.getAttribute('title') ?? '';
}

export function read_item(element: Element): FullScreenItem | undefined {
  const src = media_address(element);
  if (!src)
    return undefined;
  const item: FullScreenItem = { src, name: name_of(element, src), video: element.tagName.toLowerCase() === 'video' };
  const option = element.closest('[data-option]');
  const part = option?.closest('[data-part]');
  if (option && part)
    item.option = { part, option: option.getAttribute('data-option') ?? '', selected: option.classList.contains('selected') };
  return item;
}

/** Pauses whatever plays, so the full-screen view opens on a silent page. */
export function silence_page(): void {
  silence_sound_players();
  for (const video of document.querySelectorAll('video')) {
    if (!video.paused)
      video.pause();
  }
}

export function open_full_screen(app: App, items: FullScreenItem[], index: number): void {
  silence_page();
  app.menu.set(undefined);
  app.dialog.set({ kind: 'FullScreen', items, index });
}

/** Opens the view on an element with the other items of its group. */
export function open_full_screen_on(app: App, element: Element): void {
  const group = element.closest(GROUP);
  const selector = group?.getAttribute('data-full-items') || 'img, video';
  const elements = group
    ? [...group.querySelectorAll(selector)].filter((found) => found.closest(GROUP) === group && !found.closest('[data-full-skip]'))
    : [];
  const items: FullScreenItem[] = [];
  let index = -1;
  for (const found of elements) {
    const item = read_item(found);
    if (!item)
      continue;
    if (found === element)
      index = items.length;
    items.push(item);
  }
  if (index < 0) {
    const pressed = read_item(element);
    index = pressed ? items.findIndex((item) => item.src === pressed.src) : -1;
    if (index < 0) {
      if (!pressed)
        return;
      open_full_screen(app, [pressed], 0);
      return;
    }
  }
  open_full_screen(app, items, index);
}

/** The window's capture-phase click rule. */
export function full_screen_click(app: App, event: MouseEvent): void {
  if (app.dialog() || event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey)
    return;
  if (!(event.target instanceof Element))
    return;
  const media = event.target.closest('img, video');
  if (!media || !media.closest(GROUP) || media.closest(SKIPPED) || media.hasAttribute('controls'))
    return;
  event.preventDefault();
  event.stopPropagation();
  open_full_screen_on(app, media);
}
