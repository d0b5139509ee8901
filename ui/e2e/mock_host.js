// A stand-in for the object the window injects, for running the built page
// in a browser without the shell. It answers from the scenario that the
// test left in sessionStorage, or, for a scenario with `disk`, passes every
// call to the suite's stand-in shell behind /__host, which works on real
// folders. It records every call and every refusal of the page's security
// policy, and lets the test send events. Loaded before the page's own
// scripts by serve.mjs.
(() => {
  const scenario = JSON.parse(sessionStorage.getItem('mock-scenario') || '{}');
  const media_origin = __MEDIA_ORIGIN__;
  const listeners = new Map();
  const mock = {
    calls: [],
    violations: [],
    maximized: false,
    // Project requests under way, by kind and path, and the most at once (benches).
    in_flight: new Map(),
    most_in_flight: 0,
    emit(event, payload) {
      for (const handler of listeners.get(event) || [])
        handler({ event, payload: payload === undefined ? null : payload });
    },
  };
  document.addEventListener('securitypolicyviolation', (event) => {
    mock.violations.push(`${event.violatedDirective}: ${event.blockedURI || event.sample || ''}`);
  });
  // A scenario's `delay_ms` makes every answer come that much later, as a busy shell's would.
  const later = (value) => (scenario.delay_ms ? new Promise((resolve) => setTimeout(() => resolve(value), scenario.delay_ms)) : Promise.resolve(value));
  const answer = (found) => {
    if (found && typeof found === 'object' && 'reject' in found)
      return later().then(() => Promise.reject(found.reject));
    return later(JSON.stringify(found === undefined ? null : found));
  };
  // Counts a request while it is under way.
  const tracked = (key, promise) => {
    mock.in_flight.set(key, (mock.in_flight.get(key) || 0) + 1);
    mock.most_in_flight = Math.max(mock.most_in_flight, mock.in_flight.get(key));
    const done = () => mock.in_flight.set(key, mock.in_flight.get(key) - 1);
    promise.then(done, done);
    return promise;
  };
  let lists = 0;
  const from_stand_in = async (command, args_json) => {
    const response = await fetch('/__host', { method: 'POST', body: JSON.stringify({ command, args: args_json }) });
    const reply = await response.json();
    // The shell's events reach the page after the answer, as the window sends them.
    setTimeout(() => {
      for (const event of reply.events || [])
        mock.emit(event.name, event.payload);
    }, 0);
    if ('error' in reply)
      throw reply.error;
    return JSON.stringify(reply.value === undefined ? null : reply.value);
  };
  window.__mock = mock;
  window.__TARNWICK__ = {
    platform: scenario.platform || 'linux',
    invokeText(command, args_json) {
      const args = JSON.parse(args_json);
      mock.calls.push({ command, args: args_json });
      if (command === 'window:is_maximized')
        return Promise.resolve(JSON.stringify(mock.maximized));
      if (command.startsWith('window:'))
        return Promise.resolve('null');
      if (scenario.disk)
        return from_stand_in(command, args_json);
      if (command === 'project_request') {
        const kind = args.request.request;
        const requests = scenario.requests || {};
        if (!(kind in requests))
          return Promise.reject(`no answer for ${kind}`);
        let found = requests[kind];
        if (found && typeof found === 'object' && !Array.isArray(found) && args.request.path in (found.by_path || {}))
          found = found.by_path[args.request.path];
        // `vary_lists`: every listing answered differs from the last in its first entry's size.
        if (kind === 'list' && scenario.vary_lists && Array.isArray(found) && found.length > 0)
          found = [{ ...found[0], size: ++lists }, ...found.slice(1)];
        return tracked(`${kind}:${args.request.path ?? ''}`, answer(found));
      }
      const replies = scenario.replies || {};
      if (!(command in replies))
        return Promise.reject(`no answer for ${command}`);
      return answer(replies[command]);
    },
    listen(event, handler) {
      const list = listeners.get(event) || [];
      list.push(handler);
      listeners.set(event, list);
      return Promise.resolve(() => undefined);
    },
    // As the window's bridge does: every byte but the unreserved escaped.
    convertFileSrc(path) {
      return `${media_origin}/${encodeURIComponent(path)}`;
    },
  };
  // The window's own page script moves the window from a drag region; the
  // stand-in does what it asks of the host.
  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || !(event.target instanceof Element) || !event.target.hasAttribute('data-drag-region'))
      return;
    window.__TARNWICK__.invokeText(event.detail === 2 ? 'window:toggle_maximize' : 'window:start_dragging', '{}');
  });
})();
