import { For, Show } from 'solid-js';
import type { Scene } from '../host/types';
import { scene_time_text } from './clock';
import { use_timeline } from './context';
import { PartView } from './PartView';

/** One scene: its number, title and place in time (a press plays from there), its script, notes and parts. */
export function SceneView(props: { scene: Scene; index: number }) {
  const ctx = use_timeline();
  const number = () => props.index + 1;
  const span = () => {
    const found = ctx.spans()[props.index];
    return found?.id === props.scene.id ? found : undefined;
  };
  return (
    <section class="scene" classList={{ current: ctx.is_current(props.scene.id), changed: ctx.is_changed(props.scene.id) }}
      data-scene={props.scene.id} data-near-box="">
      <header class="scene-head" title="Play from this scene" onClick={() => {
        const found = span();
        if (found)
          ctx.time.set(found.start);
      }}>
        <span class="scene-number">{number()}</span>
        <h2 class="scene-title truncate">{props.scene.title ?? `Scene ${number()}`}</h2>
        <span class="scene-time">{span() ? scene_time_text(span()!) : ''}</span>
      </header>
      <Show when={props.scene.script}>
        {(script) => (
          <div class="scene-script" data-testid="script">
            <span class="scene-label">Script</span>
            <p>{script()}</p>
          </div>
        )}
      </Show>
      <Show when={props.scene.notes}>{(notes) => <p class="scene-notes">{notes()}</p>}</Show>
      <div class="parts">
        <For each={props.scene.parts} fallback={<p class="muted small">Nothing in this scene yet.</p>}>
          {(part) => <PartView part={part} />}
        </For>
      </div>
    </section>
  );
}
