// The window keys that act on a timeline while one of its views is on
// screen: undo and redo, Space to play, Home, and the arrows that move the
// focus between parts and step a part's options.

import { batch, untrack } from 'solid-js';
import { is_typing, undo_key } from '../lib/keys';
import { attribute_selector } from '../lib/selector';
import { arrow_part, find_part } from './derive';
import type { TimelineCtx } from './context';

export function handle_timeline_key(ctx: TimelineCtx, event: KeyboardEvent): void {
  const app = ctx.app;
  if (is_typing(event) || untrack(app.dialog))
    return;
  const history = undo_key(event);
  if (history) {
    // One press, one answer: the timeline the person last worked in takes
    // it, or with none such the first of the page's timelines to see it.
    if (!untrack(app.undo_to_view) || event.defaultPrevented)
      return;
    const worked = untrack(ctx.worked_in);
    if (worked !== undefined && worked !== ctx.timeline_path)
      return;
    event.preventDefault();
    void (history === 'redo' ? ctx.redo() : ctx.undo());
    return;
  }
  if (event.ctrlKey || event.metaKey || event.altKey)
    return;
  switch (event.key) {
    case ' ':
      event.preventDefault();
      ctx.playing.set(!untrack(ctx.playing));
      return;
    case 'Home':
      ctx.time.set(0);
      return;
  }
  if (untrack(ctx.expanded) !== undefined)
    return;
  if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
    const part = arrow_part(untrack(ctx.timeline), untrack(ctx.focused_part), event.key === 'ArrowUp' ? -1 : 1);
    if (part === undefined)
      return;
    event.preventDefault();
    ctx.focus_part(part);
    ctx.scroll_to(attribute_selector('data-part', part), false, false);
    return;
  }
  if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
    const part = find_part(untrack(ctx.timeline), untrack(ctx.focused_part));
    if (!part || part.options.length <= 1)
      return;
    event.preventDefault();
    batch(() => {
      ctx.focus_part(part.id);
      void ctx.edit({ op: 'stepOption', partId: part.id, delta: event.key === 'ArrowLeft' ? -1 : 1 });
    });
  }
}
