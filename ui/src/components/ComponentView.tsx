// The quiet cards a page's component blocks draw: status, needs-you,
// gallery, spec, include, upload, links, and the line the app cannot read.
import { For, Match, Show, Switch, createEffect, createSignal, on, onCleanup } from 'solid-js';
import { project_call } from '../host/mod';
import type { PageComponent, SharedCore } from '../lib/core';
import { last_segment, parent_folder, root_link } from '../lib/paths';
import { follow_markdown_link } from '../markdown/follow';
import { render_markdown } from '../markdown/render';
import { NO_MARKS } from '../marks/marks';
import type { PageElement } from '../marks/page_elements';
import { markdown_context } from '../page/markdown_context';
import type { App } from '../state/app';
import { MediaView } from './MediaView';

type Component = Extract<PageElement, { kind: 'Component' }>['component'];
type Of<T extends Component['type']> = Extract<PageComponent, { type: T }>;

function Title(props: { title: string | null }) {
  return <Show when={props.title}><h3 class="c-title">{props.title}</h3></Show>;
}

function Include(props: { app: App; core: SharedCore; path: string }) {
  const [read, set_read] = createSignal<{ ok: true; text: string } | { ok: false; error: string }>();
  let alive = true;
  onCleanup(() => { alive = false; });
  createEffect(on([() => props.path, props.app.file_changes], ([path]) => {
    void project_call({ request: 'readText', path }).then((answer) => {
      if (alive && path === props.path)
        set_read(answer.ok ? { ok: true, text: answer.value } : { ok: false, error: answer.error });
    });
  }));
  const folder = () => parent_folder(props.path);
  return (
    <section class="c-include" data-testid="include">
      <p class="c-include-from muted small">{props.path}</p>
      <Switch fallback={<span class="c-empty">Reading…</span>}>
        <Match when={(() => { const r = read(); return r?.ok ? r : undefined; })()}>
          {(answer) => (
            <article class="markdown" onClick={follow_markdown_link(props.app, props.core, folder())}
              innerHTML={render_markdown(answer().text, folder(), NO_MARKS, markdown_context(props.app, props.core))} />
          )}
        </Match>
        <Match when={(() => { const r = read(); return r && !r.ok ? r : undefined; })()}>
          {(failed) => <pre class="unknown-block">{`${props.path}: ${failed().error}`}</pre>}
        </Match>
      </Switch>
    </section>
  );
}

function Gallery(props: { app: App; core: SharedCore; block: Of<'Gallery'> }) {
  return (
    <section class="c-gallery" data-testid="gallery">
      <Title title={props.block.title} />
      <Show when={props.block.items.length === 0}><span class="c-empty">Nothing here yet</span></Show>
      <div class="c-gallery-row">
        <For each={props.block.items}>
          {(item) => (
            <figure class="c-figure" classList={{ 'is-chosen': item.chosen }} title={last_segment(item.path)}>
              <MediaView app={props.app} core={props.core} path={item.path} />
              <figcaption>
                <Show when={item.chosen}><span class="c-chosen">Chosen</span></Show>
                <span>{item.caption}</span>
              </figcaption>
            </figure>
          )}
        </For>
      </div>
    </section>
  );
}

function Upload(props: { app: App; core: SharedCore; folder: string; block: Of<'Upload'> }) {
  return (
    <section class="c-card c-upload" data-testid="upload" onClick={follow_markdown_link(props.app, props.core, props.folder)}>
      <div class="c-upload-thumb">
        <Show when={props.block.thumbnail} fallback={<span class="c-empty">No thumbnail yet</span>}>
          {(path) => <MediaView app={props.app} core={props.core} path={path()} />}
        </Show>
      </div>
      <div class="c-upload-body">
        <span class="c-badge" classList={{ public: props.block.status.toLowerCase() === 'public' }}>{props.block.status}</span>
        <Show when={props.block.link}>{(link) => <a class="c-upload-link" href={link()}>{link()}</a>}</Show>
        <Show when={props.block.titles.length > 0}>
          <ol class="c-titles"><For each={props.block.titles}>{(title) => <li>{title}</li>}</For></ol>
        </Show>
      </div>
    </section>
  );
}

function Links(props: { app: App; core: SharedCore; folder: string; block: Of<'Links'> }) {
  return (
    <nav class="c-links" data-testid="links" onClick={follow_markdown_link(props.app, props.core, props.folder)}>
      <Title title={props.block.title} />
      <ul>
        <For each={props.block.items}>
          {(item) => (
            <li>
              {'url' in item
                ? <a class="web" href={item.url}>{item.label}</a>
                : <a href={root_link(item.path)}>{item.label}</a>}
            </li>
          )}
        </For>
      </ul>
    </nav>
  );
}

/** One component of a block. */
export function ComponentView(props: { app: App; core: SharedCore; folder: string; component: Component }) {
  const c = props.component;
  switch (c.type) {
    case 'Status':
      return (
        <div class="c-status" data-testid="status">
          <span class="c-status-dot" />
          <span class="c-status-text">{c.text}</span>
        </div>
      );
    case 'NeedsYou':
      return (
        <aside class="c-needs" classList={{ empty: c.items.length === 0 }} data-testid="needs-you">
          <Show when={c.items.length === 0}><h3 class="c-needs-title">Nothing needs you</h3></Show>
          <Show when={c.items.length > 0}><ul><For each={c.items}>{(item) => <li>{item}</li>}</For></ul></Show>
        </aside>
      );
    case 'Gallery':
      return <Gallery app={props.app} core={props.core} block={c} />;
    case 'Spec':
      return (
        <section class="c-card c-spec" data-testid="spec">
          <Title title={c.title} />
          <dl>
            <For each={c.rows}>
              {(row) => (
                <>
                  <dt>{row.label}</dt>
                  <dd classList={{ unset: row.value === '' }}>{row.value === '' ? '—' : row.value}</dd>
                </>
              )}
            </For>
          </dl>
        </section>
      );
    case 'Include':
      return <Include app={props.app} core={props.core} path={c.path} />;
    case 'Upload':
      return <Upload app={props.app} core={props.core} folder={props.folder} block={c} />;
    case 'Links':
      return <Links app={props.app} core={props.core} folder={props.folder} block={c} />;
    case 'Unknown':
      return <pre class="unknown-block" title="A line the app doesn't know how to draw">{c.line}</pre>;
  }
}
