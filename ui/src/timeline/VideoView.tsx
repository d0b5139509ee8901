import { Show, onCleanup, onMount, untrack } from 'solid-js';
import { Icon } from '../components/Icon';
import { VolumeControl } from '../audio/VolumeControl';
import { Chapters } from './Chapters';
import { clock_text } from './clock';
import { use_timeline } from './context';
import { SoundClips } from './SoundClips';
import { Stage } from './Stage';
import { TimelineStatus } from './TimelineStatus';
import { Toolbar } from './Toolbar';

/**
 * The timeline player: the stage, the chapters, the play bar with the
 * clock, the volume and the timeline's tools, and the hidden sound clips.
 * A place holder keeps the page's room while the player fills the window.
 */
export function VideoView() {
  const ctx = use_timeline();
  let player: HTMLDivElement | undefined;
  const is_expanded = () => ctx.expanded() !== undefined;
  const toggle_expanded = () => {
    if (untrack(ctx.expanded) !== undefined)
      ctx.expanded.set(undefined);
    else if (player)
      ctx.expanded.set(player.getBoundingClientRect().height);
  };
  onMount(() => {
    // Before the page-wide Escape, which would close the files panel.
    const on_key = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || untrack(ctx.expanded) === undefined || untrack(ctx.app.dialog))
        return;
      event.stopImmediatePropagation();
      event.preventDefault();
      ctx.expanded.set(undefined);
    };
    window.addEventListener('keydown', on_key, { capture: true });
    onCleanup(() => window.removeEventListener('keydown', on_key, { capture: true }));
  });
  return (
    <Show when={ctx.timeline()} fallback={<TimelineStatus />}>
      <div class="player" classList={{ expanded: is_expanded() }} data-testid="player" data-full-skip="" ref={player}>
        <Stage toggle_expanded={toggle_expanded} />
        <Chapters />
        <div class="playbar">
          <button class="tool" data-testid="play" title="Play or pause (Space)" onClick={() => ctx.playing.set(!ctx.playing())}>
            <Icon name={ctx.playing() ? 'pause' : 'play'} />
          </button>
          <span class="clock" data-testid="clock">{`${clock_text(ctx.time())} / ${clock_text(ctx.layout().total)}`}</span>
          <VolumeControl />
          <span class="spacer" />
          <Toolbar />
          <button class="tool" data-testid="player-full-screen" onClick={toggle_expanded}
            title={is_expanded() ? 'Leave full screen (Esc)' : 'Full screen (double-click the video)'}>
            <Icon name={is_expanded() ? 'shrink' : 'expand'} />
          </button>
        </div>
        <SoundClips />
      </div>
      <div class="player-place" style={is_expanded() ? { height: `${ctx.expanded()}px` } : {}} />
    </Show>
  );
}
