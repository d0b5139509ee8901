// The window's side of the renderer's thread: one thread for the window,
// started when a long page first needs it. Where it cannot start, or fails,
// the caller renders in the window as before.

import type { PieceMarks } from '../marks/marks';
import type { RenderAsked, RenderedBatch } from './off_thread_tokens';

let thread: Worker | null | undefined;
let next_id = 0;
const receivers = new Map<number, (batch: RenderedBatch) => void>();

function fail_all(): void {
  thread?.terminate();
  thread = null;
  const waiting = [...receivers];
  receivers.clear();
  for (const [id, receive] of waiting)
    receive({ id, parts: [], failed: true });
}

function started(): Worker | undefined {
  if (thread !== undefined)
    return thread ?? undefined;
  try {
    thread = new Worker(new URL('./render_worker.ts', import.meta.url), { type: 'module' });
  } catch {
    thread = null;
    return undefined;
  }
  thread.onmessage = (event: MessageEvent<RenderedBatch>) => receivers.get(event.data.id)?.(event.data);
  thread.onerror = fail_all;
  return thread;
}

/**
 * Renders the pieces on the thread, handing each batch of parts to
 * `receive`; undefined when there is no thread. The answer stops it.
 */
export function render_off_thread(pieces: { text: string; folder: string; marks: PieceMarks }[],
  receive: (batch: RenderedBatch) => void): (() => void) | undefined {
  if (typeof Worker === 'undefined')
    return undefined;
  const worker = started();
  if (!worker)
    return undefined;
  const id = next_id;
  next_id += 1;
  receivers.set(id, receive);
  worker.postMessage({ id, pieces } satisfies RenderAsked);
  return () => {
    if (!receivers.delete(id) || thread !== worker)
      return;
    // Asking for nothing stops what the thread was rendering.
    worker.postMessage({ id: next_id, pieces: [] } satisfies RenderAsked);
    next_id += 1;
  };
}
