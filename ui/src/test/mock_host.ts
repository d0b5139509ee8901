// A host for tests: answers commands from a table (through JSON text, as
// the real bridge does), records every call and delivers events on demand.
import type { HostPort } from '../host/bridge';
import type { WindowCommand } from '../host/page_table';
import { connect_host } from '../host/mod';

export type Reply = unknown | ((args: Record<string, unknown>) => unknown);

export class Rejection {
  constructor(readonly reason: unknown) {}
}

export interface Call {
  command: string;
  args: Record<string, unknown>;
  /** The argument text exactly as sent. */
  text: string;
}

export class MockHost implements HostPort {
  calls: Call[] = [];
  /** Absent unless a test sets it: a host that takes its arguments in pieces. */
  invoke_pieces?: HostPort['invoke_pieces'];
  replies = new Map<string, Reply>();
  listeners = new Map<string, ((event: { payload?: unknown }) => void)[]>();
  maximized = false;
  platform: string | undefined;
  /** Requests of `project_request` by kind. */
  requests = new Map<string, Reply>();

  constructor(platform?: string) {
    this.platform = platform;
  }

  reply(command: string, reply: Reply): this {
    this.replies.set(command, reply);
    return this;
  }

  request(kind: string, reply: Reply): this {
    this.requests.set(kind, reply);
    return this;
  }

  async invoke(command: string, args_json: string): Promise<unknown> {
    const args = JSON.parse(args_json) as Record<string, unknown>;
    this.calls.push({ command, args, text: args_json });
    let reply: Reply;
    if (command === 'project_request') {
      const request = args['request'] as Record<string, unknown>;
      const kind = String(request['request']);
      if (!this.requests.has(kind))
        throw `no reply for request ${kind}`;
      reply = this.requests.get(kind);
      if (typeof reply === 'function')
        reply = (reply as (a: Record<string, unknown>) => unknown)(request);
    } else if (command.startsWith('window:')) {
      if (command === 'window:is_maximized')
        return this.maximized;
      return null;
    } else {
      if (!this.replies.has(command))
        throw `no reply for ${command}`;
      reply = this.replies.get(command);
      if (typeof reply === 'function')
        reply = (reply as (a: Record<string, unknown>) => unknown)(args);
    }
    const value = await reply;
    if (value instanceof Rejection)
      throw value.reason;
    // Through text, as the window passes answers.
    return value === undefined ? null : JSON.parse(JSON.stringify(value));
  }

  listen(event: string, deliver: (event: { payload?: unknown }) => void): void {
    const list = this.listeners.get(event) ?? [];
    list.push(deliver);
    this.listeners.set(event, list);
  }

  /** Delivers an event; `without_payload` sends an object with no payload property. */
  emit(event: string, payload?: unknown, without_payload = false): void {
    for (const deliver of this.listeners.get(event) ?? [])
      deliver(without_payload ? {} : { payload });
  }

  file_url(path: string): string {
    return 'http://127.0.0.1:9/media/' + encodeURIComponent(path);
  }

  window_command(command: WindowCommand): Promise<unknown> {
    return this.invoke(`window:${command}`, '{}');
  }

  commands(): string[] {
    return this.calls.map((call) => call.command);
  }
}

export function use_mock_host(platform?: string): MockHost {
  const host = new MockHost(platform);
  connect_host(host);
  return host;
}

/** Lets every pending promise and microtask run. */
export async function settle(rounds = 10): Promise<void> {
  for (let i = 0; i < rounds; i += 1)
    await new Promise((resolve) => setTimeout(resolve, 0));
}

export function project(root: string, extra: Record<string, unknown> = {}): Record<string, unknown> {
  return { name: root.split('/').pop(), root, ...extra };
}

export function entry(path: string, kind = 'file', extra: Record<string, unknown> = {}): Record<string, unknown> {
  const name = path.split('/').pop() ?? path;
  return { name, path, kind, media: kind === 'file' ? 'text' : 'other', hidden: name.startsWith('.'), ...extra };
}
