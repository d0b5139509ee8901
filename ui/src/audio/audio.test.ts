import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import { escape_attribute, install_sound_players, player_markup, refresh_players_soon, time_text } from './player';
import { read_volume, set_volume, shared_volume, step_volume, toggle_mute } from './volume';

describe('the markup', () => {
  test('the address is escaped for its attribute', () => {
    const address = 'http://127.0.0.1:9/p/a"><img src=x onerror=alert(1)>.wav';
    const holder = document.createElement('span');
    holder.innerHTML = player_markup(address);
    expect(holder.querySelectorAll('img')).toHaveLength(0);
    expect(holder.querySelectorAll('[data-audio-player]')).toHaveLength(1);
    expect(holder.querySelector('audio')!.getAttribute('src')).toBe(address);
  });

  test.each([['a&b', 'a&amp;b'], [`'"<>`, '&#39;&quot;&lt;&gt;'], ['plain', 'plain']])('%s escapes as %s',
    (text, escaped) => expect(escape_attribute(text)).toBe(escaped));
});

describe('times', () => {
  test.each([[0, '0:00'], [65, '1:05'], [65.9, '1:05'], [3725, '1:02:05'], [-3, '0:00'], [NaN, '0:00'], [Infinity, '0:00']])(
    '%s s reads %s', (seconds, text) => expect(time_text(seconds)).toBe(text));
});

describe('the shared volume', () => {
  test.each([['1.5', '0', 1, false], ['text', '1', 1, true], ['0.25', 'true', 0.25, false], [null, null, 1, false]])(
    'stored %j and %j read as %s, muted %s', (volume, muted, value, is_muted) => {
      if (volume !== null)
        localStorage.setItem('tarnwick-ossel:audio-volume', volume);
      if (muted !== null)
        localStorage.setItem('tarnwick-ossel:audio-muted', muted);
      expect(read_volume()).toEqual({ volume: value, muted: is_muted });
    });

  test('unmuting at volume 0 sets it to one half; muting keeps the volume; steps round to hundredths', () => {
    set_volume(0, false);
    toggle_mute();
    expect(shared_volume()).toEqual({ volume: 0.5, muted: false });
    toggle_mute();
    expect(shared_volume()).toEqual({ volume: 0.5, muted: true });
    expect(localStorage.getItem('tarnwick-ossel:audio-muted')).toBe('1');
    step_volume(0.05);
    expect(shared_volume()).toEqual({ volume: 0.55, muted: false });
    set_volume(0.98, false);
    step_volume(0.05);
    expect(shared_volume().volume).toBe(1);
    expect(localStorage.getItem('tarnwick-ossel:audio-volume')).toBe('1');
  });
});

// A sound element whose state the test sets: jsdom plays nothing.
function fake_player(duration: number, held = false) {
  const holder = document.createElement('div');
  holder.innerHTML = player_markup('x.wav', held);
  document.body.append(holder);
  const audio = holder.querySelector('audio')!;
  const state = { paused: true, ended: false, time: 0, plays: 0 };
  Object.defineProperties(audio, {
    paused: { get: () => state.paused },
    ended: { get: () => state.ended },
    duration: { get: () => duration },
    readyState: { get: () => 1 },
    currentTime: { get: () => state.time, set: (value: number) => { state.time = value; } },
  });
  audio.play = () => {
    state.plays += 1;
    state.paused = false;
    audio.dispatchEvent(new Event('play'));
    return Promise.resolve();
  };
  audio.pause = () => {
    state.paused = true;
    audio.dispatchEvent(new Event('pause'));
  };
  const player = holder.querySelector<HTMLElement>('[data-audio-player]')!;
  audio.dispatchEvent(new Event('loadedmetadata'));
  const button = (name: string) => player.querySelector<HTMLElement>(`[data-ap=${name}]`)!;
  return { holder, audio, state, player, button };
}

