// The timeline bench's page: the timeline page's body (player, scenes,
// minimap) over a stand-in host whose edits run through the shared core,
// with the measurements bench/ui/timeline.mjs asks for.
import '../../../ui/src/styles/theme.css';
import { createEffect, createRoot, createSignal, on } from 'solid-js';
import { render } from 'solid-js/web';
import type { TimelineOp } from '../../../ui/src/host/requests';
import type { PageSeen, Timeline } from '../../../ui/src/host/types';
import { connect_host } from '../../../ui/src/host/mod';
import { type SharedCore, load_core } from '../../../ui/src/lib/core';
import { keyed } from '../../../ui/src/marks/page_elements';
import { PageContext, create_page_context } from '../../../ui/src/page/context';
import { PageBody } from '../../../ui/src/page/PageBody';
import { create_app } from '../../../ui/src/state/app';
import { AppContext } from '../../../ui/src/state/context';
import { MockHost } from '../../../ui/src/test/mock_host';
import { timeline_blocks } from '../../../ui/src/timeline/blocks';
import { sound_clips } from '../../../ui/src/timeline/derive';
import { type TimelineCtx, timeline_state } from '../../../ui/src/timeline/state';

const PATH = 'Film/Timeline';
const query = new URLSearchParams(location.search);
const media_origin = query.get('media') ?? '';
const root = query.get('root') ?? '/bench';
const PICTURES = ['harbour.png', 'lighthouse.png', 'lighthouse-night.png', 'lighthouse-wide.png', 'coast.png'];
const VIDEOS = ['harbour.mp4', 'drone.mp4'];
const SOUNDS = ['music.wav', 'piano.wav', 'voice.wav', 'voice-2.wav'];
// Whether the stand-in answers an edit only after the next frame is painted,
// so that the repaint measured holds none of the answer's handling.
const answer_after_paint = query.get('answer') === 'after-paint';

/** Scenes of 2 s, each with a picture part of three options (a video every fifth scene) and two sound parts. */
function make_timeline(scenes: number): Timeline {
  let option = 0;
  let part = 0;
  const options = (paths: string[]) => paths.map((path) => ({ id: `option-${++option}`, path: `media/${path}`, label: path }));
  return {
    type: 'timeline', version: 4, id: 'tl-bench',
    scenes: Array.from({ length: scenes }, (_, i) => {
      const picture = options([i % 5 === 0 ? VIDEOS[i % 2]! : PICTURES[i % 5]!, PICTURES[(i + 1) % 5]!, PICTURES[(i + 2) % 5]!]);
      const music = options([SOUNDS[i % 2]!, SOUNDS[(i + 1) % 2]!]);
      const voice = options([SOUNDS[2 + (i % 2)]!, SOUNDS[2 + ((i + 1) % 2)]!]);
      return {
        id: `scene-${i + 1}`, duration: 2, title: `Scene ${i + 1} of the film`,
        script: `Line ${i + 1} of the narration, read over the picture while the music plays on.`,
        parts: [picture, music, voice].map((list, n) => ({
          id: `part-${++part}`, name: ['Picture', 'Music', 'Voice'][n]!, options: list, selectedOptionId: list[0]!.id, continues: false,
        })),
      };
    }),
  };
}

class BenchHost extends MockHost {
  override file_url(path: string): string {
    return media_origin + path.split('/').map(encodeURIComponent).join('/');
  }
}

const wait = (ms = 0) => new Promise((resolve) => setTimeout(resolve, ms));

