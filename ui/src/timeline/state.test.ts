import { createRoot, createSignal } from 'solid-js';
import { afterEach, describe, expect, test, vi } from 'vitest';
import type { Timeline } from '../host/types';
import { core } from '../lib/core';
import { type App, create_app } from '../state/app';
import { cell } from '../state/cell';
import { type MockHost, Rejection, project, settle, use_mock_host } from '../test/mock_host';
import { timeline_of } from '../test/timelines';
import { type TimelineCtx, apply_locally, create_timeline_state, layout_input } from './state';

const loaded = core();
const missing = !loaded && !process.env['CI'];
const PATH = 'Trip/Edit';

let dispose: () => void = () => undefined;
afterEach(() => {
  dispose();
  vi.useRealTimers();
});

interface Drawn {
  app: App;
  host: MockHost;
  ctx: TimelineCtx;
  set_seen(timeline: Timeline | undefined): void;
  requests(kind?: string): Record<string, unknown>[];
}

/** A state over a stand-in shell that answers edits with the core's own result. */
async function state_of(timeline: Timeline, setup?: (host: MockHost) => void): Promise<Drawn> {
  const host = use_mock_host();
  let stored = structuredClone(timeline);
  host.request('loadTimeline', () => stored)
    .request('timelineHistory', { undo: 0, redo: 0 })
    .request('editTimeline', (request: Record<string, unknown>) => {
      const edited = loaded!.apply_timeline_op(stored, request['op'] as never);
      if (!edited.ok)
        return new Rejection(edited.error);
      stored = edited.value.timeline;
      return edited.value;
    });
  setup?.(host);
  const made = createRoot((d) => {
    dispose = d;
    const app = create_app();
    app.project.set(project('/p') as never);
    const [seen, set_seen] = createSignal<Timeline>();
    const ctx = create_timeline_state(app, loaded!, PATH, seen);
    return { app, ctx, set_seen };
  });
  await settle();
  const requests = (kind?: string) => host.calls.filter((call) => call.command === 'project_request')
    .map((call) => call.args['request'] as Record<string, unknown>).filter((request) => !kind || request['request'] === kind);
  return { ...made, host, requests };
}

const three = timeline_of([
  { duration: 4, parts: [{ name: 'Empty' }, { options: ['a.png', 'b.png', 'c.mp4'] }] },
  { duration: 3, parts: [{ options: ['d.png', 'e.png'] }] },
  { duration: 2, parts: [{ options: ['f.wav'] }] },
]);

function key(ctx: TimelineCtx, key: string, init: KeyboardEventInit = {}): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
  window.dispatchEvent(event);
  return event;
}

