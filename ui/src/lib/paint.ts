// Waiting for the window to draw: work nobody needs before the next frame
// runs after it, so the frame is not held up by it.

/**
 * Runs `next` once the next frame has been painted (a task queued in a
 * frame's callback runs after its paint), or after `longest_ms` when no
 * frame comes: a hidden or minimised window paints none.
 */
export function after_paint(next: () => void, longest_ms: number): void {
  let gone = false;
  const go = () => {
    if (gone)
      return;
    gone = true;
    clearTimeout(timer);
    next();
  };
  const timer = setTimeout(go, longest_ms);
  requestAnimationFrame(() => setTimeout(go, 0));
}
