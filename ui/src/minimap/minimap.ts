// The page drawn small down its right, with a box over the part on screen:
// a live copy of the page's document column, redrawn after a quiet spell
// when the content changes and only moved while scrolling. It is the
// page's scroll bar: pressing jumps, dragging the box scrolls, the wheel
// over it scrolls.
import { round_half_away } from '../lib/format';

export const REDRAW_QUIET_MS = 160;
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
  return { S, C, T, scale, Mh, range, p, box_height, travel, box_top, shift };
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

/** Sets the minimap up on the page body's elements; the answer takes it down. */
export function mount_minimap(e: MinimapElements): () => void {
  let last_drawn_height = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let drag: { y: number; top: number } | undefined;
  let frame: number | undefined;

  const lay_out = () => {
    const m = measure(e);
    if (!m)
      return;
    set_style(e.drawing, `transform: translateY(${(-m.shift).toFixed(2)}px)`);
    set_style(e.holder, `width: ${Math.round(e.page.offsetWidth)}px; transform: scale(${m.scale.toFixed(5)})`);
    set_style(e.box, `top: ${m.box_top.toFixed(2)}px; height: ${m.box_height.toFixed(2)}px; display: ${m.range > 0 ? 'block' : 'none'}`);
  };

  const draw = () => {
    timer = undefined;
    if (!e.page.isConnected)
      return;
    const copy = e.page.cloneNode(true) as HTMLElement;
    copy.removeAttribute('id');
    for (const element of copy.querySelectorAll('[id], [data-testid]')) {
      element.removeAttribute('id');
      element.removeAttribute('data-testid');
    }
    const scenes = e.page.querySelectorAll<HTMLElement>('.scene');
    const copied_scenes = copy.querySelectorAll<HTMLElement>('.scene');
    scenes.forEach((scene, i) => {
      const copied = copied_scenes[i];
      if (copied && scene.isConnected) {
        const height = scene.offsetHeight;
        copied.setAttribute('style', `height:${height}px;contain-intrinsic-size:auto ${height}px;overflow:hidden`);
      }
    });
    const videos = e.page.querySelectorAll('video');
    const copied_videos = copy.querySelectorAll('video');
    videos.forEach((video, i) => {
      const copied = copied_videos[i];
      if (!copied)
        return;
      const rect = video.getBoundingClientRect();
      const block = document.createElement('div');
      block.className = 'minimap-video';
      block.setAttribute('style', rect.width > 0 && rect.height > 0
        ? `width:${rect.width}px;max-width:100%;aspect-ratio:${rect.width} / ${rect.height}`
        : 'width:100%;aspect-ratio:16 / 9');
      copied.replaceWith(block);
    });
    for (const element of copy.querySelectorAll('audio, iframe'))
      element.remove();
    e.holder.replaceChildren(copy);
    last_drawn_height = e.page.offsetHeight;
    lay_out();
  };

  const redraw_soon = () => {
    if (timer !== undefined)
      clearTimeout(timer);
    timer = setTimeout(draw, REDRAW_QUIET_MS);
  };

  const mutations = new MutationObserver((records) => {
    if (records.some(counts))
      redraw_soon();
  });
  mutations.observe(e.page, { childList: true, subtree: true, characterData: true, attributes: true,
    attributeFilter: ['class'], attributeOldValue: true });
  const resizes = new ResizeObserver(() => {
    lay_out();
    if (Math.abs(e.page.offsetHeight - last_drawn_height) >= 1)
      redraw_soon();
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
