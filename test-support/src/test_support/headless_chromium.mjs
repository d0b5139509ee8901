// Debian's Chromium, headless, for the node scripts that put a hostile web
// page in front of our loopback servers. The browser gets a process group
// of its own, so that ending it ends its helpers too: they would otherwise
// go on writing into the profile folder after the test removed it.
import { spawn } from "node:child_process";

export function startHeadlessChromium(chromium, profileDir, url, extraArgs = []) {
  const args = [
    "--headless",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    ...extraArgs,
    `--user-data-dir=${profileDir}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  args.push(url);
  return spawn(chromium, args, { stdio: "ignore", detached: true });
}

export function endBrowser(browser) {
  if (!browser) return;
  browser.removeAllListeners("exit");
  try {
    process.kill(-browser.pid, "SIGKILL");
  } catch {
    browser.kill("SIGKILL");
  }
}
