// The page's modules that bench/ui/pages.mjs measures, bundled for Node.js.
export { load_core } from '../../ui/src/lib/core';
export { render_markdown, render_markdown_whole } from '../../ui/src/markdown/render';
export { NO_MARKS, compare_lines, compute_marks } from '../../ui/src/marks/marks';
