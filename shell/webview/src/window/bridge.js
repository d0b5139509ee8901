// The page's host bridge, injected into the main world of the top frame
// before any page script runs. It holds no right of its own: commands go
// through the relay of the isolated world (relay.js), which alone can reach
// the host, and the host checks the page that sends them.
//
//   window.__TARNWICK__.platform          "linux": the window has no system
//                                         title bar, the page draws its own
//                                         caption buttons
//   window.__TARNWICK__.capture           "native": the window records the
//                                         microphone itself ("capture:open",
//                                         "capture:list", "capture:start",
//                                         "capture:stop", "capture:close";
//                                         events "capture-level" and
//                                         "capture-lost"); "page": the page
//                                         uses its media devices
//   window.__TARNWICK__.invoke(name, args)
//       Promise of the command's answer (the host's JSON, parsed); rejects
//       with the host's message text (a string). `args` is sent as JSON
//       text, so its key order arrives intact.
//   window.__TARNWICK__.invokeText(name, argsJson)
//       the same with the arguments and the answer as JSON text, for a
//       caller that writes and reads the JSON itself (large takes and
//       timelines are then not parsed and written twice).
//   window.__TARNWICK__.invokePieces(name, pieces)
//       invokeText with the arguments' JSON text as pieces to be joined
//       (any iterable, pulled only as the parts before have gone), so a
//       long one is never joined in the page. A piece that is a Uint8Array
//       stands for its standard base64, which the host writes: the page
//       never makes the text. Each such piece but the last of a run must
//       hold a multiple of 3 bytes.
//   window.__TARNWICK__.listen(name, handler)
//       calls handler({ event, payload }) for each event `name` the host
//       sends; answers a Promise of a function that stops listening.
//   window.__TARNWICK__.convertFileSrc(path)
//       the media server's URL of an absolute file path, every byte of
//       the path's UTF-8 but A-Z a-z 0-9 - . _ ~ percent-encoded.
//
// Window commands are invoked like the others: "window:minimize",
// "window:toggle_maximize", "window:close", "window:is_maximized",
// "window:start_dragging". A primary-button press directly on an element
// with the attribute data-drag-region starts moving the window; a double
// press toggles maximized.
(() => {
  "use strict";
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, "__TARNWICK__"))
    return;
  const mediaBase = __MEDIA_BASE__;
  const capture = __CAPTURE__;
  const hex = "0123456789ABCDEF";
  const encoder = new TextEncoder();
  const calls = new Map();
  const listeners = new Map();
  const post = window.fetch.bind(window);
  let nextCall = 1;
  let nextListener = 1;

  function convertFileSrc(path) {
    let out = "";
    for (const byte of encoder.encode(String(path))) {
      const unreserved = (byte >= 0x41 && byte <= 0x5a) || (byte >= 0x61 && byte <= 0x7a) || (byte >= 0x30 && byte <= 0x39)
        || byte === 0x2d || byte === 0x2e || byte === 0x5f || byte === 0x7e;
      out += unreserved ? String.fromCharCode(byte) : "%" + hex[byte >> 4] + hex[byte & 15];
    }
    return mediaBase + out;
  }

  // Resolves with the answer's JSON text. `pieces` iterates the arguments'
  // JSON in pieces to be joined. Arguments longer than a part go over in
  // parts, one task each, and the call itself carries the last: a take's
  // audio of a hundred megabytes then never holds the page, nor is it
  // copied whole. Pieces are pulled only as the parts before them have gone,
  // so a caller's pieces made as they are asked for never pile up.
  const part = 4 * 1024 * 1024;
  function send(command, pieces) {
    return new Promise((resolve, reject) => {
      const name = String(command);
      const id = nextCall++;
      calls.set(id, { resolve, reject });
      const source = pieces[Symbol.iterator]();
      // What is left of the last piece pulled.
      let held = "";
      let ended = false;
      // Short pieces run together up to a part; a long one goes alone, a
      // part at a time (slices of a flat string share its characters).
      const nextPart = () => {
        let small = "";
        for (;;) {
          if (held === "") {
            const got = source.next();
            if (got.done) {
              ended = true;
              return small;
            }
            held = got.value instanceof Uint8Array ? got.value : String(got.value);
            if (held.length === 0) {
              held = "";
              continue;
            }
          }
          if (typeof held !== "string") {
            if (small)
              return small;
            const bytes = held;
            held = "";
            return bytes;
          }
          if (small.length + held.length <= part) {
            small += held;
            held = "";
            continue;
          }
          if (small)
            return small;
          const out = held.slice(0, part);
          held = held.slice(part);
          return out;
        }
      };
      const fail = (error) => {
        partTaken.delete(id);
        calls.delete(id);
        reject(String(error && error.message ? error.message : error));
      };
      const step = () => {
        try {
          const text = nextPart();
          if (typeof text !== "string") {
            // Posted as the body of a request to the app itself; the host
            // writes its base64 into the call's arguments.
            post("/__call-part?call=" + id, { method: "POST", body: text }).then(async (response) => {
              if (!response.ok)
                throw await response.text();
              setTimeout(step, 0);
            }).catch(fail);
            return;
          }
          if (ended && held === "") {
            partTaken.delete(id);
            document.dispatchEvent(new CustomEvent("tarnwick-call", { detail: id + "\n" + name.length + "\n" + name + text }));
            return;
          }
          // The part alone as the event's detail: joined to anything, it
          // would be copied whole again to be read.
          document.dispatchEvent(new CustomEvent("tarnwick-call-part", { detail: String(id) }));
          document.dispatchEvent(new CustomEvent("tarnwick-call-part-text", { detail: text }));
        } catch (error) {
          fail(error);
        }
      };
      // The relay says when the host has taken a part; the next waits for it.
      partTaken.set(id, step);
      step();
    });
  }

  function invoke(command, args) {
    let text;
    try {
      text = JSON.stringify(args === undefined ? {} : args);
    } catch (error) {
      return Promise.reject(String(error && error.message ? error.message : error));
    }
    if (text === undefined)
      text = "null";
    return send(command, [text]).then((answer) => {
      try {
        return JSON.parse(answer);
      } catch (error) {
        throw String(error && error.message ? error.message : error);
      }
    });
  }

  function invokeText(command, argsJson) {
    return send(command, [String(argsJson)]);
  }

  function invokePieces(command, pieces) {
    try {
      return send(command, pieces);
    } catch (error) {
      return Promise.reject(String(error && error.message ? error.message : error));
    }
  }

  const partTaken = new Map();
  document.addEventListener("tarnwick-part-taken", (event) => {
    const step = partTaken.get(Number(event.detail));
    if (step)
      setTimeout(step, 0);
  });

  // An answer comes as two events: its call number and whether it is a
  // success, then its text alone (a long one is then never copied to be cut
  // out of a longer detail).
  let answering = null;
  document.addEventListener("tarnwick-answer", (event) => {
    const detail = event.detail;
    answering = typeof detail === "string" ? detail : null;
  });
  document.addEventListener("tarnwick-answer-text", (event) => {
    const head = answering;
    answering = null;
    const text = event.detail;
    if (head === null || typeof text !== "string")
      return;
    const id = Number(head.slice(1));
    const call = calls.get(id);
    if (!call)
      return;
    calls.delete(id);
    if (head[0] !== "1")
      call.reject(text);
    else
      call.resolve(text);
  });

  function listen(event, handler) {
    const name = String(event);
    const id = nextListener++;
    if (!listeners.has(name))
      listeners.set(name, new Map());
    listeners.get(name).set(id, handler);
    return Promise.resolve(() => {
      const handlers = listeners.get(name);
      if (handlers)
        handlers.delete(id);
    });
  }

  function deliver(name, payloadText) {
    const handlers = listeners.get(name);
    if (!handlers)
      return;
    let payload = null;
    try {
      payload = JSON.parse(payloadText);
    } catch (error) {
      payload = null;
    }
    for (const handler of [...handlers.values()]) {
      try {
        handler({ event: name, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !(event.target instanceof Element) || !event.target.hasAttribute("data-drag-region"))
      return;
    invoke(event.detail === 2 ? "window:toggle_maximize" : "window:start_dragging", {}).catch(() => {});
  });

  const hidden = { enumerable: false, configurable: false, writable: false };
  Object.defineProperty(window, "__TARNWICK__", { ...hidden, value: Object.freeze({ platform: "linux", capture, invoke, invokeText, invokePieces, listen, convertFileSrc }) });
  Object.defineProperty(window, "__TARNWICK_DELIVER__", { ...hidden, value: deliver });
})();
