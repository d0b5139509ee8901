// The text view of a file whose media kind is text: a Markdown file is read
// as a page with the change marks; any other file as its lines, compared
// with the review baseline while an agent's edit waits for review. Keep and
// Revert settle the review.
import '../page/page.css';
import { For, Match, Show, Switch, createEffect, createMemo, createResource, createSignal, on, onCleanup, untrack } from 'solid-js';
import { Icon } from '../components/Icon';
import type { TimelineBlocks } from '../components/PageElements';
import { project_call } from '../host/mod';
import type { Entry, PageSeen } from '../host/types';
import { load_core } from '../lib/core';
import { last_segment, parent_folder } from '../lib/paths';
import { type KeyedElement, keyed } from '../marks/page_elements';
import { ChangeBar } from '../page/ChangeBar';
import { PageContext, create_page_context } from '../page/context';
import { find_marks } from '../page/marks_nav';
import { markdown_context } from '../page/markdown_context';
import { PageBody } from '../page/PageBody';
import { Growing, render_progressively } from '../page/progressive';
import { page_visits } from '../page/visits';
import { use_app } from '../state/context';
import { timeline_blocks } from '../timeline/blocks';
import { type DiffRow, type RowItem, diff_rows, fold_rows, plain_rows } from './review_rows';

/** The file is read as a page: its name ends in ".md" or ".markdown", any case. */
export function is_markdown(path: string): boolean {
  const lower = path.toLowerCase();
  return lower.endsWith('.md') || lower.endsWith('.markdown');
}

