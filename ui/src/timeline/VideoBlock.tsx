import { onCleanup } from 'solid-js';
import { use_page } from '../page/context';
import { TimelineContext } from './context';
import { timeline_state } from './state';
import { VideoView } from './VideoView';

/** A page's video block: the timeline's player, on the page's shared state of that timeline. */
export function VideoBlock(props: { path: string; repeat: boolean }) {
  const ctx = timeline_state(use_page(), props.path);
  ctx.repeat.set(props.repeat);
  onCleanup(ctx.attach());
  return <TimelineContext.Provider value={ctx}><VideoView /></TimelineContext.Provider>;
}
