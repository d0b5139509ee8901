// The rows bench's page: 500 project rows drawn by a Solid component in a
// keyed list, against the same markup set with innerHTML.
import { Key } from '@solid-primitives/keyed';
import { Show, createSignal } from 'solid-js';
import { render } from 'solid-js/web';

interface Row {
  root: string;
  label: string;
  status?: string;
  updated: boolean;
  done: boolean;
  time: string;
}

const MORE = '<svg class="icon" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M5 12h.01M12 12h.01M19 12h.01"></path></svg>';

// The project row's markup (the projects sidebar draws the real one).
function ProjectRowMarkup(props: { row: Row }) {
  return (
    <div class="project-row" classList={{ done: props.row.done }} data-testid="project" data-root={props.row.root}
      title={props.row.done ? `${props.row.root} (done)` : props.row.root}>
      <span class="project-name">
        <span class="truncate">{props.row.label}</span>
        <Show when={props.row.status}>
          <span class="project-status truncate" data-testid="project-status">{props.row.status}</span>
        </Show>
      </span>
      <span class="project-meta">
        <Show when={props.row.updated}><span class="update-dot" title="Changed since you last looked" /></Show>
        <span class="project-time" data-testid="project-time">{props.row.time}</span>
        <button class="tool project-more" title="Pin, mark done or remove" data-testid="project-more" innerHTML={MORE} />
      </span>
    </div>
  );
}

function escape(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');
}

function row_html(row: Row): string {
  return `<div class="project-row${row.done ? ' done' : ''}" data-testid="project" data-root="${escape(row.root)}" title="${escape(row.done ? `${row.root} (done)` : row.root)}">`
    + `<span class="project-name"><span class="truncate">${escape(row.label)}</span>`
    + (row.status ? `<span class="project-status truncate" data-testid="project-status">${escape(row.status)}</span>` : '')
    + '</span><span class="project-meta">'
    + (row.updated ? '<span class="update-dot" title="Changed since you last looked"></span>' : '')
    + `<span class="project-time" data-testid="project-time">${row.time}</span>`
    + `<button class="tool project-more" title="Pin, mark done or remove" data-testid="project-more">${MORE}</button></span></div>`;
}

function make_rows(count: number): Row[] {
  return Array.from({ length: count }, (_, i) => ({
    root: `/home/me/Videos/project-${i}`, label: `Project ${i}: a video about things`,
    status: i % 3 ? `Drafting scene ${i % 7}` : undefined, updated: i % 5 === 0, done: i % 11 === 0, time: `${i % 59}m`,
  }));
}

const [rows, set_rows] = createSignal<Row[]>([]);
const components = document.getElementById('components')!;
const inner = document.getElementById('inner')!;
render(() => (
  <nav class="projects"><Key each={rows()} by="root">{(row) => <ProjectRowMarkup row={row()} />}</Key></nav>
), components);

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

declare global {
  interface Window {
    bench_rows(count: number, runs: number): { components: number; inner_html: number; same_markup: boolean };
  }
}

window.bench_rows = (count, runs) => {
  const component_times: number[] = [];
  const inner_times: number[] = [];
  for (let run = 0; run < runs; run += 1) {
    set_rows([]);
    void components.offsetHeight;
    let start = performance.now();
    set_rows(make_rows(count));
    void components.offsetHeight;
    component_times.push(performance.now() - start);

    inner.innerHTML = '';
    void inner.offsetHeight;
    start = performance.now();
    inner.innerHTML = '<nav class="projects">' + make_rows(count).map(row_html).join('') + '</nav>';
    void inner.offsetHeight;
    inner_times.push(performance.now() - start);
  }
  const same_markup = components.innerHTML.replace(/<!--.*?-->/g, '') === inner.innerHTML;
  return { components: median(component_times), inner_html: median(inner_times), same_markup };
};
