// The timeline state a block provides to the views drawn inside it, and
// its shape (made by state.ts). No default: a timeline view drawn outside a
// block fails at once.
import { type Accessor, createContext, useContext } from 'solid-js';
import type { TimelineOp } from '../host/requests';
import type { HistoryDepth, MediaKind, Scene, Timeline } from '../host/types';
import type { SceneSpan, SharedCore, TimelineLayout } from '../lib/core';
import type { App } from '../state/app';
import type { Cell } from '../state/cell';
import type { ContinuedFrom } from './derive';

export interface TimelineCtx {
  app: App;
  core: SharedCore;
  timeline_path: string;
  /** The timeline as last loaded or edited (a plain value, handed to the shared core). */
  timeline: Accessor<Timeline | undefined>;
  /** The same timeline's scenes as the views draw them: an edit notifies only what it changed. */
  scenes: Accessor<readonly Scene[]>;
  /** The scene spans, one per scene in order, kept the same way. */
  spans: Accessor<readonly SceneSpan[]>;
  load_error: Cell<string | undefined>;
  focused_part: Cell<string | undefined>;
  time: Cell<number>;
  playing: Cell<boolean>;
  repeat: Cell<boolean>;
  play_run: Cell<number>;
  /** The player's height when it was made to fill the window, or undefined. */
  expanded: Cell<number | undefined>;
  history: Cell<HistoryDepth>;
  layout: Accessor<TimelineLayout>;
  /** Index of the current scene (-1 without scenes). */
  current_index: Accessor<number>;
  current_scene: Accessor<string | undefined>;
  seen_timeline: Accessor<Timeline | undefined>;
  continued_from: Accessor<Map<string, ContinuedFrom>>;
  is_changed(id: string): boolean;
  is_focused(id: string): boolean;
  is_current(id: string): boolean;
  /** The media kind of an option's path (the shared core's answer, kept per path). */
  media_kind(path: string): MediaKind;
  /** The element that holds the scenes, for scrolling. */
  scenes_element: Cell<HTMLElement | undefined>;
  /** The page's timeline that the person last worked in, or undefined. */
  worked_in: Cell<string | undefined>;

  load(): Promise<void>;
  edit(op: TimelineOp): Promise<void>;
  undo(): Promise<void>;
  redo(): Promise<void>;
  export_timeline(): Promise<void>;
  focus_part(part_id: string): void;
  scroll_to(selector: string, at_start: boolean, smooth: boolean): void;
  /** Counts a view of this timeline on screen; the returned function takes it away. */
  attach(): () => void;
}

export const TimelineContext = createContext<TimelineCtx>();

export function use_timeline(): TimelineCtx {
  const ctx = useContext(TimelineContext);
  if (!ctx)
    throw new Error('use_timeline outside a timeline block');
  return ctx;
}
