// The length a page's sound player shows before the person plays it.
//
// WebKitGTK gives every media element that loads a file a media player of
// its own and keeps it, emptied or not, for as long as the element lives;
// each one the engine makes after that costs it across all it keeps. A long
// timeline holds a player per chosen sound: scrolled through with each
// player loading its file, a sound clip starting then held the page for
// 0.8 s. So a page's players load their file only once the person acts on
// them, and one element shared by the whole page reads each sound's length
// in turn, for the player to show.

/** The attribute a held player's audio keeps its length in, in seconds. */
export const KNOWN_LENGTH = 'data-length';
/** Sent to a media element whose length has just been read. */
export const LENGTH_READ = 'tarnwick-length-read';
/** A sound that answers neither way in this long is left unread. */
export const READ_TIMEOUT_MS = 15_000;

/**
 * Whether the file at `address` is an Ogg stream (Vorbis, Opus), whose
 * length WebKitGTK finds only in its last page: told to load the metadata
 * alone it guesses the length from the first pages' bitrate (a 5-second
 * Vorbis file read as 3.04 s, with no durationchange until the sound has
 * played to its end), while loading the whole file gives the exact length.
 */
export function is_ogg_file(address: string): boolean {
  let path = address;
  try {
    path = new URL(address, document.baseURI).pathname;
  } catch {
    // Not an address the engine could load either; read as it stands.
  }
  return /\.(ogg|oga|opus)$/i.test(path);
}

/** The length a media element's file was read to have; 0 while unknown. */
export function read_length_of(media: Element): number {
  const seconds = Number(media.getAttribute(KNOWN_LENGTH));
  return Number.isFinite(seconds) && seconds > 0 ? seconds : 0;
}

// What waits for each address, in the order they were asked.
const waiting = new Map<string, Set<HTMLMediaElement>>();
let reader: HTMLAudioElement | undefined;
let reading: string | undefined;
let timer: ReturnType<typeof setTimeout> | undefined;

function finish(seconds: number | undefined): void {
  const address = reading;
  reading = undefined;
  clearTimeout(timer);
  if (address !== undefined) {
    const asked = waiting.get(address);
    waiting.delete(address);
    for (const media of asked ?? []) {
      // An unreadable sound shows 0:00, as a player whose file fails does.
      media.setAttribute(KNOWN_LENGTH, String(seconds ?? 0));
      media.dispatchEvent(new Event(LENGTH_READ));
    }
  }
  read_next();
}

function the_reader(): HTMLAudioElement {
  if (!reader) {
    reader = document.createElement('audio');
    reader.preload = 'metadata';
    reader.muted = true;
    reader.addEventListener('loadedmetadata', () => {
      const seconds = reader!.duration;
      finish(Number.isFinite(seconds) && seconds > 0 ? seconds : 0);
    });
    reader.addEventListener('error', () => finish(0));
  }
  return reader;
}

function read_next(): void {
  if (reading !== undefined)
    return;
  const next = waiting.keys().next();
  if (next.done)
    return;
  reading = next.value;
  timer = setTimeout(() => {
    // Left unread rather than shown as 0:00: it may answer another time.
    const address = reading;
    if (address !== undefined)
      waiting.delete(address);
    reading = undefined;
    read_next();
  }, READ_TIMEOUT_MS);
  const element = the_reader();
  element.preload = is_ogg_file(next.value) ? 'auto' : 'metadata';
  element.setAttribute('src', next.value);
}

/**
 * Reads the length of the file at `address` for `media`, which then holds
 * it in `data-length` and is sent LENGTH_READ. Asking twice for one element
 * asks once. Answers a function that takes the request back.
 */
export function read_length(media: HTMLMediaElement, address: string): () => void {
  let asked = waiting.get(address);
  if (!asked) {
    asked = new Set();
    waiting.set(address, asked);
  }
  asked.add(media);
  read_next();
  return () => {
    const now = waiting.get(address);
    now?.delete(media);
    if (now?.size === 0 && reading !== address)
      waiting.delete(address);
  };
}

/** Forgets every request and the shared element; for tests. */
export function reset_length_reader(): void {
  clearTimeout(timer);
  waiting.clear();
  reading = undefined;
  reader = undefined;
}
