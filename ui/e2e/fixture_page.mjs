// What the suites that test one view on a page of their own share:
// building that page with the front end's own tool chain, and serving a
// built folder under a path.
import { readdirSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

/** Every file under `folder`, at any depth. */
export function files(folder) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}

/** The files of `folder` as the server's extra paths under `base` ("/name/"). */
export function served_under(base, folder) {
  return Object.fromEntries(files(folder).map((path) => [base + relative(folder, path), path]));
}

/**
 * Builds the page in `root` into `out_dir`, to be served under `base`, with
 * the shared core's module at `core`; `vite` and `solid` are the loaded
 * modules, `plugins` any before Solid's.
 */
export async function build_fixture_page({ vite, solid, root, base, out_dir, core, plugins = [] }) {
  // The front end's build-time constants, from its own configuration.
  const front_end = await vite.loadConfigFromFile({ command: 'build', mode: 'production' },
    fileURLToPath(new URL('../vite.config.ts', import.meta.url)), undefined, 'silent');
  await vite.build({
    configFile: false, root, base, logLevel: 'warn', plugins: [...plugins, solid()],
    define: front_end?.config.define,
    resolve: { alias: { 'tarnwick-core-wasm': core } },
    build: { outDir: out_dir, emptyOutDir: true, target: 'es2022', assetsInlineLimit: 0 },
  });
}
