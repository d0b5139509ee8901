import { Key } from '@solid-primitives/keyed';
import { type Accessor, type Setter, createComputed, createMemo, createSignal, untrack } from 'solid-js';
import { covers } from './clock';
import { use_timeline } from './context';
import { type SoundClip as Clip, sound_clips } from './derive';
import { SoundClip } from './SoundClip';

/**
 * Whether each clip holds the playhead, worked out in one pass over the
 * clips as the playhead moves; a clip is told only when its own answer
 * changes, so a long timeline's clips cost nothing on the frames between.
 */
export function clips_at_playhead(clips: Accessor<readonly Clip[]>, time: Accessor<number>): (key: string) => boolean {
  const flags = new Map<string, [Accessor<boolean>, Setter<boolean>]>();
  createComputed(() => {
    const now = time();
    const listed = new Set<string>();
    for (const clip of clips()) {
      listed.add(clip.key);
      const flag = flags.get(clip.key);
      if (flag)
        flag[1](covers(clip.segment, now));
    }
    for (const key of flags.keys()) {
      if (!listed.has(key))
        flags.delete(key);
    }
  });
  return (key) => {
    let flag = flags.get(key);
    if (!flag) {
      const clip = untrack(clips).find((candidate) => candidate.key === key);
      flag = createSignal(clip !== undefined && covers(clip.segment, untrack(time)));
      flags.set(key, flag);
    }
    return flag[0]();
  };
}

/** The timeline's sounds, kept by key so a clip whose segment did not change keeps its element across edits. */
export function SoundClips() {
  const ctx = use_timeline();
  const clips = createMemo<Clip[]>((before) => sound_clips(ctx.layout(), before), []);
  const active = clips_at_playhead(clips, ctx.time);
  return (
    <Key each={clips()} by={(clip) => clip.key}>
      {(clip) => <SoundClip clip={clip()} active={active(clip().key)} />}
    </Key>
  );
}
