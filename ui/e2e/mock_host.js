// A stand-in for the object the window injects, for running the built page
// in a browser without the shell. It answers from the scenario that the
// test left in sessionStorage, records every call, and lets the test send
// events. Loaded before the page's own scripts by serve.mjs.
(() => {
  const scenario = JSON.parse(sessionStorage.getItem('mock-scenario') || '{}');
  const listeners = new Map();
  const mock = {
    calls: [],
    maximized: false,
    emit(event, payload) {
      for (const handler of listeners.get(event) || [])
        handler({ event, payload: payload === undefined ? null : payload });
    },
  };
  const answer = (found) => {
    if (found && typeof found === 'object' && 'reject' in found)
      return Promise.reject(found.reject);
    return Promise.resolve(JSON.stringify(found === undefined ? null : found));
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
      if (command === 'project_request') {
        const kind = args.request.request;
        const requests = scenario.requests || {};
        if (!(kind in requests))
          return Promise.reject(`no answer for ${kind}`);
        const found = requests[kind];
        return answer(found && typeof found === 'object' && !Array.isArray(found) && args.request.path in (found.by_path || {})
          ? found.by_path[args.request.path] : found);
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
    convertFileSrc(path) {
      return `${location.origin}/__media/${encodeURIComponent(path)}`;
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
