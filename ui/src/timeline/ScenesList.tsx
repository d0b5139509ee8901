import { For, Match, Switch, onCleanup } from 'solid-js';
import { use_timeline } from './context';
import { SceneView } from './SceneView';
import { TimelineStatus } from './TimelineStatus';

const NO_SCENES = '<h2>No scenes yet</h2><p class="muted">Ask your agent to lay out the video. It adds each scene with '
  + 'add_scene and the options to choose between with add_media_option; they appear here as it goes.</p>';

/** The timeline scene by scene, where the person chooses between the agent's options. */
export function ScenesList() {
  const ctx = use_timeline();
  const hold = (element: HTMLDivElement) => {
    ctx.scenes_element.set(element);
    onCleanup(() => {
      if (ctx.scenes_element() === element)
        ctx.scenes_element.set(undefined);
    });
  };
  return (
    <Switch>
      <Match when={!ctx.timeline() || ctx.load_error() !== undefined}><TimelineStatus /></Match>
      <Match when={ctx.scenes().length === 0}><div class="scenes-empty" innerHTML={NO_SCENES} /></Match>
      <Match when={true}>
        <div class="scenes" data-testid="scenes" ref={hold}>
          <For each={ctx.scenes()}>{(scene, index) => <SceneView scene={scene} index={index()} />}</For>
        </div>
      </Match>
    </Switch>
  );
}
