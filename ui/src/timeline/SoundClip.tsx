import { createEffect, createMemo, createSignal, onCleanup, untrack } from 'solid-js';
import { follow_shared_volume } from '../audio/follow';
import { use_timeline } from './context';
import type { SoundClip as Clip } from './derive';
import { after_next_paint } from './state';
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
  // Paused, what nobody hears waits for the next paint, so a move of the
  // playhead shows at once: the file of a clip it reaches, and the letting
  // go of a clip it has left.
  const [ready, set_ready] = createSignal(false);
  let pending = 0;
  const once_painted = (work: () => void) => {
    const mine = ++pending;
    void after_next_paint().then(() => {
      if (mine === pending)
        work();
    });
  };
  createEffect(() => {
    if (!props.active) {
      set_ready(false);
      pause_if_playing(audio);
      if (audio.getAttribute('src') === null) {
        pending += 1;
        return;
      }
      const let_go = () => {
        follow(audio, { source: undefined, time: 0, play: false, loop: false, total: 0 });
        next_generation((count) => count + 1);
      };
      // While playing the clips' starts and ends keep their frames.
      if (untrack(ctx.playing)) {
        pending += 1;
        let_go();
      } else {
        once_painted(let_go);
      }
      return;
    }
    const playing = ctx.playing();
    if (!playing && !ready() && audio.getAttribute('src') === null) {
      once_painted(() => set_ready(true));
      return;
    }
    pending += 1;
    const total = ctx.layout().total;
    follow(audio, {
      source: url(),
      time: ctx.time() - segment().start + segment().trim,
      play: playing,
      loop: ctx.repeat() && covers_whole(segment(), total),
      total,
    });
  });
  // Leaving a long timeline would otherwise pay for a pause once per clip.
  onCleanup(() => {
    pending += 1;
    pause_if_playing(audio);
  });
  return (
    <>
      {(() => {
        generation();
        return <audio preload="auto" data-clip={props.clip.key} ref={(element) => { audio = element; follow_shared_volume(element); }} />;
      })()}
    </>
  );
}
