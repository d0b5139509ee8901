import { fireEvent, render, screen } from '@solidjs/testing-library';
import { createRoot, createSignal } from 'solid-js';
import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import { full_screen_click } from '../full_screen/open';
import type { PageSeen, Timeline } from '../host/types';
import { core } from '../lib/core';
import { PageContext, create_page_context } from '../page/context';
import { TimelinePage } from '../page/TimelinePage';
import { type App, create_app } from '../state/app';
import { AppContext } from '../state/context';
import { type MockHost, Rejection, entry, project, settle, use_mock_host } from '../test/mock_host';
import { timeline_of } from '../test/timelines';
import { after_next_paint } from './state';
import { VideoBlock } from './VideoBlock';

const loaded = core();
const missing = !loaded && !process.env['CI'];
const PATH = 'Trip/Edit';

beforeAll(() => {
  globalThis.ResizeObserver ??= class { observe() {} unobserve() {} disconnect() {} } as unknown as typeof ResizeObserver;
});

let cleanups: (() => void)[] = [];
afterEach(() => {
  for (const cleanup of cleanups.splice(0))
    cleanup();
});

function shell(timeline: Timeline): MockHost {
  const host = use_mock_host();
  let stored = structuredClone(timeline);
  return host.request('loadTimeline', () => stored).request('timelineHistory', { undo: 0, redo: 0 })
    .request('pages', { setUp: true, pages: [] }).request('list', [])
    .request('editTimeline', (request: Record<string, unknown>) => {
      const edited = loaded!.apply_timeline_op(stored, request['op'] as never);
      stored = edited.ok ? edited.value.timeline : stored;
      return edited.ok ? edited.value : null;
    });
}

function make_app(): App {
  const app = createRoot((d) => {
    cleanups.push(d);
    return create_app();
  });
  app.project.set(project('/p') as never);
  return app;
}

async function open_page(timeline: Timeline): Promise<{ app: App; host: MockHost; unmount: () => void }> {
  const host = shell(timeline);
  const app = make_app();
  const { unmount } = render(() => <AppContext.Provider value={app}><TimelinePage entry={entry(PATH, 'timeline') as never} /></AppContext.Provider>);
  await settle();
  return { app, host, unmount };
}

// The page itself, not the minimap's copy of it.
const in_page = <E extends Element = HTMLElement>(selector: string) => document.querySelector<E>(`.page-scroll ${selector}`);
const all_in_page = <E extends Element = HTMLElement>(selector: string) => [...document.querySelectorAll<E>(`.page-scroll ${selector}`)];
/** Once what waits for the next paint has run. */
const painted = async () => {
  await after_next_paint();
  await settle(1);
};
const texts = (selector: string) => all_in_page(selector).map((element) => element.textContent);
const edits = (host: MockHost) => host.calls.filter((call) => call.command === 'project_request')
  .map((call) => call.args['request'] as Record<string, unknown>).filter((request) => request['request'] === 'editTimeline')
  .map((request) => request['op']);

const trip = timeline_of([
  { duration: 4, title: 'Harbour', script: 'The boats come in.', notes: 'Keep it calm.',
    parts: [{ name: 'Picture', options: ['media/a.png', { path: 'media/b.png', label: 'Wide', model: 'imagen', prompt: 'A wide harbour' }] },
      { name: 'Music', options: ['media/m.wav'] }] },
  { duration: 4, parts: [{ name: 'Picture', options: ['media/c.png', 'media/d.mp4'], selected: 0 }, { name: 'music', continues: true }] },
  { duration: 3, parts: [{ name: 'Voice', continues: true }] },
  { duration: 2 },
]);

