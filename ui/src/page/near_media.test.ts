import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { player_markup } from '../audio/player';
import { FAR_MARGIN, NEAR_MARGIN, give_held_file, load_media_near, media_address } from './near_media';

// The length reader, as the test sees it: each request and whether it was taken back.
const asked = vi.hoisted(() => [] as { media: HTMLMediaElement; address: string; taken_back: boolean }[]);
vi.mock('../audio/lengths', async (actual) => ({
  ...await actual<typeof import('../audio/lengths')>(),
  read_length: (media: HTMLMediaElement, address: string) => {
    const request = { media, address, taken_back: false };
    asked.push(request);
    return () => { request.taken_back = true; };
  },
}));
const asked_for = (media: HTMLMediaElement) => asked.filter((request) => request.media === media && !request.taken_back).map((request) => request.address);

// Intersection observers the test reports to by hand: jsdom lays nothing out.
class FakeObserver {
  static made: FakeObserver[] = [];
  readonly observed = new Set<Element>();
  constructor(private readonly callback: IntersectionObserverCallback, readonly options: IntersectionObserverInit) {
    FakeObserver.made.push(this);
  }
  observe(element: Element) { this.observed.add(element); }
  unobserve(element: Element) { this.observed.delete(element); }
  disconnect() { this.observed.clear(); }
  takeRecords() { return []; }
  report(element: Element, intersecting: boolean) {
    this.callback([{ target: element, isIntersecting: intersecting } as IntersectionObserverEntry],
      this as unknown as IntersectionObserver);
  }
}
const observer = (margin: string) => FakeObserver.made.find((made) => made.options.rootMargin === margin)!;
// A box drawn only near the view stands for what it holds; else a sound
// player's audio is not displayed, so its player's box is what meets the view.
const box = (element: Element) => element.closest('[data-near-box]') ?? element.closest('[data-audio-player]') ?? element;
const watched = (element: Element) => observer(NEAR_MARGIN).observed.has(box(element)) && observer(FAR_MARGIN).observed.has(box(element));
const near = (element: Element) => observer(NEAR_MARGIN).report(box(element), true);
const not_near = (element: Element) => observer(NEAR_MARGIN).report(box(element), false);
const far = (element: Element) => observer(FAR_MARGIN).report(box(element), false);
const mutations_seen = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

// A media element whose playing state the test sets; jsdom loads nothing.
function media_state(media: HTMLMediaElement, state: { paused?: boolean; time?: number }) {
  Object.defineProperties(media, {
    paused: { configurable: true, get: () => state.paused ?? true },
    currentTime: { configurable: true, get: () => state.time ?? 0 },
  });
}

let scroller: HTMLDivElement;
let page: HTMLDivElement;
let stop: (() => void) | undefined;
let loads: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  asked.length = 0;
  FakeObserver.made = [];
  vi.stubGlobal('IntersectionObserver', FakeObserver);
  loads = vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => {});
  scroller = document.createElement('div');
  page = document.createElement('div');
  scroller.append(page);
  document.body.append(scroller);
});

