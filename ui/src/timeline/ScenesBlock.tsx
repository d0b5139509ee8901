import { onCleanup } from 'solid-js';
import { use_page } from '../page/context';
import { TimelineContext } from './context';
import { ScenesList } from './ScenesList';
import { timeline_state } from './state';

/** A page's scenes block: the timeline's scenes, on the page's shared state of that timeline. */
export function ScenesBlock(props: { path: string }) {
  const ctx = timeline_state(use_page(), props.path);
  onCleanup(ctx.attach());
  return <TimelineContext.Provider value={ctx}><ScenesList /></TimelineContext.Provider>;
}