describe('the window listeners', () => {
  beforeAll(() => install_sound_players());
  afterEach(() => document.body.replaceChildren());

  test('forward near the end stops at the duration, back near the start at 0', () => {
    const { state, button, player } = fake_player(12);
    state.time = 8;
    button('forward').click();
    expect(state.time).toBe(12);
    expect(player.querySelector('[data-ap-now]')!.getAttribute('data-t')).toBe('0:12');
    state.time = 4;
    button('back').click();
    expect(state.time).toBe(0);
  });

  test('play at the end starts again from 0; starting a second player pauses the first', () => {
    const first = fake_player(5);
    const second = fake_player(5);
    first.state.time = 5;
    first.button('play').click();
    expect([first.state.time, first.state.paused]).toEqual([0, false]);
    expect(first.player.hasAttribute('data-playing')).toBe(true);
    expect(first.button('play').title).toBe('Pause (Space)');
    let started = 0;
    window.addEventListener('tarnwick-audio-started', () => { started += 1; }, { once: true });
    second.button('play').click();
    expect(first.state.paused).toBe(true);
    expect(started).toBe(1);
  });

  test.each([false, true])('shared mute %s: a paused player\'s audio is muted, its button shows the shared pair; '
    + 'playing, it has the pair from its first sample', (muted) => {
    set_volume(0.8, muted);
    const { audio, button, player } = fake_player(5);
    const heard: boolean[] = [];
    const play = audio.play.bind(audio);
    audio.play = () => {
      heard.push(audio.muted);
      return play();
    };
    expect(audio.muted).toBe(true);
    expect(player.hasAttribute('data-muted')).toBe(muted);
    button('play').click();
    expect(heard).toEqual([muted]);
    expect([audio.muted, audio.volume]).toEqual([muted, 0.8]);
    button('play').click();
    expect(audio.muted).toBe(true);
    expect(player.hasAttribute('data-muted')).toBe(muted);
    expect(button('mute').getAttribute('aria-label')).toBe(muted ? 'Unmute' : 'Mute');
    set_volume(1, false);
  });

  test('a held player shows the length read for it; a volume key leaves its file held, play gives it and plays', () => {
    const { audio, button, player, state } = fake_player(NaN, true);
    audio.setAttribute('data-length', '20');
    audio.dispatchEvent(new Event('tarnwick-length-read'));
    expect(player.querySelector('[data-ap-total]')!.getAttribute('data-t')).toBe('0:20');
    expect(player.querySelector<HTMLInputElement>('[data-ap=seek]')!.max).toBe('20');
    button('play').dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowUp', bubbles: true }));
    expect(audio.hasAttribute('src')).toBe(false);
    button('play').click();
    expect(audio.getAttribute('src')).toBe('x.wav');
    expect(audio.hasAttribute('data-src')).toBe(false);
    expect(state.plays).toBe(1);
    set_volume(1, false);
  });

  test('a held player given its file keeps the length read for it over its own guess of an Ogg file', () => {
    const { audio, player } = fake_player(3.04, true);
    audio.setAttribute('data-length', '5');
    audio.dispatchEvent(new Event('durationchange'));
    expect(player.querySelector('[data-ap-total]')!.getAttribute('data-t')).toBe('0:05');
    expect(player.querySelector<HTMLInputElement>('[data-ap=seek]')!.max).toBe('5');
  });

  test('Space toggles once: its auto-repeat and its release do nothing more', () => {
    const { state, button } = fake_player(5);
    const play = button('play');
    const key = (type: string, repeat = false) => {
      const event = new KeyboardEvent(type, { key: ' ', bubbles: true, cancelable: true, repeat });
      play.dispatchEvent(event);
      return event;
    };
    expect(key('keydown').defaultPrevented).toBe(true);
    key('keydown', true);
    expect(key('keyup').defaultPrevented).toBe(true);
    expect(state.plays).toBe(1);
  });

  test('arrows move the sound by 5 s, except on the volume bar, which keeps its own keys', () => {
    const { state, player } = fake_player(60);
    state.time = 20;
    const seek = player.querySelector<HTMLInputElement>('[data-ap=seek]')!;
    seek.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true, cancelable: true }));
    expect(state.time).toBe(25);
    const volume = player.querySelector<HTMLInputElement>('[data-ap=volume]')!;
    const event = new KeyboardEvent('keydown', { key: 'ArrowLeft', bubbles: true, cancelable: true });
    volume.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
    expect(state.time).toBe(25);
  });

  test('while the seek bar is dragged the time follows the bar; a release anywhere ends it', () => {
    const { state, player } = fake_player(100);
    const seek = player.querySelector<HTMLInputElement>('[data-ap=seek]')!;
    seek.dispatchEvent(new Event('pointerdown', { bubbles: true }));
    expect(seek.hasAttribute('data-scrubbing')).toBe(true);
    seek.value = '42';
    seek.dispatchEvent(new Event('input', { bubbles: true }));
    state.time = 10;
    player.querySelector('audio')!.dispatchEvent(new Event('seeked'));
    expect(player.querySelector('[data-ap-now]')!.getAttribute('data-t')).toBe('0:42');
    document.body.dispatchEvent(new Event('pointerup', { bubbles: true }));
    expect(seek.hasAttribute('data-scrubbing')).toBe(false);
    expect(player.querySelector('[data-ap-now]')!.getAttribute('data-t')).toBe('0:10');
  });
});

