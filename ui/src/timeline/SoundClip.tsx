import { createEffect, createMemo, onCleanup } from 'solid-js';
import { follow_shared_volume } from '../audio/follow';
import { use_timeline } from './context';
import type { SoundClip as Clip } from './derive';
import { covers_whole, follow } from './follow';

/** One sound of the timeline: a hidden element that plays while the playhead is in its segment. */
export function SoundClip(props: { clip: Clip; active: boolean }) {
  const ctx = use_timeline();
  let audio!: HTMLAudioElement;
  const segment = () => props.clip.segment;
  const url = createMemo(() => ctx.app.asset_url(segment().path));
  // Outside its segment a clip only notices when it starts, not every frame
  // nor on an edit elsewhere.
  createEffect(() => {
    if (!props.active) {
      follow(audio, { source: undefined, time: 0, play: false, loop: false, total: 0 });
      return;
    }
    const total = ctx.layout().total;
    follow(audio, {
      source: url(),
      time: ctx.time() - segment().start + segment().trim,
      play: ctx.playing(),
      loop: ctx.repeat() && covers_whole(segment(), total),
      total,
    });
  });
  // pause() on an element that is not playing is not free: with no source it
  // starts the engine's resource selection, which WebKitGTK pays for across
  // every media element of the page, so leaving a long timeline paid it once
  // per clip.
  onCleanup(() => {
    if (!audio.paused)
      audio.pause();
  });
  return <audio preload="auto" data-clip={props.clip.key} ref={(element) => { audio = element; follow_shared_volume(element); }} />;
}
