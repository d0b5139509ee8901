// The page drawn small down its right, with a box over the part on screen:
// a live copy of the page's document column, redrawn after a quiet spell
// when the content changes and only moved while scrolling. It is the
// page's scroll bar: pressing jumps, dragging the box scrolls, the wheel
// over it scrolls.
import { round_half_away } from '../lib/format';

export const REDRAW_QUIET_MS = 160;
// How long one slice of copying a long page takes before the window gets
// its turn, and the most children of a block it copies. Each slice lays the
// whole copied block out again, so a slice also copies at least one
// COPY_SLICES_MOST-th of the block's children, and never fewer than
// COPY_SLICE_LEAST: slices of a few nodes each would take a long page's
// copy many seconds on a busy machine.
const COPY_SLICE_MS = 15;
const COPY_SLICE_NODES = 2048;
export const COPY_SLICE_LEAST = 256;
export const COPY_SLICES_MOST = 8;
const IGNORED_CLASSES = new Set(['current', 'focused']);

export interface MinimapElements {
  scroller: HTMLElement;
  page: HTMLElement;
  minimap: HTMLElement;
  drawing: HTMLElement;
  holder: HTMLElement;
  box: HTMLElement;
}

interface Measure {
  W: number;
  S: number;
  C: number;
  T: number;
  scale: number;
  Mh: number;
  range: number;
  p: number;
  box_height: number;
  travel: number;
  box_top: number;
  shift: number;
}

export function measure(e: MinimapElements): Measure | undefined {
  const W = e.page.offsetWidth;
  const Mw = e.minimap.clientWidth;
  if (!(W > 0) || !(Mw > 0))
    return undefined;
  const S = e.scroller.scrollHeight;
  const C = e.scroller.clientHeight;
  const T = e.scroller.scrollTop;
  const Mh = e.minimap.clientHeight;
  const scale = Mw / W;
  const range = Math.max(S - C, 0);
  const p = range > 0 ? Math.min(Math.max(T / range, 0), 1) : 0;
  const box_height = Math.min(Math.max(Mh, 0), Math.max(C * scale, 0));
  const travel = S * scale > Mh ? Mh - box_height : range * scale;
  const box_top = p * Math.max(travel, 0);
  const shift = Math.max(scale * range * p - box_top, 0);
  return { W, S, C, T, scale, Mh, range, p, box_height, travel, box_top, shift };
}

function class_set(value: string | null): Set<string> {
  return new Set((value ?? '').split(/\s+/).filter((name) => name !== '' && !IGNORED_CLASSES.has(name)));
}

function same_classes(a: string | null, b: string | null): boolean {
  const x = class_set(a);
  const y = class_set(b);
  return x.size === y.size && [...x].every((name) => y.has(name));
}

// Changes inside a playing timeline player and flips of "current" and
// "focused" do not change what the copy shows.
export function counts(record: MutationRecord): boolean {
  const target = record.target;
  const element = target instanceof Element ? target : target.parentElement;
  if (!element)
    return true;
  const block = element.closest('.video-block');
  if (block && block !== element)
    return false;
  if (record.type === 'attributes' && record.attributeName === 'class')
    return !same_classes(record.oldValue, element.getAttribute('class'));
  return true;
}

// Writing a style attribute, even with the same text, makes the engine
// restyle the element and lay out what it holds: for the copy of a long
// page that is a long task on every scroll event.
function set_style(element: HTMLElement, style: string): void {
  if (element.getAttribute('style') !== style)
    element.setAttribute('style', style);
}

/** What changed in the page since its copy was made. */
export interface CopyChanges {
  whole: boolean;
  /** Whether the page was resized: every copied scene takes its height again. */
  sizes: boolean;
  /** Scenes, and the page's own children where no scene holds the change. */
  parts: Set<Element>;
  /** Markdown blocks whose content changed: the children that changed, or whose list of children did. */
  inside: Map<Element, Set<Node>>;
  /** Set when the copy's scenes may no longer be the elements they were. */
  relisted: boolean;
}

export function new_changes(): CopyChanges {
  return { whole: true, sizes: true, parts: new Set(), inside: new Map(), relisted: true };
}

