// The renderer's view of the page around it.
import { player_markup, refresh_players_soon } from '../audio/player';
import type { SharedCore } from '../lib/core';
import type { MarkdownContext } from '../markdown/render';
import type { App } from '../state/app';

export function markdown_context(app: App, core: SharedCore): MarkdownContext {
  return {
    core,
    asset_url: (path) => app.asset_url(path),
    sound_player: (url) => player_markup(url, true),
    on_sound: () => void refresh_players_soon(),
  };
}
