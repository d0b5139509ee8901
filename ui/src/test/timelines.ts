// Timelines for tests, built from short descriptions: each scene a
// duration and parts, each part its option paths and which is selected.
import type { MediaOption, Part, Scene, Timeline } from '../host/types';

export interface PartSketch {
  name?: string;
  options?: (string | Partial<MediaOption> & { path: string })[];
  /** 1-based number of the selected option; 0 for none; the first when left out. */
  selected?: number;
  continues?: boolean;
  trimStart?: number;
}

export interface SceneSketch {
  duration: number;
  title?: string;
  script?: string;
  notes?: string;
  parts?: PartSketch[];
}

/** A timeline whose scenes, parts and options are numbered in order: scene-1, part-1, option-1... */
export function timeline_of(scenes: SceneSketch[], id = 'tl-1'): Timeline {
  let parts = 0;
  let options = 0;
  return {
    type: 'timeline', version: 4, id,
    scenes: scenes.map((sketch, index): Scene => ({
      id: `scene-${index + 1}`, duration: sketch.duration,
      ...(sketch.title !== undefined ? { title: sketch.title } : {}),
      ...(sketch.script !== undefined ? { script: sketch.script } : {}),
      ...(sketch.notes !== undefined ? { notes: sketch.notes } : {}),
      parts: (sketch.parts ?? []).map((part): Part => {
        parts += 1;
        const made: MediaOption[] = (part.options ?? []).map((given) => {
          options += 1;
          return typeof given === 'string' ? { id: `option-${options}`, path: given } : { id: `option-${options}`, ...given };
        });
        const selected = part.selected ?? 1;
        return {
          id: `part-${parts}`, name: part.name ?? `Part ${parts}`, options: made, continues: part.continues ?? false,
          ...(selected > 0 && made[selected - 1] ? { selectedOptionId: made[selected - 1]!.id } : {}),
          ...(part.trimStart !== undefined ? { trimStart: part.trimStart } : {}),
        };
      }),
    })),
  };
}
