// Pages in the real window: an agent's hostile page as the front end's
// renderer writes it, under the window's own policy and engine; and the
// review flows end to end, with the official MCP SDK client as the agent.
// The flows need the shell's project commands and the agent's file tools;
// a program without one fails them under CI and skips them elsewhere,
// saying which is missing.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, existsSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { after, before, describe, test } from "node:test";
import { hostile_page } from "../hostile_page.mjs";
import { connectAgent, endpointFile, makeHome, missingPeer, openWindow, skipOrFail } from "../../../test-support/e2e/harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, "../../..");
const program = process.env.TARNWICK_APP;
const build = program ? dirname(dirname(program)) : join(root, "build");
const coreDir = join(build, "wasm-core");
const missing = missingPeer()
  ?? (program ? null : "TARNWICK_APP is not set (run through ctest)")
  ?? (existsSync(join(root, "ui/node_modules")) ? null : "ui/node_modules is missing (scripts/setup.sh)");
// A build made without the WebAssembly core (TARNWICK_WASM=OFF, as the
// sanitizer build is) has no front end to draw pages with.
const noCore = existsSync(join(coreDir, "tarnwick_core.wasm")) ? null : `this build has no WebAssembly core (${coreDir})`;

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// The front end's renderer, bundled for Node.js with the front end's tools.
async function loadRenderer(folder) {
  const fromUi = createRequire(join(root, "ui/package.json"));
  const { build: viteBuild } = await import(pathToFileURL(fromUi.resolve("vite")).href);
  const entry = join(folder, "entry.ts");
  writeFileSync(entry, [
    `export { load_core } from ${JSON.stringify(join(root, "ui/src/lib/core"))};`,
    `export { render_markdown } from ${JSON.stringify(join(root, "ui/src/markdown/render"))};`,
    `export { NO_MARKS } from ${JSON.stringify(join(root, "ui/src/marks/marks"))};`,
  ].join("\n"));
  await viteBuild({
    configFile: false, logLevel: "warn", root: join(root, "ui"),
    resolve: { alias: { "tarnwick-core-wasm": join(coreDir, "tarnwick_core.mjs") } },
    ssr: { noExternal: true },
    build: { outDir: join(folder, "out"), emptyOutDir: true, target: "node20", ssr: entry, rollupOptions: { output: { entryFileNames: "entry.mjs" } } },
  });
  const renderer = await import(pathToFileURL(join(folder, "out/entry.mjs")).href);
  const core = await renderer.load_core(readFileSync(join(coreDir, "tarnwick_core.wasm")));
  return (text) => renderer.render_markdown(text, "tarnwick", renderer.NO_MARKS, {
    core, asset_url: (path) => `http://127.0.0.1:9/${path}`, sound_player: () => "",
  });
}

