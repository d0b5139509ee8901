import { Match, Show, Switch, createEffect, createMemo, on } from 'solid-js';
import { Icon } from '../components/Icon';
import type { Part } from '../host/types';
import { last_segment } from '../lib/paths';
import { player_markup, refresh_players_soon } from '../audio/player';
import { use_timeline } from './context';
import { start_playing } from './follow';

/** The part's selected option, drawn large: its picture or sound, its label, model and prompt. */
export function ChosenOption(props: { part: Part }) {
  const ctx = use_timeline();
  const option = createMemo(() => props.part.options.find((candidate) => candidate.id === props.part.selectedOptionId));
  const kind = createMemo(() => {
    const chosen = option();
    return chosen ? ctx.media_kind(chosen.path) : undefined;
  });
  const url = () => ctx.app.asset_url(option()!.path);
  const name = () => last_segment(option()!.path);
  const title = () => option()!.label ?? name();
  // A new sound player asks the players' pass to run once it is drawn.
  createEffect(on(() => (kind() === 'audio' ? url() : undefined), (audio) => {
    if (audio !== undefined)
      refresh_players_soon();
  }));
  return (
    <Switch fallback={<div class="chosen empty">{`${name()} can't be shown here`}</div>}>
      <Match when={props.part.options.length === 0}>
        <div class="chosen empty">Waiting for your agent's options</div>
      </Match>
      <Match when={!option()}>
        <div class="chosen empty">No option is chosen yet</div>
      </Match>
      <Match when={kind() === 'image' || kind() === 'video'}>
        <div class="chosen visual">
          <div class="chosen-media">
            <Show when={kind() === 'video'} fallback={<img src={url()} data-name={name()} loading="lazy" alt="" />}>
              <video data-src={url()} data-name={name()} preload="metadata" loop muted
                on:mouseenter={(event) => start_playing(event.currentTarget as HTMLVideoElement)}
                on:mouseleave={(event) => (event.currentTarget as HTMLVideoElement).pause()} />
            </Show>
          </div>
          <div class="chosen-caption">
            <span class="truncate strong">{title()}</span>
            <Show when={option()!.model}>{(model) => <span class="model">{model()}</span>}</Show>
          </div>
          <Show when={option()!.prompt}>{(prompt) => <p class="chosen-prompt">{prompt()}</p>}</Show>
        </div>
      </Match>
      <Match when={kind() === 'audio'}>
        <div class="chosen audio">
          <div class="chosen-audio-head">
            <Icon name="audio" />
            <div class="chosen-audio-text">
              <span class="truncate strong">{title()}</span>
              <span class="truncate muted small">{option()!.model ?? (option()!.label ? name() : '')}</span>
            </div>
          </div>
          {/* A click in the player plays or seeks; it does not focus the part. */}
          <div class="chosen-audio-player" data-testid="listen" innerHTML={player_markup(url(), true)}
            on:click={(event) => event.stopPropagation()} />
        </div>
      </Match>
    </Switch>
  );
}