describe.skipIf(missing)('the timeline state', () => {
  test('the first load focuses the first part with options and fetches the history; a reload keeps the focus', async () => {
    const { ctx, app, requests } = await state_of(three);
    expect(ctx.focused_part()).toBe('part-2');
    expect(ctx.layout().total).toBe(9);
    expect(requests().map((request) => request['request'])).toEqual(['loadTimeline', 'timelineHistory']);
    ctx.focus_part('part-3');
    app.file_changes.set({ count: 1, paths: ['Trip/Edit/metadata.json'] });
    await settle();
    expect(requests('loadTimeline')).toHaveLength(2);
    expect(ctx.focused_part()).toBe('part-3');
  });

  test.each([
    ['the timeline folder', ['Trip/Edit'], 2],
    ['a file inside it', ['Trip/Edit/media/x.png'], 2],
    ['everything (an empty list)', [], 2],
    ['a sibling whose name starts the same', ['Trip/Edit 2/metadata.json'], 1],
  ])('a file change naming %s loads again: %s loads', async (_name, paths, loads) => {
    const { app, requests } = await state_of(three);
    app.file_changes.set({ count: 1, paths });
    await settle();
    expect(requests('loadTimeline')).toHaveLength(loads);
  });

  test('a failed load shows its message and keeps the timeline; the next good load clears it', async () => {
    const { ctx, app, host } = await state_of(three);
    host.request('loadTimeline', new Rejection('the timeline folder "Trip/Edit" is gone'));
    app.file_changes.set({ count: 1, paths: [] });
    await settle();
    expect([ctx.load_error(), ctx.timeline()?.scenes.length]).toEqual(['the timeline folder "Trip/Edit" is gone', 3]);
    host.request('loadTimeline', three);
    app.file_changes.set({ count: 2, paths: [] });
    await settle();
    expect(ctx.load_error()).toBeUndefined();
  });

  test('an edit shows at once, before the shell answers, and the answer replaces it', async () => {
    let answer: (value: unknown) => void = () => undefined;
    const { ctx, host, requests } = await state_of(three);
    host.request('editTimeline', () => new Promise((resolve) => { answer = resolve; }));
    const done = ctx.edit({ op: 'selectOption', partId: 'part-2', optionId: 'option-2' });
    expect(ctx.scenes()[0]!.parts[1]!.selectedOptionId).toBe('option-2');
    expect(requests('editTimeline')[0]).toEqual({ request: 'editTimeline', path: PATH,
      op: { op: 'selectOption', partId: 'part-2', optionId: 'option-2' } });
    const stored = structuredClone(three);
    stored.scenes[0]!.parts[1]!.selectedOptionId = 'option-3';
    answer({ timeline: stored, applied: { kind: 'option', id: 'option-3' } });
    await done;
    expect(ctx.scenes()[0]!.parts[1]!.selectedOptionId).toBe('option-3');
    expect(requests('timelineHistory')).toHaveLength(2);
  });

  test('an answer that comes before the local edit is painted is shown after that paint', async () => {
    const { ctx, host } = await state_of(three);
    const stored = structuredClone(three);
    stored.scenes[0]!.parts[1]!.selectedOptionId = 'option-3';
    host.request('editTimeline', { timeline: stored, applied: { kind: 'option', id: 'option-3' } });
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame'] });
    const done = ctx.edit({ op: 'selectOption', partId: 'part-2', optionId: 'option-2' });
    await settle();
    expect(ctx.scenes()[0]!.parts[1]!.selectedOptionId).toBe('option-2');
    vi.advanceTimersToNextFrame();
    await done;
    expect(ctx.scenes()[0]!.parts[1]!.selectedOptionId).toBe('option-3');
  });

  test('two steps in a row: the first step\'s answer does not take the second back', async () => {
    const { ctx, host, requests } = await state_of(three);
    const answers: ((value: unknown) => void)[] = [];
    host.request('editTimeline', () => new Promise((resolve) => { answers.push(resolve); }));
    const first = ctx.edit({ op: 'stepOption', partId: 'part-2', delta: 1 });
    const second = ctx.edit({ op: 'stepOption', partId: 'part-2', delta: 1 });
    expect(ctx.scenes()[0]!.parts[1]!.selectedOptionId).toBe('option-3');
    const once = structuredClone(three);
    once.scenes[0]!.parts[1]!.selectedOptionId = 'option-2';
    answers[0]!({ timeline: once, applied: { kind: 'option', id: 'option-2' } });
    await first;
    expect(ctx.scenes()[0]!.parts[1]!.selectedOptionId).toBe('option-3');
    const twice = structuredClone(three);
    twice.scenes[0]!.parts[1]!.selectedOptionId = 'option-3';
    answers[1]!({ timeline: twice, applied: { kind: 'option', id: 'option-3' } });
    await second;
    expect(ctx.scenes()[0]!.parts[1]!.selectedOptionId).toBe('option-3');
    expect(requests('editTimeline')).toHaveLength(2);
  });

  test('an edit the rules refuse shows the shell\'s message as the toast and sends nothing', async () => {
    const { ctx, app, requests } = await state_of(three);
    await ctx.edit({ op: 'selectOption', partId: 'part-2', optionId: 'option-9' });
    expect(app.toast()?.text).toBe('part "part-2" has no option "option-9"');
    expect(requests('editTimeline')).toEqual([]);
  });

  test('an edit the shell refuses shows its text and loads what is stored', async () => {
    const { ctx, app, host, requests } = await state_of(three);
    host.request('editTimeline', new Rejection('the timeline could not be written'));
    await ctx.edit({ op: 'stepOption', partId: 'part-2', delta: 1 });
    await settle();
    expect(app.toast()?.text).toBe('the timeline could not be written');
    expect(requests('loadTimeline')).toHaveLength(2);
    expect(ctx.scenes()[0]!.parts[1]!.selectedOptionId).toBe('option-1');
  });

  test('undo and redo show the timeline the shell restores; a refusal is the toast', async () => {
    const { ctx, app, host } = await state_of(three);
    const restored = timeline_of([{ duration: 1 }]);
    host.request('undoTimeline', restored).request('timelineHistory', { undo: 0, redo: 1 })
      .request('redoTimeline', new Rejection('there is nothing to redo on this timeline'));
    await ctx.undo();
    expect([ctx.scenes().length, ctx.history()]).toEqual([1, { undo: 0, redo: 1 }]);
    await ctx.redo();
    expect(app.toast()?.text).toBe('there is nothing to redo on this timeline');
  });

  test('export: the entry in exports while it runs, then the refresh, the folders and the toast', async () => {
    let finish: (value: unknown) => void = () => undefined;
    const { ctx, app, host } = await state_of(three, (h) => h.request('pages', { setUp: true, pages: [] }).request('list', []));
    host.reply('export_timeline', () => new Promise((resolve) => { finish = resolve; }));
    const done = ctx.export_timeline();
    expect(app.exports().get(PATH)).toBe(0);
    finish('Trip/Exports/Edit.mp4');
    await done;
    expect([app.exports().has(PATH), app.toast()?.text]).toEqual([false, 'Exported "Trip/Exports/Edit.mp4".']);
    expect([...app.expanded()]).toEqual(['Trip', 'Trip/Exports']);
  });

  test('the changed set follows the seen timeline', async () => {
    const { ctx, set_seen } = await state_of(three);
    expect(ctx.is_changed('scene-1')).toBe(false);
    const before = structuredClone(three);
    before.scenes[1]!.parts[0]!.options.pop();
    set_seen(before);
    expect(['scene-1', 'scene-2', 'part-3', 'option-5'].map((id) => ctx.is_changed(id))).toEqual([false, true, true, true]);
  });

  test('focusing a part keeps the playhead in its scene', async () => {
    const { ctx } = await state_of(three);
    ctx.time.set(5);
    ctx.focus_part('part-3');
    expect(ctx.time()).toBe(5);
    ctx.focus_part('part-2');
    expect(ctx.time()).toBe(0);
    ctx.time.set(8.5);
    ctx.focus_part('part-3');
    expect(ctx.time()).toBe(4);
  });

  test('a scene that show-path asks for, once the timeline is here: the playhead moves to its start', async () => {
    const host = use_mock_host();
    let release: (value: unknown) => void = () => undefined;
    host.request('loadTimeline', () => new Promise((resolve) => { release = resolve; })).request('timelineHistory', { undo: 0, redo: 0 });
    const { app, ctx } = createRoot((d) => {
      dispose = d;
      const made = create_app();
      made.reveal_scene.set({ path: PATH, scene: 'scene-3' });
      return { app: made, ctx: create_timeline_state(made, loaded!, PATH, () => undefined) };
    });
    await settle();
    expect(app.reveal_scene()).toEqual({ path: PATH, scene: 'scene-3' });
    release(three);
    await settle();
    expect([ctx.time(), app.reveal_scene()]).toEqual([7, undefined]);
  });
});

