// The window's side of the renderer's threads: a few threads for the
// window, started when a long page first needs them, each rendering its
// share of the page's parts, which the window takes in the page's order.
// Where they cannot start, or one fails, the caller renders in the window
// as before.

import { NO_MARKS, type PieceMarks } from '../marks/marks';
import type { PartPlace, RenderAsked, RenderedBatch, RenderedPart } from './off_thread_tokens';

// A long page's parse takes the one thread over a second; more threads
// take it in a share of that, while the window keeps a core of its own.
const MOST_THREADS = 4;

let threads: Worker[] | null | undefined;
let next_id = 0;
const receivers = new Map<number, (batch: RenderedBatch) => void>();

function fail_all(): void {
  for (const thread of threads ?? [])
    thread.terminate();
  threads = null;
  const waiting = [...receivers];
  receivers.clear();
  for (const [id, receive] of waiting)
    receive({ id, parts: [], failed: true });
}

function thread_count(): number {
  const cores = typeof navigator === 'undefined' ? 1 : navigator.hardwareConcurrency || 1;
  return Math.min(Math.max(cores - 1, 1), MOST_THREADS);
}

function started(): Worker[] | undefined {
  if (threads !== undefined)
    return threads ?? undefined;
  try {
    threads = Array.from({ length: thread_count() },
      () => new Worker(new URL('./render_worker.ts', import.meta.url), { type: 'module' }));
  } catch {
    for (const thread of threads ?? [])
      thread.terminate();
    threads = null;
    return undefined;
  }
  threads.forEach((thread) => {
    thread.onmessage = (event: MessageEvent<RenderedBatch>) => receivers.get(event.data.id)?.(event.data);
    thread.onerror = fail_all;
  });
  return threads;
}

// Takes in the threads' parts from `from` on and hands on, in the page's
// order, those whose parts before have all come.
export function in_order(from: PartPlace, receive: (batch: RenderedBatch) => void): (batch: RenderedBatch) => void {
  const waiting = new Map<string, RenderedPart>();
  const counts = new Map<number, number>();
  let { piece, index } = from;
  return (batch) => {
    if (batch.failed) {
      receive(batch);
      return;
    }
    for (const part of batch.parts) {
      if (part.end)
        counts.set(part.piece, part.index);
      else
        waiting.set(`${part.piece}:${part.index}`, part);
    }
    const ready: RenderedPart[] = [];
    for (;;) {
      const key = `${piece}:${index}`;
      const part = waiting.get(key);
      if (part) {
        waiting.delete(key);
        ready.push(part);
        index += 1;
        continue;
      }
      if (counts.get(piece) !== index)
        break;
      ready.push({ piece, index, end: true, text: '', marks: NO_MARKS, html: '', paths: [] });
      piece += 1;
      index = 0;
    }
    if (ready.length > 0)
      receive({ id: batch.id, parts: ready, failed: false });
  };
}

/**
 * Renders the pieces from `from` on the threads, handing each batch of
 * parts, in order, to `receive`; undefined when there are no threads. The
 * answer stops them.
 */
export function render_off_thread(pieces: { text: string; folder: string; marks: PieceMarks }[], from: PartPlace,
  receive: (batch: RenderedBatch) => void): (() => void) | undefined {
  if (typeof Worker === 'undefined')
    return undefined;
  const workers = started();
  if (!workers)
    return undefined;
  const id = next_id;
  next_id += 1;
  const ordered = in_order(from, receive);
  receivers.set(id, (batch) => {
    // The window renders the page itself from then on: the other threads' parts are not wanted.
    if (batch.failed)
      receivers.delete(id);
    ordered(batch);
  });
  workers.forEach((worker, index) => worker.postMessage({ id, pieces, from, share: { index, count: workers.length } } satisfies RenderAsked));
  return () => {
    if (!receivers.delete(id) || threads !== workers)
      return;
    // Asking for nothing stops what the threads were rendering.
    for (const worker of workers)
      worker.postMessage({ id: next_id, pieces: [], from: { piece: 0, index: 0 }, share: { index: 0, count: 1 } } satisfies RenderAsked);
    next_id += 1;
  };
}
