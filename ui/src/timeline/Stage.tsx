import { Match, Show, Switch, createMemo } from 'solid-js';
import { last_segment } from '../lib/paths';
import { picture_at } from './clock';
import { use_timeline } from './context';
import { StageVideo } from './StageVideo';

/** The 16:9 stage: the current scene's picture, its number and title, and its script as a subtitle. */
export function Stage(props: { toggle_expanded: () => void }) {
  const ctx = use_timeline();
  const picture = createMemo(() => picture_at(ctx.layout().segments, ctx.time()));
  const path = createMemo(() => picture()?.path);
  const scene = () => ctx.scenes()[ctx.current_index()];
  const number = () => ctx.current_index() + 1;
  return (
    <div class="stage-frame" data-testid="stage" onClick={() => ctx.playing.set(!ctx.playing())}
      onDblClick={() => props.toggle_expanded()}>
      <Show when={path()} keyed fallback={<div class="stage-empty">No picture in this scene</div>}>
        {(shown) => {
          const url = ctx.app.asset_url(shown);
          const name = last_segment(shown);
          const kind = ctx.media_kind(shown);
          return (
            <Switch fallback={<div class="stage-empty">{`${name} can't be shown here`}</div>}>
              <Match when={kind === 'image'}>
                <img class="stage-media" decoding="async" src={url} data-name={name} alt="" />
              </Match>
              <Match when={kind === 'video'}>
                <StageVideo url={url} name={name} segment={picture()} />
              </Match>
            </Switch>
          );
        }}
      </Show>
      <Show when={scene()}>
        {(current) => (
          <>
            <div class="stage-title">{`${number()} · ${current().title ?? `Scene ${number()}`}`}</div>
            <Show when={current().script}>{(script) => <div class="stage-subtitle">{script()}</div>}</Show>
          </>
        )}
      </Show>
    </div>
  );
}
