import { For, Show, batch, createMemo } from 'solid-js';
import { Icon } from '../components/Icon';
import type { Part } from '../host/types';
import { last_segment } from '../lib/paths';
import { use_timeline } from './context';

/** One button per option of a part; pressing one chooses it. */
export function Alternatives(props: { part: Part }) {
  const ctx = use_timeline();
  return (
    <div class="alternatives" data-testid="alternatives">
      <For each={props.part.options}>
        {(option, index) => {
          const kind = createMemo(() => ctx.media_kind(option.path));
          const visual = () => kind() === 'image' || kind() === 'video';
          const name = () => last_segment(option.path);
          return (
            <button class="alt" data-option={option.id}
              classList={{
                visual: visual(), audio: !visual(), selected: props.part.selectedOptionId === option.id,
                changed: ctx.is_changed(option.id),
              }}
              onClick={(event) => {
                event.stopPropagation();
                // One update for both: the playhead's move and the choice.
                batch(() => {
                  ctx.focus_part(props.part.id);
                  void ctx.edit({ op: 'selectOption', partId: props.part.id, optionId: option.id });
                });
              }}>
              <Show when={visual()} fallback={
                <>
                  <span class="alt-number">{index() + 1}</span>
                  <Icon name="audio" />
                  <span class="truncate">{option.label ?? name()}</span>
                </>}>
                <Show when={kind() === 'video'}
                  fallback={<img src={ctx.app.asset_url(option.path)} data-name={name()} loading="lazy" decoding="async" alt="" />}>
                  <video data-src={ctx.app.asset_url(option.path)} data-name={name()} preload="metadata" loop muted />
                </Show>
                <span class="alt-number">{index() + 1}</span>
              </Show>
            </button>
          );
        }}
      </For>
    </div>
  );
}
