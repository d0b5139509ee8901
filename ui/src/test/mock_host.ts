// A host for tests: the shared host double (answers commands from a table
// through JSON text, as the real bridge does, records every call and
// delivers events on demand) as the front end's port.
import type { HostPort } from '../host/bridge';
import type { WindowCommand } from '../host/page_table';
import { connect_host } from '../host/mod';
import { HostDouble } from '../../e2e/host_double';

export { Rejection, type Call, type Reply } from '../../e2e/host_double';

export class MockHost extends HostDouble implements HostPort {
  /** Absent unless a test sets it: a host that takes its arguments in pieces. */
  invoke_pieces?: HostPort['invoke_pieces'];

  invoke(command: string, args_json: string): Promise<unknown> {
    return this.answer(command, args_json);
  }

  file_url(path: string): string {
    return 'http://127.0.0.1:9/media/' + encodeURIComponent(path);
  }

  window_command(command: WindowCommand): Promise<unknown> {
    return this.invoke(`window:${command}`, '{}');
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
