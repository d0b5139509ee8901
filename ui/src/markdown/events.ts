// The CommonMark parser's event stream with exactly the four extensions the
// page understands: tables, footnotes, strikethrough and task lists (not
// the GFM bundle, which would also turn bare web addresses into links).

import { parse, postprocess, preprocess } from 'micromark';
import { gfmFootnote } from 'micromark-extension-gfm-footnote';
import { gfmStrikethrough } from 'micromark-extension-gfm-strikethrough';
import { gfmTable } from 'micromark-extension-gfm-table';
import { gfmTaskListItem } from 'micromark-extension-gfm-task-list-item';
import type { Event, Extension, Token } from 'micromark-util-types';

export type { Event, Token };

let extensions: Extension[] | undefined;

/** The events of a text, each with its token's source range in UTF-16 indices. */
export function markdown_events(text: string): Event[] {
  extensions ??= [gfmTable(), gfmFootnote(), gfmStrikethrough({ singleTilde: true }), gfmTaskListItem()];
  return postprocess(parse({ extensions }).document().write(preprocess()(text, undefined, true)));
}

/** The index of the exit event that closes the enter event at `enter`. */
export function exit_of(events: readonly Event[], enter: number): number {
  const token = events[enter]![1];
  for (let i = enter + 1; i < events.length; i += 1) {
    if (events[i]![1] === token)
      return i;
  }
  return events.length - 1;
}
