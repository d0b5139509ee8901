// A picture, a video or a sound of the project, as the gallery and the
// upload card draw one.
import { onMount } from 'solid-js';
import { player_markup, refresh_players_soon } from '../audio/player';
import type { SharedCore } from '../lib/core';
import { last_segment } from '../lib/paths';
import { PLAY_ICON } from '../lib/play_icon';
import type { App } from '../state/app';

export function MediaView(props: { app: App; core: SharedCore; path: string }) {
  const url = () => props.app.asset_url(props.path);
  const kind = props.core.media_kind_of(props.path);
  if (kind === 'video') {
    return (
      <div class="media-frame">
        <video data-src={url()} data-name={last_segment(props.path)} preload="metadata" />
        <span class="play-badge" aria-hidden="true" innerHTML={PLAY_ICON} />
      </div>
    );
  }
  if (kind === 'audio') {
    onMount(() => void refresh_players_soon());
    return <span class="c-audio" innerHTML={player_markup(url(), true)} />;
  }
  return <img src={url()} data-name={last_segment(props.path)} loading="lazy" decoding="async" alt="" />;
}