let core!: SharedCore;
/** When the stand-in host answered each edit. */
const answered: number[] = [];
let stored: Timeline = make_timeline(1);
const host = new BenchHost('linux');
host.request('loadTimeline', () => stored).request('timelineHistory', { undo: 0, redo: 0 })
  .request('editTimeline', async (request: Record<string, unknown>) => {
    // The shell edits natively in its own process and answers a message
    // later: the stand-in answers a task later, and a choice, which changes
    // one scene, goes through the core with that scene alone, so the figures
    // are the page's own share rather than the page's thread doing the
    // shell's work on the whole timeline.
    // After the paint, a task later again: the bench's own mark of that
    // paint, queued in the same frame, comes first.
    if (answer_after_paint)
      await painted();
    await wait();
    const op = request['op'] as TimelineOp;
    const index = op.op === 'selectOption' || op.op === 'stepOption'
      ? stored.scenes.findIndex((scene) => scene.parts.some((part) => part.id === op.partId)) : -1;
    const edited = core.apply_timeline_op(index < 0 ? stored : { ...stored, scenes: [stored.scenes[index]!] }, op);
    if (!edited.ok)
      throw edited.error;
    if (index < 0) {
      stored = edited.value.timeline;
    } else {
      const scenes = [...stored.scenes];
      scenes[index] = edited.value.timeline.scenes[0]!;
      stored = { ...stored, scenes };
    }
    answered.push(performance.now());
    return { ...edited.value, timeline: stored };
  });
connect_host(host);

interface Drawn {
  ctx: TimelineCtx;
  container: HTMLElement;
  /** When each timeline the state showed arrived. */
  shown: number[];
  dispose(): void;
}

const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
// After the next frame's paint: a task queued in the frame's callback runs
// once it is painted. Not a MessageChannel message: WebKitGTK delivers those
// seconds late or not at all, and the bench waited on it for good.
const painted = () => new Promise<number>((resolve) => requestAnimationFrame(() => {
  setTimeout(() => resolve(performance.now()), 0);
}));

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))]!;
}

/** The timeline's page body with a loaded state; `render_ms` is the drawing alone. */
async function draw(scenes: number): Promise<Drawn & { render_ms: number }> {
  stored = make_timeline(scenes);
  let dispose_root!: () => void;
  const { app, page, ctx } = createRoot((dispose) => {
    dispose_root = dispose;
    const made = create_app();
    made.project.set({ name: 'Film', root, setUp: true, updated: false, pinned: false, done: false });
    // The person has seen the timeline as it loads (a copy, as the shell
    // answers it), so every change is compared with it as on a real page.
    const [seen, set_seen] = createSignal<PageSeen>({
      first: false, timelines: { [PATH]: JSON.parse(JSON.stringify(stored)) as Timeline },
    });
    const context = create_page_context(made, seen, set_seen);
    return { app: made, page: context, ctx: timeline_state(context, PATH) };
  });
  while (!ctx.timeline())
    await wait();
  const shown: number[] = [];
  createRoot(() => createEffect(on(ctx.timeline, () => shown.push(performance.now()), { defer: true })));
  const container = document.createElement('div');
  container.setAttribute('style', 'height: 100vh; display: flex; flex-direction: column');
  document.body.replaceChildren(container);
  const elements = keyed([{ kind: 'Video', path: PATH, repeat: false }, { kind: 'Scenes', path: PATH }]);
  const start = performance.now();
  const unmount = render(() => (
    <AppContext.Provider value={app}>
      <PageContext.Provider value={page}>
        <PageBody app={app} core={core} folder="Film" elements={elements} blocks={timeline_blocks} />
      </PageContext.Provider>
    </AppContext.Provider>
  ), container);
  // The page's own mutation observers (the media held back far from the
  // view) run before the drawing counts as done.
  await Promise.resolve();
  void container.offsetHeight;
  const render_ms = performance.now() - start;
  return { ctx, container, shown, render_ms, dispose: () => { unmount(); dispose_root(); } };
}

