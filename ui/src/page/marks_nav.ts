// The change marks on screen, for the change bar: the outermost marks in
// the page's scroller, in document order.

const MARK = '.markdown .changed, .markdown div.removed, .markdown li.removed';

export function find_marks(root: Element | null | undefined): HTMLElement[] {
  const scroller = root?.querySelector('.page-scroll');
  if (!scroller)
    return [];
  return [...scroller.querySelectorAll<HTMLElement>(MARK)].filter((mark) => !mark.parentElement?.closest(MARK));
}

/** Scrolls the mark before or after the middle of the scroller to its middle; false when there is none. */
export function step_to_mark(root: Element | null | undefined, direction: 'previous' | 'next'): boolean {
  const marks = find_marks(root);
  const scroller = root?.querySelector<HTMLElement>('.page-scroll');
  if (!scroller || marks.length === 0)
    return false;
  const r = scroller.getBoundingClientRect();
  const mid = r.height * 0.5;
  const centre = (mark: HTMLElement) => {
    const rect = mark.getBoundingClientRect();
    return rect.top - r.top + rect.height / 2;
  };
  const target = direction === 'previous'
    ? [...marks].reverse().find((mark) => centre(mark) < mid - 4)
    : marks.find((mark) => centre(mark) > mid + 4);
  if (!target)
    return false;
  scroller.scrollTo({ top: scroller.scrollTop + centre(target) - mid, behavior: 'smooth' });
  return true;
}
