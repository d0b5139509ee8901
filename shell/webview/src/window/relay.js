// The relay between the page's bridge and the host. It runs in a world of
// its own in the top frame only: the host's message handler exists in this
// world alone, so neither a subframe nor any script of the page can post
// to it directly.
(() => {
  "use strict";
  if (window.top !== window || location.origin !== "tarnwick://app")
    return;
  const host = window.webkit.messageHandlers.tarnwick;
  // The answer's text goes alone as an event's detail, after its call number
  // and outcome: joined to them, a long text would be copied whole to be
  // cut out again.
  function answer(id, ok, text) {
    document.dispatchEvent(new CustomEvent("tarnwick-answer", { detail: (ok ? "1" : "0") + id }));
    document.dispatchEvent(new CustomEvent("tarnwick-answer-text", { detail: text }));
  }
  document.addEventListener("tarnwick-call", (event) => {
    const detail = event.detail;
    if (typeof detail !== "string")
      return;
    const first = detail.indexOf("\n");
    const second = detail.indexOf("\n", first + 1);
    const id = detail.slice(0, first);
    const length = Number(detail.slice(first + 1, second));
    const name = detail.slice(second + 1, second + 1 + length);
    const args = detail.slice(second + 1 + length);
    host.postMessage([name, args, id]).then(
      (text) => answer(id, true, typeof text === "string" ? text : "null"),
      (error) => answer(id, false, error && error.message !== undefined ? String(error.message) : String(error)));
  });
  // A part of a long call's arguments, kept by the host until the call: its
  // call number, then its text alone.
  let partOf = null;
  document.addEventListener("tarnwick-call-part", (event) => {
    partOf = typeof event.detail === "string" ? event.detail : null;
  });
  document.addEventListener("tarnwick-call-part-text", (event) => {
    const id = partOf;
    partOf = null;
    if (id === null || typeof event.detail !== "string")
      return;
    // The next part goes once the host has this one: no more than one part
    // of a long call waits in the page at a time.
    const taken = () => document.dispatchEvent(new CustomEvent("tarnwick-part-taken", { detail: id }));
    host.postMessage(["", event.detail, id]).then(taken, taken);
  });
})();
