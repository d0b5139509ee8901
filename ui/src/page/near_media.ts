// Sound and video elements of a page that get their file only near the screen.
//
// A long timeline draws a sound player for every chosen sound and a video
// for every video option, each asking for its file's metadata (a player
// shows the sound's length, a video its first picture). WebKitGTK gives
// every media element that has an address a media player of its own, and
// one that loads a pipeline with a handful of threads and megabytes: a
// timeline of 300 scenes grew its web process past 3,000 threads and 4 GB,
// and making and dropping players is main-thread work that grows with the
// number of them. So a page's views give their media the address in
// `data-src` instead of `src`, and the page moves it to `src` while the
// element is within a screen's height of the view. One that drifts more
// than three screens away, paused at its start, moves it back and lets go
// of what it loaded; one the person has played, moved or focused keeps it.
// An element that arrives with `src` and the preload "metadata" (a page's
// own markup) is held the same way. A sound player is the exception: near
// the view it only has its length read (audio/lengths.ts tells why), and it
// takes its file when the person acts on it.

import { KNOWN_LENGTH, read_length, read_length_of } from '../audio/lengths';

/** Within this margin of the scrolling view an element has its file. */
export const NEAR_MARGIN = '100% 0px';
/** Past this margin an element paused at its start lets go of its file. */
export const FAR_MARGIN = '300% 0px';

/** A box drawn only near the view; the media inside it are watched by it. */
export const NEAR_BOX = '[data-near-box]';

/** Set on a near box while a video in it holds its file, so that the engine keeps drawing the box. */
export const HOLDS_VIDEO = 'data-holds-video';

/** The attribute holding the address of a media element that is held back. */
export const HELD_SOURCE = 'data-src';

/** The element's file address, also while it is held back. */
export function media_address(element: Element): string | null {
  return element.getAttribute('src') ?? element.getAttribute(HELD_SOURCE);
}

function is_media(node: unknown): node is HTMLMediaElement {
  return node instanceof HTMLMediaElement;
}

/** Paused at its very start and not in the person's hands, so letting go loses nothing they see or did. */
function can_let_go(media: HTMLMediaElement): boolean {
  if (!media.paused || media.currentTime !== 0 || !media.hasAttribute('src'))
    return false;
  const focus = document.activeElement;
  const holder = media.closest('[data-audio-player]') ?? media;
  return !(focus && holder.contains(focus));
}

const in_player = (media: HTMLMediaElement) => media.closest('[data-audio-player]') !== null;

/** Moves the address to `src`, where the engine loads what the preload asks. */
export function give_held_file(media: HTMLMediaElement): void {
  const address = media.getAttribute(HELD_SOURCE);
  if (address === null)
    return;
  media.removeAttribute(HELD_SOURCE);
  media.setAttribute('src', address);
}

/** Moves the address back to `data-src`; an element that had started loading drops what it has. */
function take_file(media: HTMLMediaElement, loaded: boolean): void {
  const address = media.getAttribute('src');
  if (address === null)
    return;
  media.setAttribute(HELD_SOURCE, address);
  media.removeAttribute('src');
  if (loaded)
    media.load();
}

/**
 * Gives the media elements under `page` (scrolled by `scroller`) their
 * files near the view, now and as views add them; answers a function that
 * stops. An element taken out of the page, paused, lets go of its file.
 */
