// The shared state of one timeline path inside a page, `timeline::Ctx`:
// every view of that timeline (its video blocks, its scenes blocks) works
// on one of these, so they share the playhead, the focus and the history.
// It talks to the shell about the timeline: loading it, sending edits
// (applied locally first with the shell's own rules), undo and redo, the
// history counts and export.

import { type Accessor, batch, createEffect, createMemo, createSelector, on, onCleanup, runWithOwner, untrack } from 'solid-js';
import { type Answer, commands, project_call } from '../host/mod';
import type { TimelineOp } from '../host/requests';
import type { HistoryDepth, MediaKind, Scene, Timeline } from '../host/types';
import { type SceneSpan, type SharedCore, type TimelineLayout, core } from '../lib/core';
import { after_paint } from '../lib/paint';
import { is_at_or_under } from '../lib/paths';
import { attribute_selector } from '../lib/selector';
import { same } from '../lib/same';
import { pause_sound_players } from '../audio/follow';
import { AUDIO_STARTED } from '../audio/player';
import type { PageContextValue } from '../page/context';
import type { App } from '../state/app';
import { type Cell, cell, keep_unchanged, keyed_list } from '../state/cell';
import { advance, current_scene_index, start_time } from './clock';
import {
  changed_ids_tracker, continued_from, first_part_with_options, same_ids, span_of_part,
} from './derive';
import { type TimelineCtx } from './context';
import { handle_timeline_key } from './keys';
import { layout_input, relayout } from './relayout';

export { layout_input };
export type { TimelineCtx };

const NO_LAYOUT: TimelineLayout = { spans: [], segments: [], total: 0 };

/** The page's state for `path`, made by the first view that asks for it. */
export function timeline_state(page: PageContextValue, path: string): TimelineCtx {
  const stored = page.timeline_states.get(path);
  if (stored)
    return stored;
  const shared = core();
  if (!shared)
    throw new Error('the timeline views are drawn only once the shared core has loaded');
  const made = runWithOwner(page.owner, () =>
    create_timeline_state(page.app, shared, path, () => page.seen()?.timelines?.[path], page.worked_in))!;
  page.timeline_states.set(path, made);
  return made;
}

/**
 * An edit through the shared core. Choosing or stepping a part's option
 * changes nothing but that part, which the rules find as the first part
 * with its id in scene order: the core is handed only the scene that holds
 * it, so a long timeline does not cross into the core whole on every
 * choice. The refusals are the same; a part that is nowhere goes whole.
 * The other scenes need nothing of the core: a timeline the shell answers
 * already has every selection naming an option.
 */
export function apply_locally(shared: SharedCore, timeline: Timeline, op: TimelineOp): Answer<Timeline> {
  if (op.op === 'selectOption' || op.op === 'stepOption') {
    const index = timeline.scenes.findIndex((scene) => scene.parts.some((part) => part.id === op.partId));
    if (index >= 0) {
      const edited = shared.apply_timeline_op({ ...timeline, scenes: [timeline.scenes[index]!] }, op);
      if (!edited.ok)
        return edited;
      const scenes = [...timeline.scenes];
      scenes[index] = edited.value.timeline.scenes[0]!;
      return { ok: true, value: { ...timeline, scenes } };
    }
  }
  const edited = shared.apply_timeline_op(timeline, op);
  return edited.ok ? { ok: true, value: edited.value.timeline } : edited;
}

/** Longest an edit's answer waits for the local result's paint: a hidden window paints no frames. */
const ANSWER_PAINT_WAIT_MS = 250;

/** Resolves once the next frame has been painted, or after `ANSWER_PAINT_WAIT_MS`. */
export function after_next_paint(): Promise<void> {
  if (typeof requestAnimationFrame !== 'function')
    return Promise.resolve();
  return new Promise((resolve) => after_paint(resolve, ANSWER_PAINT_WAIT_MS));
}

function now_ms(): number {
  return typeof performance === 'object' ? performance.now() : Date.now();
}

/**
 * `worked_in` is shared by the timelines of one page: the path of the one
 * the person last pressed or focused something in, which alone answers the
 * undo keys.
 */
