// The one Markdown renderer of the page: every piece of Markdown it shows
// (a page's pieces, an included file, text the change marks bring back)
// becomes HTML here. Rendering is a pure function of its inputs.

import type { SharedCore } from '../lib/core';
import { type PieceMarks, NO_MARKS } from '../marks/marks';
import { Writer } from './writer';

/** What rendering needs of the page around it. */
export interface MarkdownContext {
  core: SharedCore;
  /** The address of a project file. */
  asset_url(path: string): string;
  /** The sound player's markup for an address. */
  sound_player(url: string): string;
  /** Called when a sound player was written, so the players' pass can run. */
  on_sound?: () => void;
}

/** A renderer bound to a base folder and the page around it. */
export type RenderMarkdown = (text: string, marks: PieceMarks) => string;

/**
 * The HTML of a Markdown text whose links and pictures resolve against
 * `folder` (a project path, "" for the root). Never fails.
 */
export function render_markdown(text: string, folder: string, marks: PieceMarks, context: MarkdownContext): string {
  const writer = new Writer(text, marks, {
    resolve: (target) => context.core.resolve_page_link(folder, target),
    kind: (path) => {
      const kind = context.core.media_kind_of(path);
      return kind === 'video' || kind === 'audio' ? kind : 'picture';
    },
    asset_url: (path) => context.asset_url(path),
    sound_player: (url) => context.sound_player(url),
    on_sound: context.on_sound,
    render_plain: (removed) => render_markdown(removed, folder, NO_MARKS, context),
  });
  return writer.write();
}

export function renderer(folder: string, context: MarkdownContext): RenderMarkdown {
  return (text, marks) => render_markdown(text, folder, marks, context);
}
