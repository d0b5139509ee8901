// The one file that touches the object the window injects into the page
// before any script runs. Everything else reaches the host through the
// `HostPort` this file builds, so a change in the injected object's shape
// is a change here alone; tests hand in a port of their own.

import type { WindowCommand } from './page_table';

/** The injected object as the window provides it (`window.__TARNWICK__`). */
export interface InjectedHost {
  /**
   * Runs a command; arguments and answer are JSON text. Rejects with the
   * host's message, as a string or as an Error carrying it.
   */
  invokeText(command: string, args_json: string): Promise<string>;
  /**
   * The same with the arguments' JSON text in pieces to be joined (long
   * arguments), taken from `pieces` only as the parts before them have gone.
   * A piece of bytes stands for its standard base64, which the host writes;
   * each but the last of a run holds a multiple of 3 bytes.
   */
  invokePieces?(command: string, pieces: Iterable<string | Uint8Array>): Promise<string>;
  /**
   * Calls `handler` with each delivery of `event` as `{ event, payload }`,
   * the payload parsed (null when it was not JSON).
   */
  listen(event: string, handler: (delivery: { event?: string; payload?: unknown }) => void): unknown;
  /** The URL under which the web view loads the file at an absolute path. */
  convertFileSrc(path: string): string;
  /** "linux", "windows" or "macos". */
  platform?: string;
  /** "native" when the window records the microphone itself ("capture:" commands). */
  capture?: string;
}

declare global {
  interface Window {
    __TARNWICK__?: InjectedHost;
  }
}


/** What the rest of the page uses of the host. */
export interface HostPort {
  /** Resolves with the parsed answer; rejects with whatever the host rejected with. */
  invoke(command: string, args_json: string): Promise<unknown>;
  /** The same with the answer's JSON text as it came, not parsed. */
  invoke_text?(command: string, args_json: string): Promise<string>;
  /** The same with the JSON text in pieces, where the host takes them so. */
  invoke_pieces?(command: string, pieces: Iterable<string | Uint8Array>): Promise<unknown>;
  /** Delivers each event as an object whose `payload` is the parsed payload. */
  listen(event: string, deliver: (event: { payload?: unknown }) => void): void;
  file_url(path: string): string;
  window_command(command: WindowCommand): Promise<unknown>;
  /** The platform hint, when the host gave one. */
  platform: string | undefined;
  /** The window records the microphone itself. */
  native_capture?: boolean;
}

// The attribute that marks where a press moves the window (the strips). The
// window's own page script acts on it: a primary press on an element that
// carries it starts moving the window, a double press toggles maximised.
export const DRAG_REGION = 'data-drag-region';

function parse_text(text: unknown): unknown {
  if (typeof text !== 'string')
    return text;
  return JSON.parse(text) as unknown;
}

/** The port over the injected object, or undefined when the page runs without one. */
export function bind_injected(target: Window): HostPort | undefined {
  const host = target.__TARNWICK__;
  if (!host)
    return undefined;
  const answered_text = async (sent: () => Promise<string>) => {
    try {
      return await sent();
    } catch (reason) {
      // WebKit rejects a message handler's promise with an Error whose
      // message is the text the host replied with.
      throw reason instanceof Error ? reason.message : reason;
    }
  };
  const answered = async (sent: () => Promise<string>) => parse_text(await answered_text(sent));
  const pieces = host.invokePieces?.bind(host);
  const port: HostPort = {
    invoke: (command, args_json) => answered(() => host.invokeText(command, args_json)),
    invoke_text: (command, args_json) => answered_text(() => host.invokeText(command, args_json)),
    invoke_pieces: pieces ? (command, parts) => answered(() => pieces(command, parts)) : undefined,
    listen: (event, deliver) => {
      host.listen(event, (delivery) => deliver({ payload: delivery?.payload ?? null }));
    },
    file_url: (path) => host.convertFileSrc(path),
    window_command: (command) => port.invoke(`window:${command}`, '{}'),
    platform: host.platform,
    native_capture: host.capture === 'native',
  };
  return port;
}
