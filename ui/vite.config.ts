import { defineConfig } from 'vitest/config';
import solid from 'vite-plugin-solid';
import { fileURLToPath } from 'node:url';
import { createHash } from 'node:crypto';
import type { OutputBundle } from 'rollup';
import type { Plugin } from 'vite';

// The shared core's module, built by CMake with Emscripten.
const core_dir = process.env.TARNWICK_WASM_CORE_DIR;
const core_module = core_dir ? `${core_dir}/tarnwick_core.mjs` : fileURLToPath(new URL('src/lib/core_missing.ts', import.meta.url));

function bytes_of(bundle: OutputBundle, file: string): Uint8Array | string | undefined {
  const output = bundle[file];
  if (!output)
    return undefined;
  return output.type === 'asset' ? output.source : output.code;
}

// The page carries the SHA-384 of every file it links (the web view refuses
// one that differs), and preloads the shared core's compiled module so it
// downloads while the page is parsed.
function integrity(): Plugin {
  return {
    name: 'tarnwick-integrity',
    apply: 'build',
    enforce: 'post',
    generateBundle(_options, bundle) {
      const page = bundle['index.html'];
      if (!page || page.type !== 'asset')
        return;
      let html = String(page.source);
      const wasm = Object.keys(bundle).find((file) => file.endsWith('.wasm'));
      if (wasm) {
        html = html.replace('</head>',
          `  <link rel="preload" href="/${wasm}" as="fetch" type="application/wasm" crossorigin="anonymous">\n  </head>`);
      }
      page.source = html.replace(/<(link|script)\b([^>]*?)\s(href|src)="\/([^"]+)"([^>]*?)\s*\/?>/g,
        (tag, name, before, attribute, file, after) => {
          const source = bytes_of(bundle, file);
          if (source === undefined || file.endsWith('.wasm'))
            return tag;
          const digest = createHash('sha384').update(source).digest('base64');
          return `<${name}${before} ${attribute}="/${file}"${after} integrity="sha384-${digest}">`;
        });
    },
  };
}

// The renderer's thread has no document: it takes the entity decoder's
// build without one, which answers the same.
function without_document(): Plugin {
  const decoder = fileURLToPath(new URL('node_modules/decode-named-character-reference/index.js', import.meta.url));
  return {
    name: 'tarnwick-without-document',
    enforce: 'pre',
    resolveId: (source) => (source === 'decode-named-character-reference' ? decoder : null),
  };
}

// Where `cmake --install` puts the program (CMake passes it); the agent
// page offers it for set-ups by hand before the running program names itself.
const installed_executable = process.env.TARNWICK_INSTALLED_EXECUTABLE || '/usr/local/bin/tarnwick-ossel';

export default defineConfig({
  plugins: [solid(), integrity()],
  define: { __TARNWICK_INSTALLED_EXECUTABLE__: JSON.stringify(installed_executable) },
  // The page is served from the root of the app's own scheme; relative
  // asset URLs in scripts ("logo.png", "take-worklet.js") resolve there.
  base: '/',
  worker: { format: 'es', plugins: () => [without_document()] },
  build: {
    outDir: process.env.TARNWICK_UI_OUT ?? 'dist',
    emptyOutDir: true,
    target: 'es2022',
    // The asset table stores every file compressed, so inlining small
    // files into the script saves nothing and hides them from the table.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
  },
  test: {
    environment: 'jsdom',
    globals: true,
    include: ['src/**/*.test.{ts,tsx}'],
    pool: 'threads',
    maxWorkers: 4,
    setupFiles: ['src/test/setup.ts'],
  },
  resolve: {
    alias: { 'tarnwick-core-wasm': core_module },
  },
  server: {
    fs: { allow: ['.', ...(core_dir ? [core_dir] : [])] },
  },
});