export function create_timeline_state(app: App, shared: SharedCore, path: string, seen_timeline: Accessor<Timeline | undefined>,
  worked_in: Cell<string | undefined> = cell(undefined)): TimelineCtx {
  const timeline = cell<Timeline | undefined>(undefined);
  const layout = cell<TimelineLayout>(NO_LAYOUT);
  const scenes = keyed_list<Scene>('id');
  const spans = keyed_list<SceneSpan>('id');
  const load_error = cell<string | undefined>(undefined);
  const focused_part = cell<string | undefined>(undefined);
  const time = cell(0);
  const playing = cell(false);
  const repeat = cell(false);
  const play_run = cell(0);
  const expanded = cell<number | undefined>(undefined);
  const history = cell<HistoryDepth>({ undo: 0, redo: 0 });
  const scenes_element = cell<HTMLElement | undefined>(undefined);
  // Answers that arrive after the page has gone are dropped.
  let alive = true;
  // The number of the latest edit sent: an earlier edit's answer holds the
  // stored timeline without the later ones, so only the latest is shown.
  let edits_sent = 0;
  onCleanup(() => { alive = false; });

  const current_index = createMemo(() => current_scene_index(layout().spans, time()));
  const current_scene = createMemo(() => layout().spans[current_index()]?.id);
  // Compared with the seen timeline scene by scene, each scene once per
  // object; a view is told only when its own mark flips.
  const changed_ids = changed_ids_tracker();
  const changed = createMemo(() => changed_ids(timeline(), seen_timeline()), new Set<string>(), { equals: same_ids });
  const is_changed = createSelector<ReadonlySet<string>, string>(changed, (id, ids) => ids.has(id));
  const carried = createMemo(() => continued_from(timeline(), layout()));
  const is_focused = createSelector<string | undefined, string>(focused_part);
  const is_current = createSelector<string | undefined, string>(current_scene);

  // The layout reads only the scenes' ids and lengths and each part's
  // name, flags, trim and selected option; the core is handed just that,
  // and not again when it is what the last layout was made from (an
  // edit's answer is mostly the local result once more).
  let laid_from: string | undefined;
  let last_layout = NO_LAYOUT;
  function layout_of(next: Timeline): TimelineLayout {
    const input = layout_input(next);
    const text = JSON.stringify(input);
    if (text !== laid_from) {
      last_layout = shared.timeline_layout(input);
      laid_from = text;
    }
    return last_layout;
  }

  /**
   * Shows a timeline: the value, its layout and the views' lists in one
   * step. Scenes equal to the ones shown are kept as they are, so only the
   * scenes that changed go through the lists (an edit's answer is mostly
   * what the local edit already showed).
   */
  function show(incoming: Timeline): void {
    const current = untrack(timeline);
    const kept = keep_unchanged(current?.scenes, incoming.scenes, 'id');
    const next = kept === incoming.scenes ? incoming : { ...incoming, scenes: kept };
    // A choice lays out again only the scenes it can move.
    const shown_layout = untrack(layout);
    let laid = current ? relayout(shared, current, shown_layout, next) : undefined;
    if (laid === undefined)
      laid = layout_of(next);
    else if (laid !== shown_layout)
      laid_from = undefined;
    batch(() => {
      timeline.set(next);
      layout.set(laid);
      scenes.set(next.scenes);
      spans.set(laid.spans);
    });
  }

  async function fetch_history(): Promise<void> {
    const answer = await project_call({ request: 'timelineHistory', path });
    if (alive && answer.ok && !same(untrack(history), answer.value))
      history.set(answer.value);
  }

  async function load(): Promise<void> {
    const answer = await project_call({ request: 'loadTimeline', path });
    if (!alive)
      return;
    if (!answer.ok) {
      load_error.set(answer.error);
      return;
    }
    batch(() => {
      if (!untrack(timeline))
        focused_part.set(first_part_with_options(answer.value));
      show(answer.value);
      if (untrack(load_error) !== undefined)
        load_error.set(undefined);
    });
    await fetch_history();
  }

  async function edit(op: TimelineOp): Promise<void> {
    const current = untrack(timeline);
    if (!current)
      return;
    const local = apply_locally(shared, current, op);
    if (!local.ok) {
      app.show_toast(local.error);
      return;
    }
    show(local.value);
    const mine = ++edits_sent;
    // The answer is mostly what the local edit shows already; on a long
    // timeline handling it before that is painted only delays the paint.
    const painted = after_next_paint();
    const answer = await project_call({ request: 'editTimeline', path, op });
    if (!alive)
      return;
    if (!answer.ok) {
      app.show_toast(answer.error);
      await load();
      return;
    }
    await painted;
    if (!alive || mine !== edits_sent)
      return;
    show(answer.value.timeline);
    await fetch_history();
  }

  async function step_history(request: 'undoTimeline' | 'redoTimeline'): Promise<void> {
    const answer = await project_call({ request, path });
    if (!alive)
      return;
    if (!answer.ok) {
      app.show_toast(answer.error);
      return;
    }
    show(answer.value);
    await fetch_history();
  }

  async function export_timeline(): Promise<void> {
    app.exports.set(new Map(untrack(app.exports)).set(path, 0));
    const answer = await commands.export_timeline(path);
    const running = new Map(untrack(app.exports));
    running.delete(path);
    app.exports.set(running);
    if (!answer.ok) {
      app.show_toast(answer.error);
      return;
    }
    await app.refresh_project();
    await app.expand_to_path(answer.value);
    app.show_toast(`Exported "${answer.value}".`);
  }

  function focus_part(part_id: string): void {
    focused_part.set(part_id);
    const span = span_of_part(untrack(timeline), untrack(layout).spans, part_id);
    const now = untrack(time);
    if (span && (now < span.start || now >= span.start + span.duration))
      time.set(span.start);
  }

  function scroll_to(selector: string, at_start: boolean, smooth: boolean): void {
    const holder = untrack(scenes_element);
    const target = holder?.querySelector(selector);
    if (!holder || !target)
      return;
    const scroller = holder.closest('.page-scroll');
    let gentle = false;
    if (smooth && scroller) {
      const view = scroller.getBoundingClientRect();
      const distance = target.getBoundingClientRect().top - view.top;
      const above = target.previousElementSibling?.getBoundingClientRect();
      gentle = Math.abs(distance) <= scroller.clientHeight
        || (above !== undefined && above.bottom > view.top && above.top < view.bottom);
    }
    target.scrollIntoView({ block: at_start ? 'start' : 'nearest', behavior: gentle ? 'smooth' : 'auto' });
  }

  // The clock: a wall clock moves the playhead while playing; each frame of
  // a run that has been superseded or paused ends the loop.
  function run_clock(): void {
    const total = untrack(layout).total;
    time.set(start_time(untrack(time), total));
    const run = untrack(play_run) + 1;
    play_run.set(run);
    let last = now_ms();
    const frame = () => {
      if (!alive || untrack(play_run) !== run || !untrack(playing))
        return;
      const now = now_ms();
      const step = advance(untrack(time), (now - last) / 1000, untrack(layout).total, untrack(repeat));
      last = now;
      batch(() => {
        time.set(step.time);
        if (!step.playing)
          playing.set(false);
      });
      if (step.playing)
        requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  }

  createEffect(on(playing, (now, before) => {
    if (!now || before)
      return;
    // The timeline plays alone: the page's sound players stop (without the
    // started event, which would stop the timeline itself).
    pause_sound_players();
    run_clock();
  }, { defer: true }));

  // The shell reports changes in the timeline's folder: load again.
  createEffect(on(app.file_changes, (changes) => {
    if (changes.paths.length === 0 || changes.paths.some((changed_path) => is_at_or_under(changed_path, path)))
      void load();
  }, { defer: true }));

  // "show-path" with a scene of this timeline: once the timeline is here,
  // the playhead moves to the scene and the scene comes to the top.
  createEffect(() => {
    const target = app.reveal_scene();
    if (!target || target.path !== path || !timeline())
      return;
    untrack(() => {
      app.reveal_scene.set(undefined);
      const span = layout().spans.find((candidate) => candidate.id === target.scene);
      if (!span)
        return;
      time.set(span.start);
      requestAnimationFrame(() => scroll_to(attribute_selector('data-scene', target.scene), true, true));
    });
  });

  // A long timeline asks for the same kinds on every draw; each path is
  // asked of the core once.
  const kinds = new Map<string, MediaKind>();
  function media_kind(kind_path: string): MediaKind {
    let kind = kinds.get(kind_path);
    if (kind === undefined) {
      kind = shared.media_kind_of(kind_path);
      kinds.set(kind_path, kind);
    }
    return kind;
  }

  let views = 0;
  let release_window: (() => void) | undefined;

  const ctx: TimelineCtx = {
    app, core: shared, timeline_path: path, timeline, scenes, spans, load_error, focused_part, time, playing, repeat,
    play_run, expanded, history, layout, current_index, current_scene, seen_timeline, continued_from: carried,
    is_changed,
    is_focused, is_current, media_kind, scenes_element, worked_in,
    load, edit,
    undo: () => step_history('undoTimeline'),
    redo: () => step_history('redoTimeline'),
    export_timeline, focus_part, scroll_to,
    attach() {
      views += 1;
      if (views === 1) {
        app.timeline_views.set(untrack(app.timeline_views) + 1);
        const on_key = (event: KeyboardEvent) => handle_timeline_key(ctx, event);
        const on_audio = () => {
          if (untrack(playing))
            playing.set(false);
        };
        // Each block of a timeline carries its path; a press or focus in one
        // makes that timeline the one the undo keys act on.
        const on_work = (event: Event) => {
          const block = event.target instanceof Element ? event.target.closest('[data-timeline-path]') : null;
          if (block?.getAttribute('data-timeline-path') === path && untrack(worked_in) !== path)
            worked_in.set(path);
        };
        window.addEventListener('keydown', on_key);
        window.addEventListener(AUDIO_STARTED, on_audio);
        window.addEventListener('pointerdown', on_work, true);
        window.addEventListener('focusin', on_work, true);
        release_window = () => {
          window.removeEventListener('keydown', on_key);
          window.removeEventListener(AUDIO_STARTED, on_audio);
          window.removeEventListener('pointerdown', on_work, true);
          window.removeEventListener('focusin', on_work, true);
          if (untrack(worked_in) === path)
            worked_in.set(undefined);
        };
      }
      let released = false;
      return () => {
        if (released)
          return;
        released = true;
        views -= 1;
        if (views > 0)
          return;
        release_window?.();
        release_window = undefined;
        app.timeline_views.set(Math.max(0, untrack(app.timeline_views) - 1));
      };
    },
  };
  void load();
  return ctx;
}