export function load_media_near(scroller: HTMLElement, page: HTMLElement): () => void {
  // The box watched for the elements inside it, and back. A box the engine
  // draws only near the view (a timeline scene) stands for what it holds:
  // WebKitGTK reports an element inside an undrawn box as outside the view
  // whatever the margin. Else a sound player's own box, since its audio
  // element is not displayed and so never meets the view.
  const media_of = new Map<Element, Set<HTMLMediaElement>>();
  const box_of = new Map<HTMLMediaElement, Element>();
  const near_boxes = new Set<Element>();
  // Sound players whose length is being read, and how to take that back.
  const readings = new Map<HTMLMediaElement, () => void>();
  const stop_reading = (media: HTMLMediaElement) => {
    readings.get(media)?.();
    readings.delete(media);
  };
  const come_near = (media: HTMLMediaElement) => {
    if (!in_player(media)) {
      give_held_file(media);
      return;
    }
    const address = media.getAttribute(HELD_SOURCE);
    if (address === null || readings.has(media) || read_length_of(media) > 0)
      return;
    readings.set(media, read_length(media, address));
  };
  // WebKitGTK loses the picture of a paused video whose box it skips
  // drawing (content-visibility) and draws again, or that decodes its
  // picture while its box is skipped, so a near box is drawn whenever a
  // video in it holds its file. Only the boxes within the far margin hold
  // any, so the rest of a long timeline is still skipped.
  const keep_drawn = (box: Element) => {
    if (!box.matches(NEAR_BOX))
      return;
    const holds = [...(media_of.get(box) ?? [])].some((media) => media instanceof HTMLVideoElement && media.hasAttribute('src'));
    if (box.hasAttribute(HOLDS_VIDEO) !== holds)
      box.toggleAttribute(HOLDS_VIDEO, holds);
  };
  const near = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      const held = media_of.get(entry.target);
      if (!held)
        continue;
      if (entry.isIntersecting) {
        near_boxes.add(entry.target);
        for (const media of held)
          come_near(media);
        keep_drawn(entry.target);
      } else {
        near_boxes.delete(entry.target);
        for (const media of held)
          stop_reading(media);
      }
    }
  }, { root: scroller, rootMargin: NEAR_MARGIN });
  const far = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      if (entry.isIntersecting)
        continue;
      for (const media of media_of.get(entry.target) ?? [])
        if (can_let_go(media))
          take_file(media, true);
      keep_drawn(entry.target);
    }
  }, { root: scroller, rootMargin: FAR_MARGIN });

  const watch = (media: HTMLMediaElement) => {
    if (box_of.has(media))
      return;
    if (!media.hasAttribute(HELD_SOURCE)) {
      if (media.getAttribute('preload') !== 'metadata' || !media.hasAttribute('src'))
        return;
      // Taken before the engine's load task runs, so a far element never loads.
      take_file(media, false);
    }
    const box = media.closest(NEAR_BOX) ?? media.closest('[data-audio-player]') ?? media;
    box_of.set(media, box);
    const held = media_of.get(box);
    if (held) {
      // The box is watched already; its first report has come or will.
      held.add(media);
      if (near_boxes.has(box))
        come_near(media);
      keep_drawn(box);
      return;
    }
    media_of.set(box, new Set([media]));
    near.observe(box);
    far.observe(box);
  };
  const drop = (media: HTMLMediaElement) => {
    const box = box_of.get(media);
    if (media.isConnected || box === undefined)
      return;
    box_of.delete(media);
    stop_reading(media);
    const held = media_of.get(box);
    held?.delete(media);
    if (!held?.size) {
      media_of.delete(box);
      near_boxes.delete(box);
      near.unobserve(box);
      far.unobserve(box);
    }
    if (media.paused)
      take_file(media, true);
    keep_drawn(box);
  };
  const each_media = (node: Node, visit: (media: HTMLMediaElement) => void) => {
    if (!(node instanceof Element))
      return;
    if (is_media(node))
      visit(node);
    else
      for (const media of node.querySelectorAll('audio, video'))
        if (is_media(media))
          visit(media);
  };

  const changes = new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === 'attributes') {
        // A view gave a watched element a new address: near the view it
        // takes it at once; far, what it had loaded goes.
        const media = record.target;
        if (!is_media(media) || !box_of.has(media) || !media.hasAttribute(HELD_SOURCE))
          continue;
        const is_near = near_boxes.has(box_of.get(media)!);
        if (in_player(media)) {
          // Another sound: its length is read again, its file waits for the person.
          stop_reading(media);
          media.removeAttribute(KNOWN_LENGTH);
          if (media.hasAttribute('src')) {
            media.removeAttribute('src');
            media.load();
          }
          if (is_near)
            come_near(media);
        } else if (is_near) {
          give_held_file(media);
        } else if (media.hasAttribute('src')) {
          media.removeAttribute('src');
          media.load();
        }
        keep_drawn(box_of.get(media)!);
        continue;
      }
      for (const node of record.removedNodes)
        each_media(node, drop);
      for (const node of record.addedNodes)
        if (node.isConnected)
          each_media(node, watch);
    }
  });
  changes.observe(page, { childList: true, subtree: true, attributes: true, attributeFilter: [HELD_SOURCE] });
  each_media(page, watch);

  return () => {
    changes.disconnect();
    near.disconnect();
    far.disconnect();
    media_of.clear();
    box_of.clear();
    near_boxes.clear();
    for (const stop of readings.values())
      stop();
    readings.clear();
  };
}