// A rendered Markdown piece of a long page is one block of thousands of
// children; a change in one of them copies that child again, not the block.
function note_inside(block: Element, record: MutationRecord, changes: CopyChanges): boolean {
  if (record.target === block && record.type !== 'childList')
    return false;
  if (block.querySelector(':scope > video, :scope > audio, :scope > iframe'))
    return false;
  let changed = changes.inside.get(block);
  if (!changed) {
    changed = new Set();
    changes.inside.set(block, changed);
  }
  let child: Node = record.target;
  if (child === block)
    return true;
  while (child.parentNode !== block)
    child = child.parentNode!;
  changed.add(child);
  return true;
}

/**
 * Notes where a change that counts lies: the scene that holds it, else
 * the page's child that does; a change of the page's own children or
 * attributes redraws it all.
 */
export function note_change(page: Element, changes: CopyChanges, record: MutationRecord): void {
  if (changes.whole)
    return;
  const target = record.target;
  const element = target instanceof Element ? target : target.parentElement;
  // A node taken out of the page since: its removal is noted where it was.
  if (!element || !page.contains(element))
    return;
  if (element === page) {
    changes.whole = true;
    return;
  }
  let part = element.closest('.scene');
  if (!part || !page.contains(part)) {
    part = element;
    while (part.parentElement !== page)
      part = part.parentElement!;
    if (part.classList.contains('markdown') && note_inside(part, record, changes))
      return;
  }
  changes.parts.add(part);
}

// Where copies are made: a document without a window, in which a copied
// video or sound does not start loading its file before it is taken out
// (a clone in the page's own document would, one media load per player).
let inert: Document | undefined;

/** `original` copied for the drawing: no ids or test ids, each video a block of its size, no sound or frames. */
export function copy_for_drawing(original: HTMLElement): HTMLElement {
  inert ??= document.implementation.createHTMLDocument('');
  const copy = inert.importNode(original, true) as HTMLElement;
  copy.removeAttribute('id');
  copy.removeAttribute('data-testid');
  for (const element of copy.querySelectorAll('[id], [data-testid]')) {
    element.removeAttribute('id');
    element.removeAttribute('data-testid');
  }
  const videos = original.querySelectorAll('video');
  const copied_videos = copy.querySelectorAll('video');
  videos.forEach((video, i) => {
    const copied = copied_videos[i];
    if (!copied)
      return;
    const rect = video.getBoundingClientRect();
    const block = inert!.createElement('div');
    block.className = 'minimap-video';
    block.setAttribute('style', rect.width > 0 && rect.height > 0
      ? `width:${rect.width}px;max-width:100%;aspect-ratio:${rect.width} / ${rect.height}`
      : 'width:100%;aspect-ratio:16 / 9');
    copied.replaceWith(block);
  });
  for (const element of copy.querySelectorAll('audio, iframe'))
    element.remove();
  return copy;
}

/**
 * `fresh`'s attributes and content moved into `old`: the copied scene stays
 * the same element of a fixed size, so the engine lays out only its inside,
 * not the long column of scenes around it.
 */
function take_over(old: Element, fresh: Element): void {
  for (const name of old.getAttributeNames()) {
    if (!fresh.hasAttribute(name))
      old.removeAttribute(name);
  }
  for (const name of fresh.getAttributeNames())
    old.setAttribute(name, fresh.getAttribute(name)!);
  old.replaceChildren(...fresh.childNodes);
}

// Each scene of a page to its scene in the copy, so that a change in one
// scene finds its copy without listing the long column of scenes again.
const copied_scenes = new WeakMap<Element, HTMLElement>();
// The copy of each child of a page's Markdown block, for copying only the changed ones again.
const copied_nodes = new WeakMap<Node, Node>();

function pair_children(block: Element, copied: Element): void {
  if (!block.classList.contains('markdown') || block.childNodes.length !== copied.childNodes.length)
    return;
  block.childNodes.forEach((node, i) => copied_nodes.set(node, copied.childNodes[i]!));
}

function copy_node(node: Node): Node {
  if (node instanceof HTMLElement)
    return copy_for_drawing(node);
  inert ??= document.implementation.createHTMLDocument('');
  return inert.importNode(node, true);
}

/**
 * The copied block's children made the copies of `block`'s: the unchanged
 * ones kept, the rest copied again until `deadline` or a slice's number of
 * nodes (which the engine then lays out in the copy). The answer is the
 * children still to copy; one changed meanwhile keeps its old copy.
 */