describe('the players pass', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    document.body.replaceChildren();
  });

  /** Frames asked for and not yet run, run by `next()`; `players` players on the page, their bar styles watched. */
  function page(players: number) {
    const frames = new Map<number, FrameRequestCallback>();
    let id = 0;
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => {
      frames.set(++id, callback);
      return id;
    });
    vi.spyOn(window, 'cancelAnimationFrame').mockImplementation((frame) => { frames.delete(frame); });
    const holder = document.createElement('div');
    holder.innerHTML = Array.from({ length: players }, () => player_markup('http://127.0.0.1:9/a.wav')).join('');
    document.body.append(holder);
    const bars = [...holder.querySelectorAll<HTMLInputElement>('input[data-ap=volume]')];
    const written: number[] = [];
    for (const bar of bars) {
      const set = bar.setAttribute.bind(bar);
      bar.setAttribute = (name: string, value: string) => {
        if (name === 'style')
          written.push(1);
        set(name, value);
      };
    }
    const next = () => {
      const due = [...frames.values()];
      frames.clear();
      due.forEach((callback) => callback(0));
    };
    return { frames, next, written, holder };
  }

  test.each([
    ['every request before a frame shares one pass', 40, 0, 1],
    ['one request taken back leaves the pass to the others', 3, 1, 1],
    ['every request taken back asks for no pass', 3, 3, 0],
  ])('%s', (_name, requests, taken_back, passes) => {
    const { frames, next, holder } = page(4);
    set_volume(0.5, false);
    const cancels = Array.from({ length: requests }, () => refresh_players_soon());
    cancels.slice(0, taken_back).forEach((cancel) => cancel());
    expect(frames.size).toBe(passes);
    set_volume(0.25, true);
    // The players the pass reaches show the shared volume again.
    for (const audio of holder.querySelectorAll('audio'))
      audio.volume = 1;
    next();
    const applied = [...holder.querySelectorAll('audio')].every((audio) => audio.volume === 0.25);
    expect(applied).toBe(passes > 0);
    // A request after the frame asks for a frame of its own.
    refresh_players_soon();
    expect(frames.size).toBe(1);
    next();
  });

  test('a pass writes no bar style that is already drawn', () => {
    const { next, written } = page(5);
    set_volume(0.5, false);
    expect(written).toHaveLength(5);
    refresh_players_soon();
    next();
    refresh_players_soon();
    next();
    expect(written).toHaveLength(5);
  });
});