/** A Markdown file's title: its name up to the last "." (".md" stays whole). */
export function title_of(name: string, markdown: boolean): string {
  if (!markdown)
    return name;
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

const SIGN = { Equal: ' ', Gone: '\u2212', Added: '+' } as const;
const ROW_CLASS = { Equal: 'diff-line', Gone: 'diff-line gone', Added: 'diff-line added' } as const;

function Row(props: { row: DiffRow }) {
  return (
    <div class={ROW_CLASS[props.row.kind]}>
      <span class="diff-sign">{SIGN[props.row.kind]}</span>
      <span class="diff-text">
        <For each={props.row.segments}>{(segment) => (segment.emphasized ? <mark>{segment.text}</mark> : segment.text)}</For>
      </span>
    </div>
  );
}

function Fold(props: { rows: DiffRow[] }) {
  const [opened, set_opened] = createSignal(false);
  return (
    <Show when={opened()} fallback={
      <button class="diff-fold" onClick={() => set_opened(true)}>{`${props.rows.length} unchanged lines`}</button>}>
      <For each={props.rows}>{(row) => <Row row={row} />}</For>
    </Show>
  );
}

function PlainRows(props: { text: string; baseline: string | undefined }) {
  const items = createMemo((): { items: RowItem[]; back: boolean } => {
    if (props.baseline === undefined)
      return { items: plain_rows(props.text).map((row) => ({ kind: 'row', row })), back: false };
    const rows = diff_rows(props.baseline, props.text);
    return { items: fold_rows(rows), back: rows.every((row) => row.kind === 'Equal') };
  });
  return (
    <div class="diff text-pane">
      <Show when={items().back}><p class="muted">The text is back to how it was before the agent's edit.</p></Show>
      <For each={items().items}>{(item) => (item.kind === 'row' ? <Row row={item.row} /> : <Fold rows={item.rows} />)}</For>
    </div>
  );
}

/**
 * The text view for one open entry; the viewer mounts a new one per path.
 * `blocks` draws the video and scenes blocks of a Markdown page (the
 * timeline views unless told otherwise).
 */
export function TextView(props: { entry: Entry; blocks?: TimelineBlocks }) {
  const app = use_app();
  const path = () => props.entry.path;
  const markdown = () => is_markdown(path());
  const [text, set_text] = createSignal<string>();
  const [error, set_error] = createSignal<string>();
  const [baseline, set_baseline] = createSignal<string>();
  const [marks_shown, set_marks_shown] = createSignal(true);
  const [confirming, set_confirming] = createSignal(false);
  const [page_seen, set_page_seen] = createSignal<PageSeen>();
  const [core] = createResource(() => load_core());
  const [marks, set_marks] = createSignal(0);
  let alive = true;
  let root: HTMLDivElement | undefined;
  onCleanup(() => { alive = false; });

  async function load_text(): Promise<void> {
    const asked = path();
    const answer = await project_call({ request: 'readText', path: asked });
    if (!alive || asked !== path())
      return;
    if (!answer.ok) {
      set_error(answer.error);
      return;
    }
    set_error(undefined);
    if (answer.value !== untrack(text))
      set_text(answer.value);
    const review = await project_call({ request: 'readReview', path: asked });
    if (alive && asked === path() && review.ok)
      set_baseline(review.value ?? undefined);
  }

  void load_text();
  createEffect(on(app.file_changes, (changes) => {
    if (changes.count > 0 && (changes.paths.length === 0 || changes.paths.includes(untrack(path))))
      void load_text();
  }, { defer: true }));

  const seen_answer = createSignal<PageSeen>();
  const page = create_page_context(app, seen_answer[0], seen_answer[1]);
  page_visits(app, path, (answer) => {
    if (markdown())
      set_page_seen(answer);
    seen_answer[1](answer);
  });

  // What the page is compared with: the review baseline, else the text
  // last seen when it differs from the text now.
  const compared = createMemo(() => {
    const base = baseline();
    if (base !== undefined)
      return base;
    const seen = page_seen();
    if (seen && !seen.first && seen.text !== undefined && seen.text !== text())
      return seen.text;
    return undefined;
  });

  const [elements, set_elements] = createSignal<KeyedElement[]>([],
    { equals: (a, b) => a.length === b.length && a.every((item, i) => item.key === b[i]!.key) });
  createEffect(() => {
    const loaded = core();
    const current = text();
    if (!loaded || current === undefined || !markdown()) {
      set_elements([]);
      return;
    }
    const folder = parent_folder(path());
    const growing = untrack(elements).length === 0 ? Growing.Yes : Growing.No;
    onCleanup(render_progressively(loaded, compared(), current, folder, markdown_context(app, loaded), growing,
      (list) => set_elements(keyed(list))));
  });

  createEffect(on(elements, () => {
    requestAnimationFrame(() => {
      if (alive)
        set_marks(find_marks(root).length);
    });
  }));

  const keep = () => void app.keep_changes(path(), () => set_baseline(undefined));
  const revert = () => {
    set_confirming(false);
    void app.revert_changes(path(), () => set_baseline(undefined), () => void load_text());
  };

  return (
    <PageContext.Provider value={page}>
      <div class="viewer text-file" ref={root}>
        <header class="pane-head">
          <div class="title-block">
            <h1 class="truncate">{title_of(props.entry.name || last_segment(path()), markdown())}</h1>
            <p class="muted small">{path()}</p>
          </div>
          <div class="head-actions">
            <Show when={markdown()}>
              <ChangeBar root={() => root} count={marks()} shown={marks_shown()} toggle={() => set_marks_shown(!marks_shown())} />
            </Show>
            <button class="button" title="Show in Finder" onClick={() => void app.reveal_in_file_manager(path())}>
              <Icon name="finder" /><span class="button-label">Show in Finder</span>
            </button>
          </div>
        </header>
        <div class="text-body" classList={{ 'hide-marks': !marks_shown() }}>
          <Switch>
            <Match when={error()}>{(message) => <p class="muted text-pane">{message()}</p>}</Match>
            <Match when={text() === undefined}>{null}</Match>
            <Match when={markdown()}>
              <Show when={core()}>
                {(loaded) => <PageBody app={app} core={loaded()} folder={parent_folder(path())} elements={elements()} blocks={props.blocks ?? timeline_blocks} />}
              </Show>
            </Match>
            <Match when={true}><PlainRows text={text()!} baseline={baseline()} /></Match>
          </Switch>
          <Show when={baseline() !== undefined}>
            <div class="review-bar" data-testid="review-bar">
              <Show when={confirming()} fallback={
                <>
                  <span class="review-dot" />
                  <span>An agent changed this file</span>
                  <button class="button small" data-testid="review-revert" onClick={() => set_confirming(true)}>Revert</button>
                  <button class="button small primary" data-testid="review-keep" onClick={keep}>Keep</button>
                </>}>
                <span>Go back to the text from before the agent's edit?</span>
                <button class="button small" data-testid="review-cancel" onClick={() => set_confirming(false)}>Cancel</button>
                <button class="button small danger" data-testid="review-revert-confirm" onClick={revert}>Revert</button>
              </Show>
            </div>
          </Show>
        </div>
      </div>
    </PageContext.Provider>
  );
}