function redraw_inside(block: Element, copied: Element, changed: ReadonlySet<Node>, deadline: number): Set<Node> {
  const wanted: Node[] = [];
  const left = new Set<Node>();
  const least = Math.max(COPY_SLICE_LEAST, Math.ceil(block.childNodes.length / COPY_SLICES_MOST));
  const most = Math.max(COPY_SLICE_NODES, least);
  let made = 0;
  for (const node of block.childNodes) {
    let copy_of = changed.has(node) ? undefined : copied_nodes.get(node);
    if (!copy_of) {
      if (made >= most || (made >= least && performance.now() > deadline)) {
        left.add(node);
        const stale = copied_nodes.get(node);
        if (stale)
          wanted.push(stale);
        continue;
      }
      copy_of = copy_node(node);
      copied_nodes.set(node, copy_of);
      made += 1;
    }
    wanted.push(copy_of);
  }
  const have = [...copied.childNodes];
  let head = 0;
  while (head < have.length && head < wanted.length && have[head] === wanted[head])
    head += 1;
  let tail = 0;
  while (tail < have.length - head && tail < wanted.length - head && have[have.length - 1 - tail] === wanted[wanted.length - 1 - tail])
    tail += 1;
  const after = tail > 0 ? have[have.length - tail]! : null;
  for (let i = have.length - tail - 1; i >= head; i -= 1)
    have[i]!.remove();
  const fragment = copied.ownerDocument.createDocumentFragment();
  for (const node of wanted.slice(head, wanted.length - tail))
    fragment.append(node);
  copied.insertBefore(fragment, after);
  return left;
}

function pair_scenes(original: Element, copied: Element, into: [HTMLElement, HTMLElement][]): void {
  const originals = original.querySelectorAll<HTMLElement>('.scene');
  const copies = copied.querySelectorAll<HTMLElement>('.scene');
  originals.forEach((scene, i) => {
    const copied_scene = copies[i];
    if (copied_scene) {
      copied_scenes.set(scene, copied_scene);
      into.push([scene, copied_scene]);
    }
  });
}

/**
 * The copy brought up to date with `page`: what changed is copied again, or
 * all of it when that is simpler. The copied scenes take the heights of the
 * scenes they copy: the scenes copied again, or every scene after a resize.
 * The children of a long Markdown block are copied until `deadline`, and
 * those left stay in `changes` for the next time.
 */
export function redraw_copy(page: HTMLElement, copy: HTMLElement | undefined, changes: CopyChanges, deadline = Infinity): HTMLElement {
  const replacements: [Element, HTMLElement, Element][] = [];
  const insides: [Element, Element, Set<Node>][] = [];
  let whole = changes.whole || !copy || copy.children.length !== page.children.length;
  if (!whole) {
    for (const [block, changed] of changes.inside) {
      if (changes.parts.has(block))
        continue;
      const index = Array.prototype.indexOf.call(page.children, block);
      const copied = copy!.children[index];
      if (index < 0 || !copied) {
        whole = true;
        break;
      }
      insides.push([block, copied, changed]);
    }
  }
  if (!whole) {
    // A scene inside a block that is copied again comes with the block.
    const blocks = [...changes.parts].filter((part) => part.parentElement === page);
    for (const part of changes.parts) {
      if (part.parentElement === page) {
        const index = Array.prototype.indexOf.call(page.children, part);
        if (index < 0) {
          whole = true;
          break;
        }
        replacements.push([copy!.children[index]!, copy_for_drawing(part as HTMLElement), part]);
      } else if (!blocks.some((block) => block.contains(part))) {
        const copied = copied_scenes.get(part);
        if (!copied || !page.contains(part) || !copy!.contains(copied)) {
          whole = true;
          break;
        }
        replacements.push([copied, copy_for_drawing(part as HTMLElement), part]);
      }
    }
  }
  const sizes = whole || changes.sizes;
  changes.relisted ||= whole || replacements.some(([old]) => !old.classList.contains('scene'));
  changes.whole = false;
  changes.sizes = false;
  changes.parts.clear();
  changes.inside = new Map();
  // The scenes that take their heights, paired with their copies.
  const pairs: [HTMLElement, HTMLElement][] = [];
  let next: HTMLElement;
  if (whole) {
    next = copy_for_drawing(page);
    pair_scenes(page, next, pairs);
    for (let i = 0; i < page.children.length; i += 1)
      pair_children(page.children[i]!, next.children[i]!);
  } else {
    next = copy!;
    for (const [old, fresh, original] of replacements) {
      if (old.classList.contains('scene'))
        pairs.push([original as HTMLElement, old as HTMLElement]);
      else
        pair_scenes(original, fresh, pairs);
    }
    if (sizes) {
      pairs.length = 0;
      for (const scene of page.querySelectorAll<HTMLElement>('.scene')) {
        const copied = copied_scenes.get(scene);
        if (copied)
          pairs.push([scene, copied]);
      }
    }
  }
  // The original's layout is read before the copy changes, so it is laid out once.
  const heights = pairs.map(([scene]) => scene.offsetHeight);
  for (const [old, fresh, original] of replacements) {
    if (old.classList.contains('scene'))
      take_over(old, fresh);
    else
      old.replaceWith(fresh);
    pair_children(original, fresh);
  }
  for (const [block, copied, changed] of insides) {
    const left = redraw_inside(block, copied, changed, deadline);
    if (left.size > 0)
      changes.inside.set(block, left);
  }
  pairs.forEach(([scene, copied], i) => {
    if (scene.isConnected)
      set_style(copied, `height:${heights[i]}px;contain-intrinsic-size:auto ${heights[i]}px;overflow:hidden;contain:strict`);
  });
  return next;
}

