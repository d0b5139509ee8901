// A long page drawn a slice at a time, so the person reads its start while
// the rest is still being rendered and the window answers throughout. The
// page's elements are laid out once with a stand-in for each piece of
// Markdown; the pieces then render part by part (the parts rendered before
// come from the renderer's memory), a few milliseconds a slice. A page
// first shown grows by the parts rendered so far, in steps of a bounded
// size; a page already drawn keeps what it shows until the new one is
// complete, so a small change shows as one update.
// Each piece's HTML goes with its parts, which the page draws and brings up
// to date a part at a time.

import type { SharedCore } from '../lib/core';
import { after_paint } from '../lib/paint';
import { render_off_thread } from '../markdown/off_thread';
import { type RenderedBatch, filled_in } from '../markdown/off_thread_tokens';
import { type MarkdownContext, type RenderMarkdown, markdown_parts, remember_part } from '../markdown/render';
import { type LineComparison, type PieceMarks, compare_lines } from '../marks/marks';
import { type PageElement, elements_of, page_elements } from '../marks/page_elements';

/** How long one slice renders before the window gets its turn. */
export const SLICE_MS = 30;

// About how much HTML a page growing as it renders adds at most at one
// step: it doubles while it is short, and a long page grows by this much a
// step, so no step lays out more than a few tens of milliseconds' worth,
// nor do the steps of a long page come so often that their cost adds up.
const GROWTH_CHARS = 256 * 1024;

// From how much Markdown a page first shown renders on the renderer's
// thread; a shorter one renders in a slice or two, sooner than the thread
// answers.
const OFF_THREAD_CHARS = 64 * 1024;

// From how much text a page already drawn is parsed, and compared with the
// text seen, each in a task of its own with a frame drawn between them: on
// a page of a few megabytes each takes tens of milliseconds. A page first
// shown does both at once, before its start is drawn.
const STEPPED_CHARS = 256 * 1024;

// Longest a slice waits for a frame before the next one goes on.
const FRAME_WAIT_MS = 100;

// Runs `next` once the window has drawn a frame, so the window draws between
// the slices.
const after_frame = (next: () => void) => after_paint(next, FRAME_WAIT_MS);

/** Whether a page shows the elements rendered so far before they are complete. */
export enum Growing { Yes, No }

// Stands for the HTML of a piece of Markdown; no rendered Markdown holds a
// NUL (the parser replaces it).
const STAND_IN = /\u0000(\d+)\u0000/g;
const WHOLE_STAND_IN = /^\u0000(\d+)\u0000$/;

interface Piece {
  text: string;
  marks: PieceMarks;
  parts: Generator<string, void, undefined>;
  html: string;
  rendered: string[];
  done: boolean;
}

type Html = Extract<PageElement, { kind: 'Html' }>;

// The elements with the pieces' HTML in place, up to the first piece not
// rendered to its end. A piece of Markdown is shown as far as it rendered,
// whole blocks, so each showing only adds to the one before; text taken
// out, whose HTML wraps a piece, waits until it is complete.
function filled(layout: readonly PageElement[], pieces: readonly Piece[]): PageElement[] {
  const out: PageElement[] = [];
  for (const element of layout) {
    if (element.kind !== 'Html') {
      out.push(element);
      continue;
    }
    const alone = WHOLE_STAND_IN.exec(element.html);
    if (alone) {
      const piece = pieces[Number(alone[1])]!;
      out.push({ kind: 'Html', html: piece.html, parts: [...piece.rendered] } satisfies Html);
      if (!piece.done)
        return out;
      continue;
    }
    let html = '';
    let at = 0;
    for (const found of element.html.matchAll(STAND_IN)) {
      const piece = pieces[Number(found[1])]!;
      if (!piece.done)
        return out;
      html += element.html.slice(at, found.index) + piece.html;
      at = found.index + found[0].length;
    }
    out.push({ kind: 'Html', html: html + element.html.slice(at) } satisfies Html);
  }
  return out;
}

