// What the window and the renderer's thread say to each other. A file's
// address and a sound player are written as tokens holding a NUL, which no
// rendered Markdown holds (the parser replaces it) and escaping leaves as
// it is.

import type { PieceMarks } from '../marks/marks';
import { escape_html } from './escape';

/** Where in the pieces rendering begins: a piece, and a part of it. */
export interface PartPlace {
  piece: number;
  index: number;
}

/**
 * The pieces to render from `from`; a thread renders only its share of
 * their parts, runs of `STRIPE_PARTS` parts dealt in turn to the
 * `share.count` threads.
 */
export interface RenderAsked {
  id: number;
  pieces: { text: string; folder: string; marks: PieceMarks }[];
  from: PartPlace;
  share: { index: number; count: number };
}

export const STRIPE_PARTS = 32;

/** A part of a piece rendered, or (`end`) the piece's end. */
export interface RenderedPart {
  piece: number;
  /** The part's place in its piece; at the end, how many parts the piece has. */
  index: number;
  end: boolean;
  text: string;
  marks: PieceMarks;
  html: string;
  /** The project paths the part's address tokens stand for. */
  paths: string[];
}

export interface RenderedBatch {
  id: number;
  parts: RenderedPart[];
  failed: boolean;
}

export const asset_token = (index: number): string => `\u0000a${index}\u0000`;
export const sound_token = (url: string): string => `\u0000s${url}\u0000`;

const SOUND = /\u0000s\u0000a(\d+)\u0000\u0000/g;
const ASSET = /\u0000a(\d+)\u0000/g;

/** The part's HTML with the window's addresses and players; `on_sound` runs once a player. */
export function filled_in(html: string, paths: readonly string[], asset_url: (path: string) => string,
  sound_player: (url: string) => string, on_sound: () => void): string {
  if (!html.includes('\u0000'))
    return html;
  return html.replace(SOUND, (_, index: string) => {
    on_sound();
    return sound_player(escape_html(asset_url(paths[Number(index)]!)));
  }).replace(ASSET, (_, index: string) => escape_html(asset_url(paths[Number(index)]!)));
}