// The engine paints every box of the copy at each frame of the window, even
// the ones the minimap's edge cuts off, and on a long timeline that was
// most of every frame. Scenes beyond a minimap's height of its window are
// hidden, their space kept; those the window reaches are shown before it
// draws them.
const FAR = 'data-far';

/** `element`'s top in the copy, before its scaling. */
function top_in(element: HTMLElement, drawing: HTMLElement): number {
  let top = 0;
  for (let node: HTMLElement | null = element; node && node !== drawing; node = node.offsetParent as HTMLElement | null)
    top += node.offsetTop;
  return top;
}

/** The first of `scenes` (in the page's order, top to bottom) whose `edge` lies past `y`. */
function first_past(scenes: HTMLElement[], drawing: HTMLElement, y: number, edge: 'top' | 'bottom'): number {
  let low = 0;
  let high = scenes.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    const scene = scenes[middle]!;
    const at = top_in(scene, drawing) + (edge === 'bottom' ? scene.offsetHeight : 0);
    if (at > y)
      high = middle;
    else
      low = middle + 1;
  }
  return low;
}

/** Keeps the copy's scenes drawn near the minimap's window and hides the rest. */
export function far_scenes(e: MinimapElements) {
  let scenes: HTMLElement[] = [];
  let shown = [0, 0];
  return {
    /** The copy's scenes listed again, after they were replaced; all of them drawn until the next update. */
    relist(copy: HTMLElement) {
      scenes = [...copy.querySelectorAll<HTMLElement>('.scene')];
      shown = [0, scenes.length];
    },
    /**
     * The scenes near where the drawing stands at `m` drawn, the others
     * hidden: only those whose side changed since the last update, or
     * every scene (after the copy changed).
     */
    update(m: Measure, all = false) {
      if (scenes.length === 0 || !(m.scale > 0))
        return;
      const reach = m.Mh / m.scale;
      const top = m.shift / m.scale - reach;
      const from = first_past(scenes, e.drawing, top, 'bottom');
      const to = first_past(scenes, e.drawing, top + 3 * reach, 'top');
      const low = all ? 0 : Math.min(from, shown[0]!);
      const high = all ? scenes.length : Math.max(to, shown[1]!);
      for (let i = low; i < high; i += 1) {
        const far = i < from || i >= to;
        if (scenes[i]!.hasAttribute(FAR) !== far)
          scenes[i]!.toggleAttribute(FAR, far);
      }
      shown = [from, to];
    },
  };
}

