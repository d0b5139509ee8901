import { createEffect, createMemo, onCleanup } from 'solid-js';
import { follow_shared_volume } from '../audio/follow';
import { use_timeline } from './context';
import type { SoundClip as Clip } from './derive';
import { covers_whole, follow, pause_if_playing } from './follow';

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
  // Leaving a long timeline would otherwise pay for a pause once per clip.
  onCleanup(() => pause_if_playing(audio));
  return <audio preload="auto" data-clip={props.clip.key} ref={(element) => { audio = element; follow_shared_volume(element); }} />;
}
