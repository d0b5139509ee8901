// The Markdown renderer on a thread of its own, so a long page parses
// without holding the window. It runs the page's own renderer and core; what
// only the window knows (a file's address, the sound player's markup) it
// leaves as tokens that the window fills in (see off_thread.ts).

import { load_core } from '../lib/core';
import { STRIPE_PARTS, asset_token, sound_token } from './off_thread_tokens';
import { render_markdown_whole, text_parts } from './render';
import type { RenderAsked, RenderedBatch, RenderedPart } from './off_thread_tokens';

// How long the thread renders before it hands over what it has, so the
// window can show the start while the rest renders.
const BATCH_MS = 20;

const scope = self as unknown as {
  postMessage(message: RenderedBatch): void;
  onmessage: ((event: MessageEvent<RenderAsked>) => void) | null;
};

let latest = -1;
let paths: string[] = [];

scope.onmessage = (event) => {
  const asked = event.data;
  latest = asked.id;
  void load_core().then((core) => {
    const context = {
      core,
      asset_url: (path: string) => asset_token(paths.push(path) - 1),
      sound_player: (url: string) => sound_token(url),
    };
    const parts = asked.pieces.map((piece, index) => ({ index, piece, parts: text_parts(piece.text, piece.marks), next: 0 }));
    const ours = (piece: number, part: number) => (piece > asked.from.piece || part >= asked.from.index)
      && Math.floor(part / STRIPE_PARTS) % asked.share.count === asked.share.index;
    let at = asked.from.piece;
    const slice = () => {
      if (latest !== asked.id)
        return;
      const batch: RenderedPart[] = [];
      const deadline = performance.now() + BATCH_MS;
      while (at < parts.length && performance.now() <= deadline) {
        const current = parts[at]!;
        const next = current.parts.next();
        const index = current.next;
        current.next += 1;
        if (next.done) {
          at += 1;
          batch.push({ piece: current.index, index, end: true, text: '', marks: current.piece.marks, html: '', paths: [] });
          continue;
        }
        if (!ours(current.index, index))
          continue;
        paths = [];
        const html = render_markdown_whole(next.value.text, current.piece.folder, next.value.marks, context);
        batch.push({ piece: current.index, index, end: false, text: next.value.text, marks: next.value.marks, html, paths });
      }
      scope.postMessage({ id: asked.id, parts: batch, failed: false });
      if (at < parts.length)
        setTimeout(slice, 0);
    };
    slice();
  }).catch(() => scope.postMessage({ id: asked.id, parts: [], failed: true }));
};
