// Stand-in for the front end until ui/ is built: shows the window strip
// and what the host gave the page, so the window can be checked by eye and
// by the end-to-end tests.
import { describe } from "./status.js";

export async function start(options) {
  const strip = document.createElement("div");
  strip.className = "strip";
  strip.dataset.dragRegion = "";
  strip.setAttribute("data-testid", "window-strip");
  for (const [label, command] of [["–", "window:minimize"], ["□", "window:toggle_maximize"], ["✕", "window:close"]]) {
    const button = document.createElement("button");
    button.textContent = label;
    button.addEventListener("click", () => window.__TARNWICK__.invoke(command, {}).catch(() => {}));
    strip.append(button);
  }
  const main = document.createElement("main");
  const logo = document.createElement("img");
  logo.src = "logo.png";
  logo.alt = "";
  const title = document.createElement("h1");
  title.textContent = "Tarnwick Ossel";
  const status = document.createElement("div");
  status.id = "status";
  main.append(logo, title, status);
  document.body.append(strip, main);

  let answer = "no module";
  try {
    const { instance } = await WebAssembly.instantiateStreaming(fetch(options.module_or_path));
    answer = String(instance.exports.answer());
  } catch (error) {
    answer = "module failed: " + error;
  }
  status.textContent = describe(window.__TARNWICK__, answer);
  document.documentElement.dataset.ready = "1";
}
