// The renderer's view of the page around it.
import type { SharedCore } from '../lib/core';
import type { MarkdownContext } from '../markdown/render';
import { refresh_players_soon, sound_player } from '../markdown/sound';
import type { App } from '../state/app';

export function markdown_context(app: App, core: SharedCore): MarkdownContext {
  return {
    core,
    asset_url: (path) => app.asset_url(path),
    sound_player: (url) => sound_player().markup(url),
    on_sound: refresh_players_soon,
  };
}
