import { createEffect, onCleanup } from 'solid-js';
import type { MediaSegment } from '../lib/core';
import { follow_shared_volume } from '../audio/follow';
import { use_timeline } from './context';
import { covers_whole, follow, pause_if_playing } from './follow';

/** The stage's video: built once per file, following the playhead through every segment that shows it. */
export function StageVideo(props: { url: string; name: string; segment: MediaSegment | undefined }) {
  const ctx = use_timeline();
  let video!: HTMLVideoElement;
  createEffect(() => {
    const segment = props.segment;
    const total = ctx.layout().total;
    follow(video, {
      source: segment ? props.url : undefined,
      time: segment ? ctx.time() - segment.start + segment.trim : 0,
      play: ctx.playing(),
      loop: ctx.repeat() && segment !== undefined && covers_whole(segment, total),
      total,
    });
  });
  onCleanup(() => pause_if_playing(video));
  return (
    <video class="stage-media" preload="auto" data-name={props.name}
      ref={(element) => { video = element; follow_shared_volume(element); }} />
  );
}