describe.skipIf(missing)('the shared core on less of the timeline', () => {
  // As the shell answers a timeline: every selection names an option.
  const as_answered = (timeline: Timeline): Timeline => {
    const passed = loaded!.apply_timeline_op(timeline, { op: 'stepOption', partId: 'part-1', delta: 0 });
    return passed.ok ? passed.value.timeline : timeline;
  };
  const long = as_answered(timeline_of([
    { duration: 2, parts: [{ options: ['a.png', 'b.mp4'] }, { name: 'Music', options: ['m.wav', 'n.wav'], trimStart: 1.5 }] },
    { duration: 3, parts: [{ name: 'music', continues: true }, { options: ['c.png', 'd.png', 'e.png'], selected: 0 }] },
    { duration: 1, parts: [{ name: 'Empty' }, { options: ['f.wav'] }] },
  ]));
  // A part id written twice by hand: the rules take the first.
  const twice = structuredClone(long);
  twice.scenes[2]!.parts[1]!.id = 'part-4';

  test.each([
    ['a choice', long, { op: 'selectOption', partId: 'part-4', optionId: 'option-7' }],
    ['a step back past the first', long, { op: 'stepOption', partId: 'part-4', delta: -1 }],
    ['a step of many', long, { op: 'stepOption', partId: 'part-2', delta: 7 }],
    ['an option of another part', long, { op: 'selectOption', partId: 'part-1', optionId: 'option-3' }],
    ['a part without options', long, { op: 'stepOption', partId: 'part-5', delta: 1 }],
    ['a part that is nowhere', long, { op: 'selectOption', partId: 'part-9', optionId: 'option-1' }],
    ['the second of two parts with one id', twice, { op: 'selectOption', partId: 'part-4', optionId: 'option-8' }],
    ['another kind of edit', long, { op: 'removeScene', sceneId: 'scene-2' }],
  ] as const)('%s gives what the whole timeline gives', (_name, timeline, op) => {
    const whole = loaded!.apply_timeline_op(timeline, op);
    expect(apply_locally(loaded!, timeline, op)).toEqual(whole.ok ? { ok: true, value: whole.value.timeline } : whole);
  });

  test('the layout of what it reads equals the layout of the whole timeline', () => {
    const rich = structuredClone(long);
    rich.scenes[0]!.title = 'Harbour';
    rich.scenes[0]!.parts[0]!.options[0]!.prompt = 'A harbour';
    expect(loaded!.timeline_layout(layout_input(rich))).toEqual(loaded!.timeline_layout(rich));
  });
});

