import { Key } from '@solid-primitives/keyed';
import { createMemo } from 'solid-js';
import { use_timeline } from './context';
import { type SoundClip as Clip, sound_clips } from './derive';
import { SoundClip } from './SoundClip';

/** The timeline's sounds, kept by key so a clip whose segment did not change keeps its element across edits. */
export function SoundClips() {
  const ctx = use_timeline();
  const clips = createMemo<Clip[]>((before) => sound_clips(ctx.layout(), before), []);
  return (
    <Key each={clips()} by={(clip) => clip.key}>
      {(clip) => <SoundClip clip={clip()} />}
    </Key>
  );
}