describe.skipIf(missing)('the scenes list', () => {
  test('scenes with their numbers, titles, times, script and notes; parts with their counts and continuations', async () => {
    await open_page(trip);
    expect(texts('.scene-title')).toEqual(['Harbour', 'Scene 2', 'Scene 3', 'Scene 4']);
    expect(texts('.scene-time')).toEqual(['0:00.0 · 4.0 s', '0:04.0 · 4.0 s', '0:08.0 · 3.0 s', '0:11.0 · 2.0 s']);
    expect(texts('[data-testid=script]')).toEqual(['ScriptThe boats come in.']);
    expect(texts('.scene-notes')).toEqual(['Keep it calm.']);
    expect(texts('.part-count')).toEqual(['1 of 2', '', '0 of 2', '', '']);
    expect(texts('.part-continues')).toEqual(['“Music” carries on from scene 1',
      'Carries on from the scene before, which has nothing of this name playing']);
    expect(in_page('[data-scene="scene-4"] .parts')?.textContent).toBe('Nothing in this scene yet.');
    expect(texts('.chosen.empty')).toEqual(['No option is chosen yet']);
    expect(in_page('.scene.current')?.getAttribute('data-scene')).toBe('scene-1');
    expect(in_page('.part.focused')?.getAttribute('data-part')).toBe('part-1');
    const caption = in_page('[data-part="part-1"] .chosen-caption')!;
    expect(caption.textContent).toBe('a.png');
  });

  test('pressing an alternative chooses it and focuses its part, without opening the full-screen view', async () => {
    const { app, host } = await open_page(trip);
    const listen = (event: MouseEvent) => full_screen_click(app, event);
    window.addEventListener('click', listen, { capture: true });
    cleanups.push(() => window.removeEventListener('click', listen, { capture: true }));
    fireEvent.click(in_page('[data-part="part-3"] button[data-option="option-5"] video')!);
    expect(app.dialog()).toBeUndefined();
    expect(in_page('[data-part="part-3"] .alt.selected')?.getAttribute('data-option')).toBe('option-5');
    expect(in_page('.part.focused')?.getAttribute('data-part')).toBe('part-3');
    expect(edits(host)).toEqual([{ op: 'selectOption', partId: 'part-3', optionId: 'option-5' }]);
    await settle();
    expect(texts('.part-count')[2]).toBe('2 of 2');
  });

  test('pressing the chosen picture opens the chooser on the selected option with every option of the part', async () => {
    const { app } = await open_page(trip);
    const listen = (event: MouseEvent) => full_screen_click(app, event);
    window.addEventListener('click', listen, { capture: true });
    cleanups.push(() => window.removeEventListener('click', listen, { capture: true }));
    fireEvent.click(in_page('[data-part="part-1"] [data-option="option-2"]')!);
    await settle();
    fireEvent.click(in_page('[data-part="part-1"] .chosen-media img')!);
    const dialog = app.dialog();
    expect(dialog?.kind).toBe('FullScreen');
    if (dialog?.kind !== 'FullScreen')
      return;
    expect(dialog.index).toBe(1);
    expect(dialog.items.map((item) => [item.name, item.option?.option, item.option?.selected]))
      .toEqual([['a.png', 'option-1', false], ['b.png', 'option-2', true]]);
  });

  test('a timeline without scenes asks for the agent; a load error shows its message', async () => {
    const { app, host } = await open_page(timeline_of([]));
    expect(in_page('.scenes-empty h2')?.textContent).toBe('No scenes yet');
    expect(texts('[data-testid=clock]')).toEqual(['0:00.0 / 0:00.0']);
    expect(texts('.stage-empty')).toEqual(['No picture in this scene']);
    expect(all_in_page('.chapter')).toHaveLength(0);
    host.request('loadTimeline', new Rejection('"Trip/Edit" is not a timeline'));
    app.file_changes.set({ count: 1, paths: [] });
    await settle();
    expect(texts('.scenes-block .notice')).toEqual(['This timeline can\'t be shown"Trip/Edit" is not a timeline']);
  });

  test('a scene changed since the person last looked carries the changed class; the seen page decides', async () => {
    const host = shell(trip);
    const before = structuredClone(trip);
    before.scenes[1]!.parts[0]!.options.pop();
    host.request('pages', { setUp: true, pages: [{ entry: entry(PATH, 'timeline'), title: 'Edit' }] })
      .request('seePage', { first: false, timelines: { [PATH]: before } } satisfies PageSeen);
    const app = make_app();
    render(() => <AppContext.Provider value={app}><TimelinePage entry={entry(PATH, 'timeline') as never} /></AppContext.Provider>);
    await app.load_pages();
    await settle();
    expect(all_in_page('.changed').map((element) => element.getAttribute('data-scene')
      ?? element.getAttribute('data-part') ?? element.getAttribute('data-option'))).toEqual(['scene-2', 'part-3', 'option-5']);
  });
});

