import { createEffect, createMemo, createSignal, onCleanup } from 'solid-js';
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
  // A clip that has played gets a fresh element once it is emptied:
  // WebKitGTK keeps a media player for every element that ever loaded, and
  // each new one costs it across all it keeps, so a long timeline played
  // through would make every later clip's start dearer.
  const [generation, next_generation] = createSignal(0);
  createEffect(() => {
    if (!props.active) {
      const loaded = audio.getAttribute('src') !== null;
      follow(audio, { source: undefined, time: 0, play: false, loop: false, total: 0 });
      if (loaded)
        next_generation((count) => count + 1);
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
  return (
    <>
      {(() => {
        generation();
        return <audio preload="auto" data-clip={props.clip.key} ref={(element) => { audio = element; follow_shared_volume(element); }} />;
      })()}
    </>
  );
}