/** Long tasks where the engine reports them; everywhere, how late a 10 ms timer fires and the frame intervals. */
function watch() {
  const long: number[] = [];
  let observer: PerformanceObserver | undefined;
  if (PerformanceObserver.supportedEntryTypes.includes('longtask')) {
    observer = new PerformanceObserver((list) => { for (const entry of list.getEntries()) long.push(entry.duration); });
    observer.observe({ type: 'longtask' });
  }
  let late = 0;
  let expected = performance.now() + 10;
  const probe = setInterval(() => {
    const now = performance.now();
    late = Math.max(late, now - expected);
    expected = now + 10;
  }, 10);
  const intervals: number[] = [];
  let last = performance.now();
  let running = true;
  const tick = (now: number) => {
    intervals.push(now - last);
    last = now;
    if (running)
      requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return () => {
    running = false;
    clearInterval(probe);
    observer?.disconnect();
    return {
      long_tasks: long.length, longest_task: long.length ? Math.max(...long) : 0, late,
      frames: intervals.length, frame_p50: median(intervals), frame_p95: percentile(intervals, 0.95), frame_max: Math.max(...intervals),
    };
  };
}

let kept: (Drawn & { render_ms: number }) | undefined;

/** A small fixed box over the page; recolouring it asks the engine for one painted frame. */
function small_box(): { box: HTMLElement; recolour: () => void } {
  const box = document.createElement('div');
  box.setAttribute('style', 'position: fixed; left: 8px; top: 8px; width: 48px; height: 48px; background: #222; z-index: 99');
  document.body.append(box);
  return { box, recolour: () => { box.style.background = box.style.background === 'rgb(34, 34, 34)' ? '#333' : '#222'; } };
}

/** Moves the kept page's playhead to another scene far off, and back the next time, as a choice moves it. */
function playhead_mover(): () => void {
  const spans = kept!.ctx.layout().spans;
  let far = false;
  return () => {
    far = !far;
    kept!.ctx.time.set(spans[far ? Math.floor(spans.length * 0.7) : Math.floor(spans.length * 0.3)]!.start);
  };
}

const bench = {
  async ready() {
    core = await load_core();
    return true;
  },

  /**
   * The first render of the timeline page's body; with `markup`, also the
   * markup as the page holds it (its media far from the view held back).
   */
  async first_render(scenes: number, markup: boolean) {
    const drawn = await draw(scenes);
    // A clip has its element only while the playhead holds it, so they are counted on the timeline.
    const clips = sound_clips(drawn.ctx.layout()).length;
    return { ms: drawn.render_ms, clips, markup: markup ? drawn.container.innerHTML : undefined };
  },

  /** The same markup set with innerHTML into the same container, as the first render's reference. */
  async first_render_inner_html(markup: string) {
    const other = document.createElement('div');
    other.setAttribute('style', 'height: 100vh; display: flex; flex-direction: column');
    document.body.replaceChildren(other);
    void other.offsetHeight;
    const start = performance.now();
    other.innerHTML = markup;
    void other.offsetHeight;
    return performance.now() - start;
  },

  /**
   * What a choice's repaint cannot go below, medians of `runs`: a small box
   * recoloured over the kept page and over a bare page (the engine's own
   * frame), and the playhead moved to another scene alone, as the choice
   * moves it. Each run waits out the minimap's redraw of the run before.
   */
  async frame_floors(runs: number) {
    const repaint_of = async (act: () => void) => {
      const times: number[] = [];
      for (let run = 0; run < runs; run += 1) {
        await wait(400);
        await painted();
        // Asked before the act, as for the click: the mark comes before
        // anything the act leaves for after that paint.
        const paint = painted();
        const start = performance.now();
        act();
        times.push((await paint) - start);
      }
      return median(times);
    };
    const { box, recolour } = small_box();
    const page_box = await repaint_of(recolour);
    const playhead = await repaint_of(playhead_mover());
    const page = [...document.body.childNodes];
    const bare = document.createElement('div');
    bare.setAttribute('style', 'height: 100vh');
    bare.append(box);
    document.body.replaceChildren(bare);
    const bare_box = await repaint_of(recolour);
    // The engine's own share of a move to another scene: the two sounds a
    // scene holds given their files on a bare page, as the clips are, in
    // fresh elements (as a clip gets one after it has played).
    let clips: HTMLAudioElement[] = [];
    const sounds = [SOUNDS[0]!, SOUNDS[2]!].map((name) => host.file_url(`${root}/media/${name}`));
    const bare_media = await repaint_of(() => {
      for (const clip of clips) {
        clip.removeAttribute('src');
        clip.load();
      }
      clips = sounds.map((address) => {
        const clip = document.createElement('audio');
        clip.preload = 'auto';
        bare.append(clip);
        clip.setAttribute('src', address);
        clip.currentTime = 0;
        return clip;
      });
    });
    for (const clip of clips) {
      clip.removeAttribute('src');
      clip.load();
      clip.remove();
    }
    document.body.replaceChildren(...page);
    box.remove();
    await wait(400);
    return { page_box, bare_box, playhead, bare_media };
  },

  /**
   * The small box's repaint (or the playhead's move, and that move's own
   * handling) over the kept page under each stylesheet given, medians of
   * `runs`; NOAUDIO in one keeps the sound clips from their files.
   */
  async bisect(sheets: string[], runs: number, playhead: boolean) {
    const out: [string, number, number?][] = [];
    const { box, recolour } = small_box();
    const move = playhead_mover();
    const style = document.createElement('style');
    document.head.append(style);
    const set_attribute = Element.prototype.setAttribute;
    for (const sheet of sheets) {
      style.textContent = sheet.replace('NOAUDIO', '');
      HTMLAudioElement.prototype.setAttribute = sheet.includes('NOAUDIO')
        ? function (this: Element, name: string, value: string) { if (name !== 'src') set_attribute.call(this, name, value); }
        : set_attribute;
      const times: number[] = [];
      const handling: number[] = [];
      for (let run = 0; run < runs; run += 1) {
        await wait(200);
        await painted();
        const start = performance.now();
        (playhead ? move : recolour)();
        handling.push(performance.now() - start);
        times.push((await painted()) - start);
      }
      out.push(playhead ? [sheet, median(times), median(handling)] : [sheet, median(times)]);
    }
    HTMLAudioElement.prototype.setAttribute = set_attribute;
    style.remove();
    box.remove();
    return out;
  },

  /** Draws a timeline and leaves it on screen for the next measurements. */
  async keep(scenes: number) {
    kept?.dispose();
    kept = await draw(scenes);
    await wait(400);
    return { scenes: kept.container.querySelectorAll('.page-scroll .scene').length };
  },

  /** Scrolls the kept page from top to bottom over `steps` frames. */
  async scroll(steps: number) {
    const scroller = kept!.container.querySelector<HTMLElement>('.page-scroll')!;
    const stop = watch();
    const step = (scroller.scrollHeight - scroller.clientHeight) / steps;
    for (let i = 1; i <= steps; i += 1) {
      scroller.scrollTop = step * i;
      await frame();
    }
    scroller.scrollTop = 0;
    return stop();
  },

  /** Watches `seconds` of playing (the driver pressed play); the followers run every frame. */
  async playback(seconds: number) {
    // What plays is heard from the media elements' own events, so the bench
    // adds no search of the page to the frames it measures: a clip counts
    // once its play() is taken, the stage video (on screen only while a
    // video scene is current) once it is really playing.
    const scroller = kept!.container.querySelector('.page-scroll')!;
    const started = new Set<string>();
    let video_played = false;
    for (const clip of scroller.querySelectorAll<HTMLAudioElement>('audio[data-clip]')) {
      if (!clip.paused)
        started.add(clip.getAttribute('data-clip')!);
    }
    const video = scroller.querySelector<HTMLVideoElement>('video.stage-media');
    if (video && !video.paused && video.readyState >= HTMLMediaElement.HAVE_FUTURE_DATA)
      video_played = true;
    const on_play = (event: Event) => {
      const element = event.target as HTMLElement;
      if (element.matches('audio[data-clip]'))
        started.add(element.getAttribute('data-clip')!);
    };
    const on_playing = (event: Event) => {
      if ((event.target as HTMLElement).matches('video.stage-media'))
        video_played = true;
    };
    scroller.addEventListener('play', on_play, true);
    scroller.addEventListener('playing', on_playing, true);
    const stop = watch();
    const end = performance.now() + seconds * 1000;
    while (performance.now() < end)
      await frame();
    const figures = stop();
    scroller.removeEventListener('play', on_play, true);
    scroller.removeEventListener('playing', on_playing, true);
    kept!.ctx.playing.set(false);
    return { ...figures, playhead: kept!.ctx.time(), clips_played: started.size, video_played };
  },

  /**
   * The engine's own floor of playing: on a bare page, each 2 s two fresh
   * sound elements get the files of a scene's two sounds and start, and the
   * two before are emptied, as the timeline's clips are.
   */
  async bare_playback(seconds: number) {
    document.body.replaceChildren();
    let clips: HTMLAudioElement[] = [];
    let scene = 0;
    let started = 0;
    const on_play = () => { started += 1; };
    document.addEventListener('play', on_play, true);
    const empty = (clip: HTMLAudioElement) => {
      clip.pause();
      clip.removeAttribute('src');
      clip.load();
      clip.remove();
    };
    const next_scene = () => {
      clips.forEach(empty);
      clips = [SOUNDS[scene % 2]!, SOUNDS[2 + (scene % 2)]!].map((name) => {
        const clip = document.createElement('audio');
        clip.preload = 'auto';
        document.body.append(clip);
        clip.setAttribute('src', host.file_url(`${root}/media/${name}`));
        clip.currentTime = 0;
        void Promise.resolve(clip.play()).catch(() => undefined);
        return clip;
      });
      scene += 1;
    };
    const stop = watch();
    const start = performance.now();
    const end = start + seconds * 1000;
    let next = start;
    while (performance.now() < end) {
      if (performance.now() >= next) {
        next_scene();
        next += 2000;
      }
      await frame();
    }
    const figures = stop();
    document.removeEventListener('play', on_play, true);
    clips.forEach(empty);
    return { ...figures, clips_played: started };
  },

  /**
   * A click on an option to the repaint and to the applied answer, medians
   * of `runs`; each click waits for the page to settle (the minimap redraws
   * its copy a moment after a change), and the longest task of that
   * settling is reported too.
   */
  async click(runs: number) {
    const repaint: number[] = [];
    const answer: number[] = [];
    const after: number[] = [];
    const handler: number[] = [];
    const handling: number[] = [];
    let answered_first = 0;
    let late = 0;
    let frame_max = 0;
    const scroller = kept!.container.querySelector<HTMLElement>('.page-scroll')!;
    const scenes = kept!.ctx.timeline()!.scenes;
    for (let run = 0; run < runs; run += 1) {
      const scene = scenes[Math.floor(((run + 0.5) / runs) * scenes.length)]!;
      const part = scene.parts[0]!;
      const next = part.options[(part.options.findIndex((option) => option.id === part.selectedOptionId) + 1) % part.options.length]!;
      const button = scroller.querySelector<HTMLElement>(`[data-part="${part.id}"] button[data-option="${next.id}"]`)!;
      button.scrollIntoView({ block: 'center' });
      await painted();
      await painted();
      const before = kept!.shown.length;
      const answers_before = answered.length;
      // The frame is asked for before the click, so the paint's mark comes
      // before anything the click queues for after that paint.
      const paint = painted();
      const start = performance.now();
      button.click();
      handler.push(performance.now() - start);
      const painted_at = await paint;
      repaint.push(painted_at - start);
      while (kept!.shown.length < before + 2)
        await wait();
      answer.push(kept!.shown[before + 1]! - start);
      const answered_at = answered[answers_before]!;
      handling.push(kept!.shown[before + 1]! - answered_at);
      if (answered_at < painted_at)
        answered_first += 1;
      const stop = watch();
      await wait(1500);
      const settled = stop();
      after.push(settled.longest_task);
      late = Math.max(late, settled.late);
      frame_max = Math.max(frame_max, settled.frame_max);
    }
    return {
      repaint: median(repaint), answer: median(answer), repaint_max: Math.max(...repaint), answer_max: Math.max(...answer),
      settling_longest: Math.max(...after), handler: median(handler), handler_max: Math.max(...handler),
      settling_late: late, settling_frame_max: frame_max, handling: median(handling), answered_first, long_tasks_seen: PerformanceObserver.supportedEntryTypes.includes('longtask'),
    };
  },
};

(window as unknown as { bench: typeof bench }).bench = bench;
