import { Show, createEffect, createMemo, createSignal, onCleanup, untrack } from 'solid-js';
import { follow_shared_volume } from '../audio/follow';
import { use_timeline } from './context';
import type { SoundClip as Clip } from './derive';
import { after_next_paint } from './state';
import { covers_whole, follow, pause_if_playing } from './follow';

/** One sound of the timeline: a hidden element that plays while the playhead is in its segment. */
export function SoundClip(props: { clip: Clip; active: boolean }) {
  const ctx = use_timeline();
  const segment = () => props.clip.segment;
  const url = createMemo(() => ctx.app.asset_url(segment().path));
  // Outside its segment a clip only notices when it starts, not every frame
  // nor on an edit elsewhere.
  // A clip has its element only from when the playhead reaches it until it
  // has let go of its file: WebKitGTK pays for each media element of the
  // page on every start of a sound, and it keeps a media player for every
  // element that ever loaded, so a long timeline's idle clips hold none.
  const [audio, set_audio] = createSignal<HTMLAudioElement>();
  const [held, set_held] = createSignal(false);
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
    const element = audio();
    if (!props.active) {
      set_ready(false);
      if (!element) {
        pending += 1;
        return;
      }
      pause_if_playing(element);
      if (element.getAttribute('src') === null) {
        pending += 1;
        set_held(false);
        return;
      }
      const let_go = () => {
        follow(element, { source: undefined, time: 0, play: false, loop: false, total: 0 });
        set_held(false);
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
    if (!playing && !ready() && (!element || element.getAttribute('src') === null)) {
      once_painted(() => set_ready(true));
      return;
    }
    if (!element) {
      pending += 1;
      set_held(true);
      return;
    }
    pending += 1;
    const total = ctx.layout().total;
    follow(element, {
      source: url(),
      time: ctx.time() - segment().start + segment().trim,
      play: playing,
      loop: ctx.repeat() && covers_whole(segment(), total),
      total,
    });
  });
  onCleanup(() => {
    pending += 1;
  });
  return (
    <Show when={held()}>
      <audio preload="auto" data-clip={props.clip.key} ref={(element) => {
        set_audio(element);
        follow_shared_volume(element);
        // Leaving a long timeline would otherwise pay for a pause once per clip.
        onCleanup(() => {
          pause_if_playing(element);
          set_audio(undefined);
        });
      }} />
    </Show>
  );
}
