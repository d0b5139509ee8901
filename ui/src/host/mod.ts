// The host bridge: the only way the page reaches the shell. Commands and
// requests answer `Answer` values whose failure is already the text to
// show; views call the typed wrappers named after the shell's commands.

import { type Answer, type Decoder, decode } from './decode';
import { type HostPort, bind_injected } from './bridge';
import { type NativeCapture, native_capture_port } from './capture';

export type { HostPort } from './bridge';
import { type Json, json_pieces, json_text } from './json_text';
import { type WindowCommand, shell_command_wrappers } from './page_table';
import { type RequestAnswer, type RequestKind, type RequestOf, answer_decoder } from './requests';

export type { Answer } from './decode';

let port: HostPort | undefined;

/** Binds the bridge to the injected host object, or to `given` (tests, benches). */
export function connect_host(given?: HostPort): void {
  port = given ?? bind_injected(window);
  capture = undefined;
}

function host(): HostPort {
  if (!port)
    throw new Error('the host bridge is not connected');
  return port;
}

let capture: NativeCapture | undefined;

/** The window's own microphone, when it records sound itself; else undefined. */
export function native_capture(): NativeCapture | undefined {
  if (!port?.native_capture)
    return undefined;
  capture ??= native_capture_port(port);
  return capture;
}

/** The platform hint the host gave, or undefined. */
export function host_platform(): string | undefined {
  return port?.platform;
}

/** The text of a rejection: a string as it is, else its JSON text. */
export function error_text(value: unknown): string {
  if (typeof value === 'string')
    return value;
  try {
    const written = JSON.stringify(value);
    if (typeof written === 'string')
      return written;
  } catch {
    // Cycles and big integers have no JSON text.
  }
  return 'something went wrong';
}

// One piece goes as the text it is; more go to a host that takes pieces as
// they come, a take's audio as its bytes, whose base64 the host writes;
// else the text is joined.
function send_args(port: HostPort, name: string, args: Json): Promise<unknown> {
  if (!port.invoke_pieces)
    return port.invoke(name, json_text(args));
  const pieces = json_pieces(args, true);
  const first = pieces.next();
  const second = pieces.next();
  if (second.done && typeof first.value === 'string')
    return port.invoke(name, first.value);
  const all = (function* () {
    if (!first.done)
      yield first.value;
    if (!second.done)
      yield second.value;
    yield* { [Symbol.iterator]: () => pieces };
  })();
  return port.invoke_pieces(name, all);
}

export async function call_command<T>(name: string, args: { [key: string]: Json }, answer: Decoder<T>): Promise<Answer<T>> {
  let resolved: unknown;
  try {
    const port = host();
    resolved = await send_args(port, name, args);
  } catch (reason) {
    return { ok: false, error: error_text(reason) };
  }
  return decode(answer, resolved);
}

export function project_call<K extends RequestKind>(request: RequestOf<K>): Promise<Answer<RequestAnswer<K>>> {
  return call_command('project_request', { request: request as unknown as Json }, answer_decoder(request.request));
}

/** Subscribes for the life of the page; each handler reads its own payload. */
export function listen_event(name: string, handler: (payload: unknown) => void): void {
  try {
    host().listen(name, (event) => {
      let payload: unknown = null;
      try {
        payload = event.payload ?? null;
      } catch {
        payload = null;
      }
      handler(payload);
    });
  } catch {
    // A subscription that fails leaves the page without that event.
  }
}

export function window_command(name: Exclude<WindowCommand, 'is_maximized'>): void {
  try {
    void host().window_command(name).catch(() => undefined);
  } catch {
    // A window that cannot be moved or closed simply stays.
  }
}

export async function window_is_maximized(): Promise<boolean> {
  try {
    return (await host().window_command('is_maximized')) === true;
  } catch {
    return false;
  }
}

/**
 * The URL of a project file. A backslash joins only under a Windows host,
 * where it is the separator; on Linux it is an ordinary file-name character
 * and the root is joined with "/".
 */
export function asset_url(root: string, path: string): string {
  const separator = host_platform() === 'windows' && root.includes('\\') ? '\\' : '/';
  const absolute = path === '' ? root : root + separator + path.replaceAll('/', separator);
  return host().file_url(absolute);
}

// The shell's commands, by name, with their arguments and answers: the
// wrappers follow from the page table.
export const commands = shell_command_wrappers(call_command);
