// A real sound source for the window's tests: a private PulseAudio server
// with a null sink, and a microphone remapped from that sink's monitor, so
// what a test plays into the sink is what the program records. Nothing of
// the machine's own sound set-up is touched: the server lives in a folder
// of its own and the program reaches it through PULSE_SERVER.
//
//   const source = await startVirtualSource();   // or { missing }
//   openWindow({ env: { ...home.env, ...source.env } });
//   await source.play(wavFile);                  // returns when played
//   source.stop();
import { execFile, spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const sinkName = "tarnwick_sink";
export const micName = "tarnwick_mic";

function run(program, args, env) {
  return new Promise((resolve, reject) => {
    execFile(program, args, { env: { ...process.env, ...env } }, (error, stdout, stderr) =>
      (error ? reject(new Error(`${program} ${args.join(" ")}: ${stderr || error.message}`)) : resolve(stdout)));
  });
}

/** What is missing to make the source, or null. */
export function virtualSourceMissing() {
  for (const tool of ["pulseaudio", "pactl", "paplay", "sox"]) {
    if (spawnSync(tool, ["--version"], { stdio: "ignore" }).error)
      return `${tool} is not installed (scripts/setup.sh installs pulseaudio, pulseaudio-utils and sox)`;
  }
  return null;
}

export async function startVirtualSource({ rate = 48000 } = {}) {
  const folder = mkdtempSync(join(tmpdir(), "tarnwick-sound-"));
  const socket = join(folder, "native");
  const env = { PULSE_SERVER: `unix:${socket}`, PULSE_RUNTIME_PATH: folder, PULSE_COOKIE: join(folder, "cookie") };
  const server = spawn("pulseaudio", [
    "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=false", "-n", "--log-target=stderr",
    "-L", `module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    "-L", `module-null-sink sink_name=${sinkName} rate=${rate} channels=1`,
    "-L", `module-remap-source master=${sinkName}.monitor source_name=${micName} channels=1 rate=${rate}`,
  ], { env: { ...process.env, HOME: folder, XDG_RUNTIME_DIR: folder, XDG_CONFIG_HOME: folder }, stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  server.stderr.on("data", (chunk) => (log += chunk));
  const stop = () => {
    server.kill();
    rmSync(folder, { recursive: true, force: true });
  };
  for (let i = 0; ; ++i) {
    try {
      await run("pactl", ["info"], env);
      break;
    } catch (error) {
      if (i >= 100 || server.exitCode !== null) {
        stop();
        throw new Error("the PulseAudio server did not start: " + log);
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
  await run("pactl", ["set-default-source", micName], env);
  return {
    env,
    /** Plays a WAV file into the sink; resolves once it has played. */
    play: (file) => run("paplay", [`--device=${sinkName}`, file], env),
    stop,
  };
}

/** A WAV file made with sox: `seconds` of a `frequency` Hz sine at `volume` (0..1). */
export async function toneFile(folder, { seconds, frequency = 440, volume = 0.5, rate = 48000 }) {
  const file = join(folder, `tone-${seconds}s.wav`);
  await run("sox", ["-n", "-r", String(rate), "-c", "1", "-b", "24", file, "synth", String(seconds), "sine", String(frequency), "vol", String(volume)], {});
  return file;
}