describe.skipIf(missing)('the timeline keys', () => {
  async function keyed_state() {
    const drawn = await state_of(three);
    const release = drawn.ctx.attach();
    const previous = dispose;
    dispose = () => { release(); previous(); };
    return drawn;
  }

  test('a view on screen counts in timeline_views, and takes the keys only while attached', async () => {
    const { ctx, app } = await keyed_state();
    const second = ctx.attach();
    expect(app.timeline_views()).toBe(1);
    second();
    second();
    expect(app.timeline_views()).toBe(1);
  });

  test('ArrowDown and ArrowUp move the focus among parts with options; ArrowRight steps the options', async () => {
    const { ctx, requests } = await keyed_state();
    expect(key(ctx, 'ArrowDown').defaultPrevented).toBe(true);
    expect(ctx.focused_part()).toBe('part-3');
    expect(ctx.time()).toBe(4);
    key(ctx, 'ArrowDown');
    expect(ctx.focused_part()).toBe('part-4');
    key(ctx, 'ArrowUp');
    key(ctx, 'ArrowRight');
    await settle();
    expect(requests('editTimeline').map((request) => request['op'])).toEqual([{ op: 'stepOption', partId: 'part-3', delta: 1 }]);
    expect(ctx.scenes()[1]!.parts[0]!.selectedOptionId).toBe('option-5');
  });

  test('ArrowLeft on a part with one option does nothing and leaves the key alone', async () => {
    const { ctx, requests } = await keyed_state();
    ctx.focus_part('part-4');
    expect(key(ctx, 'ArrowLeft').defaultPrevented).toBe(false);
    expect(requests('editTimeline')).toEqual([]);
  });

  test('with the full-screen view open, in a text field or while expanded the arrows do nothing', async () => {
    const { ctx, app } = await keyed_state();
    app.dialog.set({ kind: 'FullScreen', items: [{ src: 'x', name: 'x', video: false }], index: 0 });
    expect(key(ctx, 'ArrowDown').defaultPrevented).toBe(false);
    app.dialog.set(undefined);
    const field = document.body.appendChild(document.createElement('input'));
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true }));
    field.remove();
    ctx.expanded.set(300);
    key(ctx, 'ArrowDown');
    expect(ctx.focused_part()).toBe('part-2');
  });

  test('Space toggles playing, Home goes back to the start, the undo keys undo while the view has them', async () => {
    const { ctx, app, host, requests } = await keyed_state();
    host.request('undoTimeline', three).request('redoTimeline', three);
    ctx.time.set(3);
    key(ctx, 'Home');
    expect(ctx.time()).toBe(0);
    expect(key(ctx, ' ').defaultPrevented).toBe(true);
    expect(ctx.playing()).toBe(true);
    key(ctx, ' ');
    expect(ctx.playing()).toBe(false);
    key(ctx, 'z', { ctrlKey: true });
    key(ctx, 'Z', { ctrlKey: true, shiftKey: true });
    app.undo_to_view.set(false);
    expect(key(ctx, 'z', { ctrlKey: true }).defaultPrevented).toBe(false);
    await settle();
    expect(requests().map((request) => request['request']).filter((kind) => /Timeline$/.test(String(kind)) && kind !== 'loadTimeline'))
      .toEqual(['undoTimeline', 'redoTimeline']);
  });

  test.each([
    ['with nothing pressed yet the first timeline answers', undefined, 'Trip/A'],
    ['a press in the second timeline gives it the key', 'Trip/B', 'Trip/B'],
    ['a press in the first timeline gives it the key', 'Trip/A', 'Trip/A'],
  ])('two timelines on one page, one undo for one key: %s', async (_name, pressed, answered) => {
    const host = use_mock_host();
    host.request('loadTimeline', three).request('timelineHistory', { undo: 1, redo: 0 }).request('undoTimeline', three);
    const blocks = ['Trip/A', 'Trip/B'].map((path) => {
      const block = document.createElement('div');
      block.setAttribute('data-timeline-path', path);
      block.append(document.createElement('p'));
      document.body.append(block);
      return block;
    });
    createRoot((d) => {
      dispose = () => {
        d();
        blocks.forEach((block) => block.remove());
      };
      const app = create_app();
      app.project.set(project('/p') as never);
      const worked_in = cell<string | undefined>(undefined);
      for (const path of ['Trip/A', 'Trip/B'])
        create_timeline_state(app, loaded!, path, () => undefined, worked_in).attach();
    });
    await settle();
    if (pressed)
      blocks.find((block) => block.getAttribute('data-timeline-path') === pressed)!.firstElementChild!
        .dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, bubbles: true, cancelable: true }));
    await settle();
    const undone = host.calls.filter((call) => call.command === 'project_request')
      .map((call) => call.args['request'] as Record<string, unknown>).filter((request) => request['request'] === 'undoTimeline');
    expect(undone.map((request) => request['path'])).toEqual([answered]);
  });

  test('a sound player starting elsewhere stops the timeline', async () => {
    const { ctx } = await keyed_state();
    ctx.playing.set(true);
    window.dispatchEvent(new Event('tarnwick-audio-started'));
    expect(ctx.playing()).toBe(false);
  });
});

