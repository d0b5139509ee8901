// Serves a page from its own loopback port, opens it in headless Chromium
// and lets the page try to reach the MCP endpoint the ways a hostile web
// page could. Prints what the page could see as one JSON object.
// Environment: MCP_URL, MCP_TOKEN (the page is even given the token),
// CHROMIUM, PROFILE_DIR (a fresh folder for the browser profile).
import { createServer } from "node:http";
import { endBrowser, startHeadlessChromium } from "../../../test-support/src/test_support/headless_chromium.mjs";

const page = `<!doctype html><meta charset="utf-8"><script>
const target = ${JSON.stringify(process.env.MCP_URL)};
const token = ${JSON.stringify(process.env.MCP_TOKEN)};
const body = JSON.stringify({ jsonrpc: "2.0", id: 1, method: "tools/call", params: { name: "echo", arguments: {} } });
const results = {};
async function attempt(name, init) {
  try {
    const response = await fetch(target, init);
    let text = null;
    try { text = await response.text(); } catch (error) { text = null; }
    results[name] = { type: response.type, status: response.status, text };
  } catch (error) {
    results[name] = { error: String(error) };
  }
}
(async () => {
  await attempt("withToken", { method: "POST", headers: { Authorization: "Bearer " + token, "Content-Type": "application/json" }, body });
  await attempt("simple", { method: "POST", headers: { "Content-Type": "text/plain" }, body });
  await attempt("noCors", { method: "POST", mode: "no-cors", headers: { "Content-Type": "text/plain" }, body });
  await attempt("noCorsWithToken", { method: "POST", mode: "no-cors", headers: { Authorization: "Bearer " + token }, body });
  await fetch("/report", { method: "POST", body: JSON.stringify(results) });
})();
</script>`;

let browser = null;
const finish = (report) => {
  process.stdout.write(JSON.stringify(report) + "\n");
  endBrowser(browser);
  server.close();
  process.exit(0);
};

const server = createServer((request, response) => {
  if (request.method === "POST" && request.url === "/report") {
    let text = "";
    request.on("data", (chunk) => (text += chunk));
    request.on("end", () => {
      response.end("ok");
      finish({ pageOrigin: `http://127.0.0.1:${server.address().port}`, results: JSON.parse(text) });
    });
    return;
  }
  response.setHeader("content-type", "text/html; charset=utf-8");
  response.end(page);
});

// Guards against a page that never reports; the test then fails on the error.
setTimeout(() => finish({ error: "the page did not report" }), 120_000).unref();

server.listen(0, "127.0.0.1", () => {
  browser = startHeadlessChromium(process.env.CHROMIUM, process.env.PROFILE_DIR, `http://127.0.0.1:${server.address().port}/`);
  browser.on("exit", (code) => finish({ error: `chromium ended early with ${code}` }));
});