describe.skipIf(missing)('the player', () => {
  test('the stage shows the current scene\'s picture, number, title and script; the clock and the chapters', async () => {
    await open_page(trip);
    const stage = screen.getByTestId('stage');
    expect(stage.querySelector('img.stage-media')?.getAttribute('src')).toBe('http://127.0.0.1:9/media/' + encodeURIComponent('/p/media/a.png'));
    expect(stage.querySelector('.stage-title')?.textContent).toBe('1 · Harbour');
    expect(stage.querySelector('.stage-subtitle')?.textContent).toBe('The boats come in.');
    expect(screen.getByTestId('clock').textContent).toBe('0:00.0 / 0:13.0');
    const chapters = all_in_page('.chapter');
    expect(chapters.map((chapter) => [chapter.title, chapter.style.flexGrow])).toEqual([
      ['1 · Harbour', '4'], ['2 · Scene 2', '4'], ['3 · Scene 3', '3'], ['4 · Scene 4', '2']]);
    expect(all_in_page('audio[data-clip]')).toHaveLength(1);
    fireEvent.click(in_page('[data-scene="scene-3"] .scene-head')!);
    expect(screen.getByTestId('clock').textContent).toBe('0:08.0 / 0:13.0');
    expect(stage.querySelector('.stage-empty')?.textContent).toBe('No picture in this scene');
    expect(chapters.map((chapter) => [chapter.className, chapter.style.getPropertyValue('--fill')]))
      .toEqual([['chapter before', ''], ['chapter before', ''], ['chapter current', '0%'], ['chapter', '']]);
  });

  test.each([['playing', true], ['paused', false]])('leaving the page with its sound clip %s pauses only what plays', async (_, playing) => {
    // A pause() on an element that is not playing starts the engine's
    // resource selection, which WebKitGTK pays for across the page's media.
    const paused: Element[] = [];
    const pause = vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(function (this: HTMLMediaElement) {
      paused.push(this);
    });
    cleanups.push(() => pause.mockRestore());
    const view = await open_page(trip);
    const clip = in_page<HTMLAudioElement>('audio[data-clip]')!;
    Object.defineProperty(clip, 'paused', { configurable: true, get: () => !playing });
    expect(all_in_page('audio, video').length).toBeGreaterThan(2);
    view.unmount();
    expect(paused).toEqual(playing ? [clip] : []);
  });

  test('a clip has its element from the playhead reaching it until it lets go of its file, after the paint', async () => {
    const loads = vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => {});
    cleanups.push(() => loads.mockRestore());
    await open_page(trip);
    const first = in_page<HTMLAudioElement>('audio[data-clip]')!;
    const address = first.getAttribute('src');
    expect(address).not.toBe(null);
    fireEvent.click(in_page('[data-scene="scene-3"] .scene-head')!);
    // Let go of once the move is painted.
    expect([in_page('audio[data-clip]') === first, first.hasAttribute('src')]).toEqual([true, true]);
    await painted();
    expect([in_page('audio[data-clip]'), first.isConnected, first.hasAttribute('src'), loads.mock.calls.length])
      .toEqual([null, false, false, 1]);
    fireEvent.click(in_page('[data-scene="scene-4"] .scene-head')!);
    await painted();
    expect(in_page('audio[data-clip]')).toBe(null);
    fireEvent.click(in_page('[data-scene="scene-1"] .scene-head')!);
    await painted();
    const again = in_page<HTMLAudioElement>('audio[data-clip]')!;
    expect([again === first, again.getAttribute('data-clip'), again.getAttribute('src')])
      .toEqual([false, first.getAttribute('data-clip'), address]);
  });

  test('paused, a clip the playhead reaches gets its element and file after the paint, and one it leaves and reaches again before then keeps them', async () => {
    const loads = vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => {});
    cleanups.push(() => loads.mockRestore());
    await open_page(trip);
    const first = in_page<HTMLAudioElement>('audio[data-clip]')!;
    const address = first.getAttribute('src');
    fireEvent.click(in_page('[data-scene="scene-3"] .scene-head')!);
    fireEvent.click(in_page('[data-scene="scene-1"] .scene-head')!);
    await painted();
    expect([in_page('audio[data-clip]') === first, first.getAttribute('src'), loads.mock.calls.length]).toEqual([true, address, 0]);
    fireEvent.click(in_page('[data-scene="scene-3"] .scene-head')!);
    await painted();
    expect(in_page('audio[data-clip]')).toBe(null);
    fireEvent.click(in_page('[data-scene="scene-1"] .scene-head')!);
    expect(in_page('audio[data-clip]')).toBe(null);
    await painted();
    expect(in_page('audio[data-clip]')?.getAttribute('src')).toBe(address);
  });

  test('the toolbar: repeat toggles, undo and redo wait for history, export shows its progress', async () => {
    const { app } = await open_page(trip);
    const repeat = screen.getByTestId('repeat');
    expect([repeat.getAttribute('aria-pressed'), repeat.title]).toEqual(['false', 'Repeat: play on from the start at the end']);
    fireEvent.click(repeat);
    expect([repeat.getAttribute('aria-pressed'), repeat.title]).toEqual(['true', 'Repeat is on: the video plays on from its start']);
    expect((screen.getByTestId('timeline-undo') as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByTestId('timeline-undo').title).toBe('Undo the last change, yours or your agent\'s (Ctrl+Z)');
    expect(screen.getByTestId('timeline-redo').title).toBe('Redo (Ctrl+Shift+Z)');
    expect(screen.getByTestId('export').textContent).toBe('Export');
    app.exports.set(new Map([[PATH, 0.425]]));
    expect(screen.getByTestId('export').textContent).toBe('Exporting 43%');
    expect((screen.getByTestId('export') as HTMLButtonElement).disabled).toBe(true);
  });

  test('expanding keeps the page\'s place; Escape collapses it only while no dialog is open', async () => {
    const { app } = await open_page(trip);
    fireEvent.click(screen.getByTestId('player-full-screen'));
    expect(screen.getByTestId('player').classList.contains('expanded')).toBe(true);
    expect(screen.getByTestId('player-full-screen').title).toBe('Leave full screen (Esc)');
    expect(in_page('.player-place')?.style.height).toBe('0px');
    app.dialog.set({ kind: 'ConnectAgent' });
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', cancelable: true }));
    expect(screen.getByTestId('player').classList.contains('expanded')).toBe(true);
    app.dialog.set(undefined);
    const escape = new KeyboardEvent('keydown', { key: 'Escape', cancelable: true });
    window.dispatchEvent(escape);
    expect([escape.defaultPrevented, screen.getByTestId('player').classList.contains('expanded')]).toEqual([true, false]);
  });

  test('two video blocks of one timeline share one state: one load, one playhead; repeat on follows the block', async () => {
    const host = shell(trip);
    const app = make_app();
    render(() => {
      const [seen, set_seen] = createSignal<PageSeen>();
      return (
        <AppContext.Provider value={app}>
          <PageContext.Provider value={create_page_context(app, seen, set_seen)}>
            <VideoBlock path={PATH} repeat={false} />
            <VideoBlock path={PATH} repeat={true} />
          </PageContext.Provider>
        </AppContext.Provider>
      );
    });
    await settle();
    expect(host.calls.filter((call) => (call.args['request'] as Record<string, unknown> | undefined)?.['request'] === 'loadTimeline'))
      .toHaveLength(1);
    const [first, second] = screen.getAllByTestId('repeat');
    expect([first!.getAttribute('aria-pressed'), second!.getAttribute('aria-pressed')]).toEqual(['true', 'true']);
    fireEvent.click(screen.getAllByTestId('play')[0]!);
    expect(screen.getAllByTestId('play').map((button) => button.innerHTML)).toSatisfy(([a, b]: string[]) => a === b);
    expect(app.timeline_views()).toBe(1);
  });
});