describe.skipIf(missing)('the player clock', () => {
  async function clocked(timeline: Timeline): Promise<Drawn> {
    const drawn = await state_of(timeline);
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'performance'] });
    return drawn;
  }
  const two = timeline_of([{ duration: 1 }, { duration: 1 }]);

  test('the playhead follows the wall clock and stops at the total', async () => {
    const { ctx } = await clocked(two);
    ctx.playing.set(true);
    expect(ctx.play_run()).toBe(1);
    vi.advanceTimersByTime(500);
    expect(ctx.time()).toBeGreaterThan(0.45);
    expect(ctx.time()).toBeLessThan(0.55);
    expect(ctx.current_scene()).toBe('scene-1');
    vi.advanceTimersByTime(600);
    expect(ctx.current_scene()).toBe('scene-2');
    vi.advanceTimersByTime(1500);
    expect([ctx.time(), ctx.playing()]).toEqual([2, false]);
  });

  test('play near the end starts from 0; 0.06 s before the end plays the rest and stops', async () => {
    const { ctx } = await clocked(two);
    ctx.time.set(1.96);
    ctx.playing.set(true);
    expect(ctx.time()).toBe(0);
    ctx.playing.set(false);
    ctx.time.set(1.94);
    ctx.playing.set(true);
    expect(ctx.time()).toBe(1.94);
    vi.advanceTimersByTime(200);
    expect([ctx.time(), ctx.playing()]).toEqual([2, false]);
  });

  test('with repeat the playhead wraps by modulo and plays on', async () => {
    const { ctx } = await clocked(two);
    ctx.repeat.set(true);
    ctx.time.set(1.5);
    ctx.playing.set(true);
    vi.advanceTimersByTime(1000);
    expect(ctx.playing()).toBe(true);
    expect(ctx.time()).toBeGreaterThan(0.45);
    expect(ctx.time()).toBeLessThan(0.55);
  });

  test('pausing stops the loop at its next frame; a new run ends the old one', async () => {
    const { ctx } = await clocked(two);
    ctx.playing.set(true);
    vi.advanceTimersByTime(300);
    ctx.playing.set(false);
    const paused_at = ctx.time();
    vi.advanceTimersByTime(300);
    expect(ctx.time()).toBe(paused_at);
    ctx.playing.set(true);
    ctx.playing.set(false);
    ctx.playing.set(true);
    expect(ctx.play_run()).toBe(3);
    vi.advanceTimersByTime(320);
    // One loop moved the playhead, not two.
    expect(ctx.time() - paused_at).toBeLessThan(0.34);
  });

  test('a timeline without scenes stops at once', async () => {
    const { ctx } = await clocked(timeline_of([]));
    ctx.playing.set(true);
    vi.advanceTimersByTime(20);
    expect([ctx.time(), ctx.playing()]).toEqual([0, false]);
  });
});
