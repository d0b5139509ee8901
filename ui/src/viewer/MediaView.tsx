import { Match, Show, Switch, onCleanup } from 'solid-js';
import { player_markup, refresh_players_soon } from '../audio/player';
import { Icon } from '../components/Icon';
import { open_full_screen_on } from '../full_screen/open';
import type { Entry } from '../host/types';
import { use_app } from '../state/context';
import { media_address, size_text } from './media';
import './viewer.css';

function SoundBody(props: { address: string }) {
  onCleanup(refresh_players_soon());
  return (
    <div class="viewer-audio">
      <Icon name="audio" />
      <span class="viewer-audio-player" innerHTML={player_markup(props.address)} />
    </div>
  );
}

/** A picture, a video or a sound, with the file's name, path and size, or word that it has no preview. */
export function MediaView(props: { entry: Entry; version: number }) {
  const app = use_app();
  let body!: HTMLDivElement;
  const address = () => media_address(app.asset_url(props.entry.path), props.version);
  const visual = () => props.entry.media === 'image' || props.entry.media === 'video';
  const full_screen = () => {
    const media = body.querySelector('.viewer-media');
    if (media)
      open_full_screen_on(app, media);
  };
  return (
    <div class="viewer" data-testid="viewer">
      <header class="pane-head">
        <div>
          <h1 class="truncate">{props.entry.name}</h1>
          <p class="muted small"><bdi>{props.entry.path}</bdi> · {size_text(props.entry.size)}</p>
        </div>
        <div class="pane-actions">
          <Show when={visual()}>
            <button class="button" title="Full screen" data-testid="viewer-full-screen" onClick={full_screen}>
              <Icon name="expand" />
              <span class="button-label">Full screen</span>
            </button>
          </Show>
          <button class="button" title="Show in Finder" data-testid="viewer-reveal" onClick={() => void app.reveal_in_file_manager(props.entry.path)}>
            <Icon name="finder" />
            <span class="button-label">Show in Finder</span>
          </button>
        </div>
      </header>
      <div ref={body} class="viewer-body" data-full-group="">
        <Show when={address()} keyed>
          {(src) => (
            <Switch fallback={<p class="muted">No preview for this kind of file.</p>}>
              <Match when={props.entry.media === 'image'}>
                <img class="viewer-media" src={src} alt={props.entry.name} />
              </Match>
              <Match when={props.entry.media === 'video'}>
                <video class="viewer-media" src={src} controls />
              </Match>
              <Match when={props.entry.media === 'audio'}>
                <SoundBody address={src} />
              </Match>
            </Switch>
          )}
        </Show>
      </div>
    </div>
  );
}
