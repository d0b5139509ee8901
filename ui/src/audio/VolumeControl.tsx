import { percent, set_volume, shared_volume, sounds_muted, toggle_mute } from './volume';
import './audio.css';

const ICON_ATTRS = {
  class: 'icon', viewBox: '0 0 24 24', fill: 'none', stroke: 'currentColor', 'stroke-width': '1.8',
  'stroke-linecap': 'round', 'stroke-linejoin': 'round', 'aria-hidden': 'true',
} as const;

/**
 * The shared volume on its own (beside the timeline player's clock and in
 * the full-screen video bar). It handles its own clicks and input; the
 * window's key listener gives it the up and down keys.
 */
export function VolumeControl() {
  const quiet = () => sounds_muted(shared_volume());
  const shown = () => (shared_volume().muted ? 0 : shared_volume().volume);
  const input = (event: InputEvent & { currentTarget: HTMLInputElement }) => {
    const value = Number(event.currentTarget.value);
    if (event.currentTarget.value.trim() !== '' && Number.isFinite(value))
      set_volume(value, false);
  };
  return (
    <span class="volume-control" data-volume-control data-testid="volume" data-muted={quiet() ? '' : undefined}>
      <button type="button" class="ap-mute" title={quiet() ? 'Unmute' : 'Mute'} aria-label={quiet() ? 'Unmute' : 'Mute'}
        onClick={() => toggle_mute()}>
        <svg {...ICON_ATTRS} class="icon ap-icon-volume">
          <path d="M4 9.5h3.5L12 5.5v13l-4.5-4H4z" /><path d="M15.5 9a4 4 0 0 1 0 6M18 6.5a7.5 7.5 0 0 1 0 11" />
        </svg>
        <svg {...ICON_ATTRS} class="icon ap-icon-muted">
          <path d="M4 9.5h3.5L12 5.5v13l-4.5-4H4z" /><path d="M16 9.5l5 5M21 9.5l-5 5" />
        </svg>
      </button>
      <input type="range" class="ap-bar ap-volume" min="0" max="1" step="0.01" aria-label="Volume"
        value={shown()} style={percent(shown())} onInput={input} />
    </span>
  );
}
