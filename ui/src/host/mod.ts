// The host bridge: the only way the page reaches the shell. Commands and
// requests answer `Answer` values whose failure is already the text to
// show; views call the typed wrappers named after the shell's commands.

import { type Decoder, decode, list, text, unit } from './decode';
import { type HostPort, type WindowCommand, bind_injected } from './bridge';
import { type NativeCapture, native_capture_port } from './capture';

export type { HostPort } from './bridge';
import { type Json, json_pieces, json_text } from './json_text';
import { type RequestAnswer, type RequestKind, type RequestOf, answer_decoder } from './requests';
import {
  type Agent, type SettingKey, decode_agent_setup, decode_mcp_status, decode_project_info,
  decode_project_info_or_none, decode_saved_settings, decode_settings_or_none,
} from './types';

export type Answer<T> = { ok: true; value: T } | { ok: false; error: string };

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

// The shell's commands, by name, with their arguments and answers.
export const commands = {
  project_list: () => call_command('project_list', {}, list(decode_project_info)),
  project_current: () => call_command('project_current', {}, decode_project_info_or_none),
  project_open: (path: string) => call_command('project_open', { path }, decode_project_info),
  project_mark: (path: string, pinned: boolean | null, done: boolean | null) =>
    call_command('project_mark', { path, pinned, done }, unit),
  project_forget: (path: string) => call_command('project_forget', { path }, unit),
  fs_import: (sources: string[], folder: string) => call_command('fs_import', { sources, folder }, list(text)),
  fs_reveal: (path: string) => call_command('fs_reveal', { path }, unit),
  open_link: (url: string) => call_command('open_link', { url }, unit),
  export_timeline: (path: string) => call_command('export_timeline', { path }, text),
  settings: () => call_command('settings', {}, decode_settings_or_none),
  settings_change: (change: Partial<Record<SettingKey, boolean>>) =>
    call_command('settings_change', { change }, decode_saved_settings),
  mcp_status: () => call_command('mcp_status', {}, decode_mcp_status),
  agent_setups: () => call_command('agent_setups', {}, list(decode_agent_setup)),
  agent_link: (agent: Agent) => call_command('agent_link', { agent }, decode_agent_setup),
};
