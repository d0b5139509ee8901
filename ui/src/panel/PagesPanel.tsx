import { For, Show } from 'solid-js';
import { RowIcon } from '../components/RowIcon';
import type { Page } from '../host/types';
import { same } from '../lib/same';
import { use_app } from '../state/context';
import { open_project_label } from '../projects/sections';

function PageRow(props: { page: Page }) {
  const app = use_app();
  const selected = () => app.selected()?.path === props.page.entry.path;
  const select = () => {
    const entry = props.page.entry;
    app.selected_path.set(entry.path);
    if (!same(app.selected(), entry))
      app.selected.set(entry);
  };
  return (
    <div class="page-row" classList={{ selected: selected() }} data-testid="page-row" data-path={props.page.entry.path}
      onClick={select}>
      <RowIcon entry={props.page.entry} />
      <span class="truncate">{props.page.title}</span>
      <Show when={props.page.updated && !selected()}>
        <span class="update-dot" title="Changed since you last looked" />
      </Show>
    </div>
  );
}

/** The open project's pages, in the project's order (its window strip is the layout's). */
export function PagesPanel() {
  const app = use_app();
  const title = () => open_project_label(app.project(), app.projects());
  const show_list = () => app.pages()?.setUp !== false;
  return (
    <>
      <div class="sidebar-head panel-head">
        <span class="sidebar-title truncate" data-testid="panel-title">{title()}</span>
      </div>
      <div class="pages" data-testid="pages">
        <Show when={show_list()}
          fallback={<p class="muted small setup-hint">Not set up yet: ask your agent to create_project here, so it gets its own pages.</p>}>
          <For each={app.pages()?.pages ?? []}>{(page) => <PageRow page={page} />}</For>
        </Show>
      </div>
    </>
  );
}