afterEach(() => {
  stop?.();
  stop = undefined;
  scroller.remove();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const A = 'http://m/a.wav';
const V = 'http://m/a.mp4';

describe('media a page gives their file near the view', () => {
  test.each([
    ['a held sound player', player_markup(A, true), 'audio', null, A, true],
    ['a held video', `<video data-src="${V}" preload="metadata" loop muted></video>`, 'video', null, V, true],
    ["a page's own video", `<video src="${V}" preload="metadata" playsinline></video>`, 'video', null, V, true],
    ['the stage video', `<video src="${V}" preload="auto"></video>`, 'video', V, null, false],
    ['a timeline sound clip', '<audio preload="auto" data-clip="k"></audio>', 'audio', null, null, false],
    ['a sound player given its address', player_markup(A), 'audio', null, A, true],
  ])('%s added to the page: src %s, data-src %s, watched %s', async (_, markup, selector, src, held, is_watched) => {
    stop = load_media_near(scroller, page);
    const holder = document.createElement('div');
    holder.innerHTML = markup;
    page.append(holder);
    await mutations_seen();
    const media = holder.querySelector<HTMLMediaElement>(selector)!;
    expect(media.getAttribute('src')).toBe(src);
    expect(media.getAttribute('data-src')).toBe(held);
    expect(watched(media)).toBe(is_watched);
  });

  test('what the page already holds is watched at once; near the view it takes its file', () => {
    page.innerHTML = `<video data-src="${V}" preload="metadata"></video>`;
    stop = load_media_near(scroller, page);
    const video = page.querySelector('video')!;
    expect(watched(video)).toBe(true);
    expect(video.hasAttribute('src')).toBe(false);
    near(video);
    expect(video.getAttribute('src')).toBe(V);
    expect(video.hasAttribute('data-src')).toBe(false);
    expect(media_address(video)).toBe(V);
  });

  test('a new address from a view: taken at once near the view; far, what was loaded goes', async () => {
    page.innerHTML = `<video data-src="${V}" preload="metadata"></video><video data-src="${V}" preload="metadata"></video>`;
    stop = load_media_near(scroller, page);
    const [shown, away] = page.querySelectorAll('video');
    near(shown!);
    near(away!);
    not_near(away!);
    shown!.setAttribute('data-src', 'http://m/b.mp4');
    away!.setAttribute('data-src', 'http://m/b.mp4');
    await mutations_seen();
    expect(shown!.getAttribute('src')).toBe('http://m/b.mp4');
    expect(away!.hasAttribute('src')).toBe(false);
    expect(media_address(away!)).toBe('http://m/b.mp4');
    expect(loads).toHaveBeenCalledTimes(1);
  });
});

describe('letting go far from the view', () => {
  const video = () => {
    page.innerHTML = `<video data-src="${V}" preload="metadata"></video><button>elsewhere</button>`;
    stop = load_media_near(scroller, page);
    const element = page.querySelector('video')!;
    near(element);
    not_near(element);
    return element;
  };

  test('one paused at its start gives its file back, drops what it loaded and takes it again when near', () => {
    const element = video();
    media_state(element, {});
    far(element);
    expect(element.hasAttribute('src')).toBe(false);
    expect(loads).toHaveBeenCalledTimes(1);
    expect(media_address(element)).toBe(V);
    near(element);
    expect(element.getAttribute('src')).toBe(V);
  });

  test.each([
    ['playing', { paused: false }],
    ['moved on to 12 s', { time: 12 }],
  ])('one %s keeps its file', (_, state) => {
    const element = video();
    media_state(element, state);
    far(element);
    expect(element.getAttribute('src')).toBe(V);
    expect(loads).not.toHaveBeenCalled();
  });
});

describe('a sound player', () => {
  const player_near = (after = '') => {
    page.innerHTML = player_markup(A, true) + after;
    stop = load_media_near(scroller, page);
    const audio = page.querySelector('audio')!;
    near(audio);
    return audio;
  };

  test('near the view has its length read, once, and not its file; leaving before the answer takes the request back', () => {
    const audio = player_near();
    near(audio);
    expect(asked_for(audio)).toEqual([A]);
    expect(audio.hasAttribute('src')).toBe(false);
    not_near(audio);
    expect(asked_for(audio)).toEqual([]);
    audio.setAttribute('data-length', '20');
    near(audio);
    expect(asked_for(audio)).toEqual([]);
  });

  test('acted on, it takes its file; far from the view, paused at its start, it lets go and keeps its length', () => {
    const audio = player_near('<button>elsewhere</button>');
    audio.setAttribute('data-length', '20');
    give_held_file(audio);
    expect(audio.getAttribute('src')).toBe(A);
    media_state(audio, {});
    not_near(audio);
    far(audio);
    expect(audio.hasAttribute('src')).toBe(false);
    expect(audio.getAttribute('data-length')).toBe('20');
    near(audio);
    expect(audio.hasAttribute('src')).toBe(false);
  });

  test('a new address from a view: the old length and file go; near the view the new length is read', async () => {
    const audio = player_near();
    audio.setAttribute('data-length', '20');
    give_held_file(audio);
    audio.setAttribute('data-src', 'http://m/b.wav');
    await mutations_seen();
    expect(audio.hasAttribute('src')).toBe(false);
    expect(audio.hasAttribute('data-length')).toBe(false);
    expect(loads).toHaveBeenCalledTimes(1);
    expect(asked_for(audio)).toEqual(['http://m/b.wav']);
  });

  test('acted on and holding the focus, it keeps its file far from the view', () => {
    const audio = player_near();
    give_held_file(audio);
    media_state(audio, {});
    page.querySelector<HTMLButtonElement>('[data-ap=play]')!.focus();
    far(audio);
    expect(audio.getAttribute('src')).toBe(A);
  });
});

describe('a box drawn only near the view', () => {
  const scene = (inner: string) => `<section data-near-box="">${inner}</section>`;

  test('stands for the media inside it: one report gives or takes every file', () => {
    page.innerHTML = scene(player_markup(A, true) + `<video data-src="${V}" preload="metadata"></video>`);
    stop = load_media_near(scroller, page);
    const section = page.querySelector('section')!;
    const audio = page.querySelector('audio')!;
    const video = page.querySelector('video')!;
    expect(observer(NEAR_MARGIN).observed).toEqual(new Set([section]));
    expect(observer(FAR_MARGIN).observed).toEqual(new Set([section]));
    observer(NEAR_MARGIN).report(section, true);
    expect(asked_for(audio)).toEqual([A]);
    expect(video.getAttribute('src')).toBe(V);
    give_held_file(audio);
    media_state(audio, {});
    media_state(video, { time: 3 });
    observer(NEAR_MARGIN).report(section, false);
    observer(FAR_MARGIN).report(section, false);
    expect(audio.hasAttribute('src')).toBe(false);
    expect(video.getAttribute('src')).toBe(V);
  });

  test('an element added to a box near the view takes its file at once; the box is watched until its last one goes', async () => {
    page.innerHTML = scene(`<div id="first"><video data-src="${V}" preload="metadata"></video></div>`);
    stop = load_media_near(scroller, page);
    const section = page.querySelector('section')!;
    observer(NEAR_MARGIN).report(section, true);
    const added = document.createElement('div');
    added.innerHTML = player_markup(A, true);
    section.append(added);
    await mutations_seen();
    expect(asked_for(added.querySelector('audio')!)).toEqual([A]);
    page.querySelector('#first')!.remove();
    await mutations_seen();
    expect(observer(NEAR_MARGIN).observed.has(section)).toBe(true);
    added.remove();
    await mutations_seen();
    expect(observer(NEAR_MARGIN).observed.has(section)).toBe(false);
    expect(observer(FAR_MARGIN).observed.has(section)).toBe(false);
  });
});

describe('leaving the page', () => {
  test('an element taken out lets go and is no longer watched; one moved within the page stays', async () => {
    page.innerHTML = `<div id="a"><video data-src="${V}" preload="metadata"></video></div>`
      + `<div id="b"><video data-src="http://m/b.mp4" preload="metadata"></video></div>`;
    stop = load_media_near(scroller, page);
    const [gone, moved] = page.querySelectorAll('video');
    near(gone!);
    near(moved!);
    page.querySelector('#a')!.remove();
    const b = page.querySelector('#b')!;
    b.remove();
    page.prepend(b);
    await mutations_seen();
    expect(gone!.hasAttribute('src')).toBe(false);
    expect(loads).toHaveBeenCalledTimes(1);
    expect(observer(NEAR_MARGIN).observed.has(gone!)).toBe(false);
    expect(moved!.getAttribute('src')).toBe('http://m/b.mp4');
    expect(watched(moved!)).toBe(true);
  });
});
