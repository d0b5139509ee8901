// A stand-in for the object the window injects, for running the built page
// in a browser without the shell: the host double answering from the
// scenario that the test left in sessionStorage, or, for a scenario with
// `disk`, passing every call to the suite's stand-in shell behind /__host,
// which works on real folders. It also records every refusal of the page's
// security policy. serve.mjs bundles it and loads it before the page's own
// scripts; the test reaches it as `window.__mock`.
import type { InjectedHost } from '../src/host/bridge';
import { HostDouble, Rejection } from './host_double';

declare const __MEDIA_ORIGIN__: string;

interface Scenario {
  platform?: string;
  /** Every call goes to the stand-in shell. */
  disk?: boolean;
  /** Every answer comes that much later, as a busy shell's would. */
  delay_ms?: number;
  /** Every listing answered differs from the last in its first entry's size. */
  vary_lists?: boolean;
  /** Answers by command; `{ reject }` refuses with its text. */
  replies?: Record<string, unknown>;
  /** Answers to project requests by kind; `{ by_path }` answers by the request's path. */
  requests?: Record<string, unknown>;
}

class PageDouble extends HostDouble {
  violations: string[] = [];
  // Project requests under way, by kind and path, and the most at once (benches).
  in_flight = new Map<string, number>();
  most_in_flight = 0;

  // Counts a request while it is under way.
  tracked(key: string, promise: Promise<unknown>): Promise<unknown> {
    this.in_flight.set(key, (this.in_flight.get(key) ?? 0) + 1);
    this.most_in_flight = Math.max(this.most_in_flight, this.in_flight.get(key)!);
    const done = () => this.in_flight.set(key, this.in_flight.get(key)! - 1);
    promise.then(done, done);
    return promise;
  }
}

const scenario = JSON.parse(sessionStorage.getItem('mock-scenario') || '{}') as Scenario;
const mock = new PageDouble(scenario.platform || 'linux');
document.addEventListener('securitypolicyviolation', (event) => {
  mock.violations.push(`${event.violatedDirective}: ${event.blockedURI || event.sample || ''}`);
});

const later = (value: unknown) => (scenario.delay_ms
  ? new Promise((resolve) => setTimeout(() => resolve(value), scenario.delay_ms)) : Promise.resolve(value));
const refused = (found: unknown) => (found && typeof found === 'object' && 'reject' in found ? new Rejection(found.reject) : found);

for (const [command, found] of Object.entries(scenario.replies ?? {}))
  mock.reply(command, () => later(refused(found)));
let lists = 0;
for (const [kind, given] of Object.entries(scenario.requests ?? {})) {
  mock.request(kind, (request: Record<string, unknown>) => {
    let found = given;
    const by_path = (found && typeof found === 'object' && !Array.isArray(found) ? (found as { by_path?: object }).by_path : undefined) ?? {};
    if (String(request['path']) in by_path)
      found = (by_path as Record<string, unknown>)[String(request['path'])];
    if (kind === 'list' && scenario.vary_lists && Array.isArray(found) && found.length > 0)
      found = [{ ...found[0], size: ++lists }, ...found.slice(1)];
    return mock.tracked(`${kind}:${String(request['path'] ?? '')}`, later(refused(found)));
  });
}
if (scenario.disk) {
  mock.forward = async (command, args_json) => {
    const response = await fetch('/__host', { method: 'POST', body: JSON.stringify({ command, args: args_json }) });
    const reply = await response.json() as { value?: unknown; error?: unknown; events?: { name: string; payload: unknown }[] };
    // The shell's events reach the page after the answer, as the window sends them.
    setTimeout(() => {
      for (const event of reply.events ?? [])
        mock.emit(event.name, event.payload);
    }, 0);
    if ('error' in reply)
      throw reply.error;
    return reply.value;
  };
}

const media_origin = __MEDIA_ORIGIN__;
const injected: InjectedHost = {
  platform: mock.platform,
  invokeText: async (command, args_json) => JSON.stringify(await mock.answer(command, args_json)),
  listen(event, handler) {
    mock.listen(event, handler);
    return Promise.resolve(() => undefined);
  },
  // As the window's bridge does: every byte but the unreserved escaped.
  convertFileSrc: (path) => `${media_origin}/${encodeURIComponent(path)}`,
};
Object.assign(window, { __mock: mock, __TARNWICK__: injected });
// The window's own page script moves the window from a drag region; the
// stand-in does what it asks of the host.
document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || !(event.target instanceof Element) || !event.target.hasAttribute('data-drag-region'))
    return;
  void injected.invokeText(event.detail === 2 ? 'window:toggle_maximize' : 'window:start_dragging', '{}');
});