/** Sets the minimap up on the page body's elements; the answer takes it down. */
export function mount_minimap(e: MinimapElements): () => void {
  let last_drawn_height = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let drag: { y: number; top: number } | undefined;
  let frame: number | undefined;

  const far = far_scenes(e);
  // `near` keeps the copy's drawn scenes with the drawing; it reads the
  // copy's layout, so it waits after the copy changed.
  const lay_out = (m = measure(e), near = true) => {
    if (!m)
      return;
    if (near)
      far.update(m);
    set_style(e.drawing, `transform: translateY(${(-m.shift).toFixed(2)}px)`);
    set_style(e.holder, `width: ${Math.round(m.W)}px; transform: scale(${m.scale.toFixed(5)})`);
    set_style(e.box, `top: ${m.box_top.toFixed(2)}px; height: ${m.box_height.toFixed(2)}px; display: ${m.range > 0 ? 'block' : 'none'}`);
  };

  // The copy is kept between redraws: a change inside one scene, or one
  // block of the page, copies just that part again, so a choice on a long
  // timeline does not re-copy (and restyle) the whole page.
  let copy: HTMLElement | undefined;
  const changes = new_changes();

  const draw = () => {
    timer = undefined;
    if (!e.page.isConnected)
      return;
    // What the page measures is read before the copy changes, so the
    // copy's own layout waits for the next frame instead of being forced here.
    last_drawn_height = e.page.offsetHeight;
    const m = measure(e);
    copy = redraw_copy(e.page, copy, changes, performance.now() + COPY_SLICE_MS);
    if (copy.parentNode !== e.holder)
      e.holder.replaceChildren(copy);
    if (changes.relisted) {
      changes.relisted = false;
      far.relist(copy);
    }
    lay_out(m, false);
    // Before the frame that draws the changed copy, its far scenes are hidden again.
    if (frame !== undefined)
      cancelAnimationFrame(frame);
    frame = requestAnimationFrame(() => {
      frame = undefined;
      const now = measure(e);
      if (now)
        far.update(now, true);
    });
    // The rest of a long page's copy follows a slice at a time, so the window answers meanwhile.
    if (changes.inside.size > 0)
      timer = setTimeout(draw, 0);
  };

  const redraw_soon = () => {
    if (timer !== undefined)
      clearTimeout(timer);
    timer = setTimeout(draw, REDRAW_QUIET_MS);
  };

  const mutations = new MutationObserver((records) => {
    let counted = false;
    for (const record of records) {
      if (counts(record)) {
        note_change(e.page, changes, record);
        counted = true;
      }
    }
    if (counted)
      redraw_soon();
  });
  mutations.observe(e.page, { childList: true, subtree: true, characterData: true, attributes: true,
    attributeFilter: ['class'], attributeOldValue: true });
  const resizes = new ResizeObserver(() => {
    lay_out();
    if (Math.abs(e.page.offsetHeight - last_drawn_height) >= 1) {
      changes.sizes = true;
      redraw_soon();
    }
  });
  resizes.observe(e.page);
  resizes.observe(e.minimap);
  frame = requestAnimationFrame(draw);

  const on_scroll = () => lay_out();
  const on_down = (event: PointerEvent) => {
    if (event.button !== 0)
      return;
    const m = measure(e);
    if (!m)
      return;
    event.preventDefault();
    const y = event.clientY - e.minimap.getBoundingClientRect().top;
    let top = m.T;
    if ((y < m.box_top || y > m.box_top + m.box_height) && m.scale > 0) {
      const target = Math.min(Math.max((y + m.shift) / m.scale - m.C * 0.5, 0), m.range);
      top = round_half_away(target);
      e.scroller.scrollTop = top;
    }
    drag = { y: event.clientY, top };
    try {
      e.minimap.setPointerCapture(event.pointerId);
    } catch {
      // A pointer that is already gone cannot be captured.
    }
    e.box.classList.add('dragging');
  };
  const on_move = (event: PointerEvent) => {
    if (!drag)
      return;
    const m = measure(e);
    if (!m)
      return;
    const delta = m.travel > 0 ? ((event.clientY - drag.y) * m.range) / m.travel : 0;
    e.scroller.scrollTop = round_half_away(Math.min(Math.max(drag.top + delta, 0), m.range));
  };
  const on_up = () => {
    drag = undefined;
    e.box.classList.remove('dragging');
  };
  const on_wheel = (event: WheelEvent) => {
    e.scroller.scrollTop += round_half_away(event.deltaY);
  };
  e.scroller.addEventListener('scroll', on_scroll);
  e.minimap.addEventListener('pointerdown', on_down);
  e.minimap.addEventListener('pointermove', on_move);
  e.minimap.addEventListener('pointerup', on_up);
  e.minimap.addEventListener('pointercancel', on_up);
  e.minimap.addEventListener('wheel', on_wheel, { passive: true });
  return () => {
    mutations.disconnect();
    resizes.disconnect();
    if (timer !== undefined)
      clearTimeout(timer);
    if (frame !== undefined)
      cancelAnimationFrame(frame);
    e.scroller.removeEventListener('scroll', on_scroll);
    e.minimap.removeEventListener('pointerdown', on_down);
    e.minimap.removeEventListener('pointermove', on_move);
    e.minimap.removeEventListener('pointerup', on_up);
    e.minimap.removeEventListener('pointercancel', on_up);
    e.minimap.removeEventListener('wheel', on_wheel);
  };
}