// Another site on loopback: any request reaching it was loaded by the page.
async function otherSite() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    response.end("");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { requests, origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

describe("a hostile page in the real window", () => {
  let app;
  let home;
  let work;
  let site;

  before(async () => {
    if (missing || noCore)
      return;
    work = mkdtempSync(join(tmpdir(), "tarnwick-pages-e2e-"));
    home = makeHome();
    site = await otherSite();
    app = await openWindow({ binary: program, env: home.env });
    await app.waitFor("return !!document.querySelector('[data-testid=app]')");
  });

  after(async () => {
    if (app)
      await app.close();
    site?.close();
    home?.cleanup();
    if (work)
      rmSync(work, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  });

  test("runs nothing and loads nothing; raw HTML shows as text and an outside picture is a link", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    if (noCore)
      return t.skip(noCore);
    const render = await loadRenderer(work);
    const html = render(hostile_page(site.origin));
    await app.driver.executeScript(`
      const page = document.createElement("article");
      page.className = "markdown";
      page.id = "hostile";
      // Over the welcome page, so the screenshot shows it.
      page.style.cssText = "position: fixed; inset: 60px 120px auto; z-index: 99; padding: 24px; background: #0a0b0e";
      page.innerHTML = arguments[0];
      document.body.append(page);
      for (const link of page.querySelectorAll("a"))
        link.click();
      page.dispatchEvent(new MouseEvent("mouseover", { bubbles: true }));
      for (const element of page.querySelectorAll("*"))
        element.dispatchEvent(new MouseEvent("mouseover", { bubbles: true }));`, html);
    await sleep(1200);
    const state = await app.driver.executeScript(`
      const page = document.getElementById("hostile");
      return {
        pwned: window.__pwned ?? null,
        location: location.href,
        text: page.textContent,
        images: page.querySelectorAll("img").length,
        frames: page.querySelectorAll("iframe").length,
        scripts: page.querySelectorAll("script").length,
        links: [...page.querySelectorAll("a")].map((link) => [link.textContent, link.getAttribute("href")]),
      };`);
    assert.equal(state.pwned, null);
    assert.deepEqual(site.requests, [], "nothing reached the other site");
    assert.equal(state.location, "tarnwick://app/index.html");
    assert.deepEqual([state.images, state.frames, state.scripts], [0, 0, 0]);
    assert.ok(state.text.includes("<script>window.__pwned") && state.text.includes("<div onmouseover"), "raw HTML is text");
    assert.deepEqual(state.links, [["a script link", ""], ["a page", ""], ["outside picture", `${site.origin}/outside.png`]]);
    await app.screenshot("pages-hostile");
  });
});

// What the flows need of the program, or why they cannot run yet.
async function unavailable(app, home) {
  const opened = await app.call("project_open", { path: home.root });
  if (!opened.ok && /not found/.test(String(opened.error)))
    return "the program has no project_open command";
  if (!existsSync(endpointFile(home)))
    return "the program writes no mcp.json: the MCP endpoint is not started";
  const listed = await app.waitFor("return !!document.querySelector('[data-testid=page-row]')", 5000).catch(() => false);
  if (!listed)
    return "the front end draws no list of the project's pages (data-testid=page-row)";
  return null;
}

async function agent(home) {
  const client = await connectAgent(home, "pages-e2e");
  return {
    client,
    async write(path, content) {
      const answer = await client.callTool({ name: "write_text_file", arguments: { path, content } });
      const text = answer.content?.map((part) => part.text ?? "").join("") ?? "";
      assert.ok(!answer.isError, text);
    },
  };
}

describe("review flows with the agent", () => {
  let app;
  let home;
  let why;
  let peer;

  before(async () => {
    if (missing || noCore)
      return;
    home = makeHome();
    mkdirSync(join(home.root, "tarnwick"), { recursive: true });
    writeFileSync(join(home.root, "tarnwick", "project.json"), JSON.stringify({ title: "Trip", pages: ["Plan.md", "Notes.md"] }, null, 2) + "\n");
    writeFileSync(join(home.root, "tarnwick", "Plan.md"), "# Plan\n\nWe drive on Friday.\n\n- Harbour\n- Lighthouse\n");
    // The other page, open while the agent writes the plan: the open page never shows the dot.
    writeFileSync(join(home.root, "tarnwick", "Notes.md"), "# Notes\n");
    writeFileSync(join(home.root, "notes.txt"), Array.from({ length: 30 }, (_, i) => `line ${i + 1}\n`).join(""));
    app = await openWindow({ binary: program, env: home.env });
    await app.waitFor("return !!document.querySelector('[data-testid=app]')");
    why = await unavailable(app, home);
    if (!why)
      peer = await agent(home);
  });

  after(async () => {
    await peer?.client.close().catch(() => undefined);
    if (app)
      await app.close();
    home?.cleanup();
  });

  const skip = (t) => {
    if (missing)
      return skipOrFail(t, missing);
    if (noCore)
      return t.skip(noCore);
    return skipOrFail(t, why);
  };

  test("the agent changes a page: the dot, the marks against the text last seen, the change bar", async (t) => {
    if (missing || noCore || why)
      return skip(t);
    // Seen once as it is now.
    await app.waitFor("return !!document.querySelector('[data-testid=page-row][data-path=\"tarnwick/Plan.md\"]')");
    await app.driver.executeScript("document.querySelector('[data-testid=page-row][data-path=\"tarnwick/Plan.md\"]').click()");
    await app.waitFor("return !!document.querySelector('.page-scroll .markdown h1')");
    await app.driver.executeScript("document.querySelector('[data-testid=page-row][data-path=\"tarnwick/Notes.md\"]').click()");
    await app.waitFor("return document.querySelector('.page-scroll .markdown h1')?.textContent === 'Notes'");
    await peer.write("tarnwick/Plan.md", "# Plan\n\nWe drive on Saturday.\n\n- Harbour\n- Drone shot\n- Lighthouse\n");
    await app.waitFor("return !!document.querySelector('[data-path=\"tarnwick/Plan.md\"] .update-dot')");
    await app.driver.executeScript("document.querySelector('[data-testid=page-row][data-path=\"tarnwick/Plan.md\"]').click()");
    await app.waitFor("return !!document.querySelector('.page-scroll mark.added')");
    assert.equal(await app.driver.executeScript("return document.querySelector('.page-scroll mark.added').textContent"), "Saturday.");
    await app.waitFor("return !document.querySelector('[data-path=\"tarnwick/Plan.md\"] .update-dot')");
    // The change bar counts the marks on the frame after they are drawn.
    await app.waitFor("return document.querySelector('[data-testid=marks-count]')?.textContent === '2 changes'");
    await app.driver.executeScript("document.querySelector('[data-testid=marks-next]').click()");
    await app.screenshot("pages-marks");
    await app.driver.executeScript("document.querySelector('[data-testid=marks-toggle]').click()");
    await app.waitFor("return document.querySelector('.text-body').classList.contains('hide-marks')");
  });

  test("a reviewed plain-text file: folded rows, Revert and Keep change the file on disk", async (t) => {
    if (missing || noCore || why)
      return skip(t);
    await peer.write("notes.txt", readFileSync(join(home.root, "notes.txt"), "utf8").replace("line 10\n", "line ten\n"));
    await app.call("project_request", { request: { request: "list", path: "" } });
    await app.driver.executeScript("window.__TARNWICK_DELIVER__('show-path', JSON.stringify({ path: 'notes.txt' }))");
    await app.waitFor("return !!document.querySelector('.diff-line.gone')");
    assert.deepEqual(await app.driver.executeScript("return [...document.querySelectorAll('.diff-fold')].map((fold) => fold.textContent)"),
      ["6 unchanged lines", "17 unchanged lines"]);
    await app.screenshot("pages-review");
    await app.driver.executeScript("document.querySelector('[data-testid=review-revert]').click()");
    await app.driver.executeScript("document.querySelector('[data-testid=review-revert-confirm]').click()");
    await app.waitFor("return !document.querySelector('[data-testid=review-bar]')");
    assert.ok(readFileSync(join(home.root, "notes.txt"), "utf8").includes("line 10\n"), "Revert put the old text back on disk");
    await peer.write("notes.txt", "kept text\n");
    await app.waitFor("return !!document.querySelector('[data-testid=review-keep]')");
    await app.driver.executeScript("document.querySelector('[data-testid=review-keep]').click()");
    await app.waitFor("return !document.querySelector('[data-testid=review-bar]')");
    assert.equal(readFileSync(join(home.root, "notes.txt"), "utf8"), "kept text\n");
  });

  test("an include follows its file, and the minimap follows scrolling and dragging", async (t) => {
    if (missing || noCore || why)
      return skip(t);
    const long = Array.from({ length: 150 }, (_, i) => `## Part ${i}\n\nText ${i}.\n`).join("\n");
    await peer.write("tarnwick/Plan.md", `${long}\n\`\`\`tarnwick\ninclude: part.md\n\`\`\`\n`);
    await peer.write("tarnwick/part.md", "First words.\n");
    // The flow before left the text file on screen: back to the plan.
    await app.driver.executeScript("document.querySelector('[data-testid=page-row][data-path=\"tarnwick/Plan.md\"]').click()");
    await app.waitFor("return document.querySelector('[data-testid=include] .markdown')?.textContent.includes('First words.')");
    await peer.write("tarnwick/part.md", "Second words.\n");
    await app.waitFor("return document.querySelector('[data-testid=include] .markdown')?.textContent.includes('Second words.')");
    const before = await app.driver.executeScript("return document.querySelector('.minimap-box').getBoundingClientRect().top");
    await app.driver.executeScript("document.querySelector('.page-scroll').scrollTop = 2000");
    // The minimap draws on the frame after the scroll, which a loaded machine may give late.
    await app.waitFor(`return document.querySelector('.minimap-box').getBoundingClientRect().top > ${before}`).catch(() => undefined);
    const after = await app.driver.executeScript("return document.querySelector('.minimap-box').getBoundingClientRect().top");
    assert.ok(after > before, `the box follows the scroll (${before} -> ${after})`);
    await app.screenshot("pages-minimap");
  });
});
