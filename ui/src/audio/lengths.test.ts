import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { LENGTH_READ, READ_TIMEOUT_MS, read_length, read_length_of, reset_length_reader } from './lengths';

// The one reading element, caught as it is made; jsdom loads nothing, so the
// test answers for it.
let reader: HTMLAudioElement | undefined;
let made = 0;
const answer = (duration: number) => {
  Object.defineProperty(reader!, 'duration', { configurable: true, get: () => duration });
  reader!.dispatchEvent(new Event('loadedmetadata'));
};
const fail = () => reader!.dispatchEvent(new Event('error'));

beforeEach(() => {
  reset_length_reader();
  reader = undefined;
  made = 0;
  const create = document.createElement.bind(document);
  vi.spyOn(document, 'createElement').mockImplementation((name: string, options?: ElementCreationOptions) => {
    const element = create(name, options);
    if (name === 'audio') {
      made += 1;
      reader = element as HTMLAudioElement;
    }
    return element;
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const player_audio = () => {
  const holder = document.createElement('div');
  holder.innerHTML = '<audio></audio>';
  const audio = holder.querySelector('audio')!;
  const told: number[] = [];
  audio.addEventListener(LENGTH_READ, () => told.push(read_length_of(audio)));
  return { audio, told };
};

describe('reading lengths with one element', () => {
  test('one address at a time, in the order asked; one address asked twice is read once for both', () => {
    const [a, b, c] = [player_audio(), player_audio(), player_audio()];
    read_length(a.audio, 'http://m/a.wav');
    read_length(b.audio, 'http://m/b.wav');
    read_length(c.audio, 'http://m/a.wav');
    expect(reader!.getAttribute('src')).toBe('http://m/a.wav');
    answer(20.5);
    expect([a.told, c.told, b.told]).toEqual([[20.5], [20.5], []]);
    expect(reader!.getAttribute('src')).toBe('http://m/b.wav');
    answer(3);
    expect(b.told).toEqual([3]);
    expect(b.audio.getAttribute('data-length')).toBe('3');
    expect(made).toBe(1);
  });

  test.each([
    ['http://m/a.ogg', 'auto'], ['http://m/b.OPUS?v=2', 'auto'], ['http://m/c.oga', 'auto'],
    ['http://m/d.wav', 'metadata'], ['http://m/e.mp3', 'metadata'], ['http://m/ogg/f.flac', 'metadata'],
  ])('%s is read loading %s: WebKitGTK only guesses an Ogg length from its metadata', (address, preload) => {
    read_length(player_audio().audio, address);
    expect(reader!.getAttribute('src')).toBe(address);
    expect(reader!.preload).toBe(preload);
  });

  test.each([
    ['fails to load', () => fail()],
    ['has no finite length', () => answer(Infinity)],
  ])('a sound that %s reads as 0 and the next is read', (_, outcome) => {
    const [a, b] = [player_audio(), player_audio()];
    read_length(a.audio, 'http://m/a.wav');
    read_length(b.audio, 'http://m/b.wav');
    outcome();
    expect(a.told).toEqual([0]);
    expect(reader!.getAttribute('src')).toBe('http://m/b.wav');
  });

  test('a sound that never answers is left unread after the timeout and the next is read', () => {
    vi.useFakeTimers();
    const [a, b] = [player_audio(), player_audio()];
    read_length(a.audio, 'http://m/a.wav');
    read_length(b.audio, 'http://m/b.wav');
    vi.advanceTimersByTime(READ_TIMEOUT_MS);
    expect(a.audio.hasAttribute('data-length')).toBe(false);
    expect(reader!.getAttribute('src')).toBe('http://m/b.wav');
    answer(4);
    expect([a.told, b.told]).toEqual([[], [4]]);
  });

  test('a request taken back is not answered; one waiting is skipped', () => {
    const [a, b, c] = [player_audio(), player_audio(), player_audio()];
    const take_a = read_length(a.audio, 'http://m/a.wav');
    const take_b = read_length(b.audio, 'http://m/b.wav');
    read_length(c.audio, 'http://m/c.wav');
    take_a();
    take_b();
    answer(1);
    expect(a.told).toEqual([]);
    expect(reader!.getAttribute('src')).toBe('http://m/c.wav');
  });
});