/**
 * Renders the page slice by slice and hands `show` its elements once they
 * are complete, and, while the page is `Growing`, the elements so far
 * after the first slice and each time they have doubled or grown by
 * `GROWTH_CHARS`. The answer stops it.
 */
export function render_progressively(core: SharedCore, seen: string | undefined, current: string, folder: string,
  context: MarkdownContext, growing: Growing, show: (elements: PageElement[]) => void): () => void {
  const pieces: Piece[] = [];
  const stand_in: RenderMarkdown = (text, marks) => {
    pieces.push({ text, marks, parts: markdown_parts(text, folder, marks, context), html: '', rendered: [], done: false });
    return `\u0000${pieces.length - 1}\u0000`;
  };
  let layout: PageElement[] = [];
  let stopped = false;
  let next = 0;
  let shown = 0;
  let added = 0;
  // Shows the page once complete, or the part so far as it grows; whether
  // it is complete.
  const advanced = () => {
    if (next === pieces.length) {
      show(filled(layout, pieces));
      return true;
    }
    if (growing === Growing.Yes && added > 0 && (shown === 0 || added >= Math.min(shown, GROWTH_CHARS))) {
      shown += added;
      added = 0;
      show(filled(layout, pieces));
    }
    return false;
  };
  const slice = () => {
    const deadline = performance.now() + SLICE_MS;
    while (next < pieces.length && performance.now() <= deadline) {
      const piece = pieces[next]!;
      const part = piece.parts.next();
      if (part.done) {
        piece.done = true;
        next += 1;
        continue;
      }
      piece.html += part.value;
      piece.rendered.push(part.value);
      added += part.value.length;
    }
  };
  const step = () => {
    if (stopped)
      return;
    slice();
    if (!advanced())
      after_frame(step);
  };
  const root = context.asset_url('');
  const received = (batch: RenderedBatch) => {
    if (stopped)
      return;
    if (batch.failed) {
      // The parts the thread rendered are remembered: the window renders
      // them again at once.
      for (const piece of pieces)
        Object.assign(piece, { parts: markdown_parts(piece.text, folder, piece.marks, context), html: '', rendered: [], done: false });
      next = 0;
      step();
      return;
    }
    for (const part of batch.parts) {
      const piece = pieces[part.piece]!;
      if (part.end) {
        piece.done = true;
        next = part.piece + 1;
        continue;
      }
      let sounds = 0;
      const html = filled_in(part.html, part.paths, context.asset_url, context.sound_player, () => {
        sounds += 1;
        context.on_sound?.();
      });
      remember_part(part.text, folder, part.marks, root, html, sounds);
      piece.html += html;
      piece.rendered.push(html);
      added += html.length;
    }
    advanced();
  };
  let off_thread: (() => void) | undefined;
  const start = () => {
    const size = pieces.reduce((sum, piece) => sum + piece.text.length, 0);
    if (growing === Growing.No || size < OFF_THREAD_CHARS) {
      step();
      return;
    }
    // The window renders the first slice itself, so the page's start shows
    // as soon as a short page's would, and asks the threads for the rest
    // in a task of its own, after the start is drawn: starting them takes
    // the window a while.
    slice();
    if (!advanced()) {
      setTimeout(() => {
        if (stopped)
          return;
        off_thread = render_off_thread(pieces.map((piece) => ({ text: piece.text, folder, marks: piece.marks })),
          { piece: next, index: pieces[next]!.rendered.length }, received);
        if (!off_thread)
          step();
      }, 0);
    }
  };
  if (growing === Growing.Yes || current.length < STEPPED_CHARS) {
    layout = page_elements(core, seen, current, folder, stand_in);
    start();
  } else {
    const page = core.parse_page(current, folder);
    const lay_out = (comparison: LineComparison | undefined) => {
      layout = elements_of(page, seen, current, comparison, stand_in);
      start();
    };
    after_frame(() => {
      if (stopped)
        return;
      if (seen === undefined) {
        lay_out(undefined);
        return;
      }
      after_frame(() => {
        if (!stopped)
          lay_out(compare_lines(seen, current));
      });
    });
  }
  return () => {
    stopped = true;
    off_thread?.();
  };
}
