import { createSignal, onCleanup } from 'solid-js';
import { Icon } from '../components/Icon';
import { follow_shared_volume, silence_sound_players } from '../audio/follow';
import { VolumeControl } from '../audio/VolumeControl';
import { clock_text } from '../timeline/clock';
import { toggle_playing } from '../timeline/follow';

interface VideoState {
  position: number;
  duration: number;
  playing: boolean;
}

/** A video item of the full-screen view, with its own play button, clock and seek bar. */
export function FullVideo(props: { src: string; ref?: (video: HTMLVideoElement) => void }) {
  let video!: HTMLVideoElement;
  const [state, set_state] = createSignal<VideoState>({ position: 0, duration: 0, playing: false });
  const read = () => set_state({
    position: video.currentTime,
    duration: Number.isFinite(video.duration) ? video.duration : 0,
    playing: !video.paused,
  });
  const toggle = () => toggle_playing(video);
  const percent = () => {
    const { position, duration } = state();
    return duration > 0 ? Math.min(100, Math.max(0, (position / duration) * 100)) : 0;
  };
  onCleanup(() => video.pause());
  return (
    <>
      <video class="full-media" data-testid="full-screen-video" preload="auto" src={props.src}
        ref={(element) => {
          video = element;
          follow_shared_volume(element);
          props.ref?.(element);
        }}
        onClick={toggle}
        on:play={() => { silence_sound_players(); read(); }}
        on:pause={read} on:ended={read} on:timeupdate={read} on:loadedmetadata={read} on:durationchange={read} />
      <div class="full-bar">
        <button class="tool" data-testid="full-screen-play" title="Play or pause (Space)" onClick={toggle}>
          <Icon name={state().playing ? 'pause' : 'play'} />
        </button>
        <span class="clock">{`${clock_text(state().position)} / ${clock_text(state().duration)}`}</span>
        <input type="range" class="ap-bar full-seek" min="0" max={state().duration} step="0.01" aria-label="Seek"
          value={state().position} style={{ '--p': `${percent()}%` }}
          onInput={(event) => {
            const position = Number(event.currentTarget.value);
            if (Number.isFinite(position))
              video.currentTime = position;
          }} />
        <VolumeControl />
      </div>
    </>
  );
}
