import { Show, createMemo } from 'solid-js';
import { Icon } from '../components/Icon';
import { RowIcon } from '../components/RowIcon';
import type { Entry } from '../host/types';
import { in_archive } from '../lib/paths';
import type { App } from '../state/app';
import { use_app } from '../state/context';
import { press_row } from './drag';
import { RenameField } from './RenameField';
import { row_indent } from './tree_rows';

export function toggle_folder(app: App, path: string): void {
  if (!app.expanded().has(path)) {
    void app.expand_folder(path);
    return;
  }
  const next = new Set(app.expanded());
  next.delete(path);
  app.expanded.set(next);
}

/** A right click on a row highlights it and opens its menu. */
export function open_entry_menu(app: App, event: MouseEvent, entry: Entry): void {
  event.preventDefault();
  event.stopPropagation();
  app.selected_path.set(entry.path);
  app.menu.set({ x: event.clientX, y: event.clientY, target: { kind: 'Entry', entry } });
}

function review_title(entry: Entry): string {
  return entry.kind === 'file' ? "An agent's changes are waiting for you" : "An agent's changes are waiting for you in here";
}

/** One row of the files tree; rows ask the keyed watchers so only the rows whose answer changes redraw. */
export function FileRow(props: { entry: Entry; depth: number }) {
  const app = use_app();
  const path = () => props.entry.path;
  const is_folder = () => props.entry.kind === 'folder';
  const renaming = () => app.renaming() === path();
  const indent = createMemo(() => `padding-left: ${row_indent(props.depth)}px`);
  const click = (event: MouseEvent) => {
    if (app.drag_ended()) {
      app.drag_ended.set(false);
      return;
    }
    if (renaming())
      return;
    event.stopPropagation();
    app.selected_path.set(path());
    if (is_folder())
      toggle_folder(app, path());
    else
      app.selected.set(props.entry);
  };
  const chevron_click = (event: MouseEvent) => {
    event.stopPropagation();
    toggle_folder(app, path());
  };
  return (
    <div class="row" data-path={path()} data-kind={props.entry.kind}
      data-drop={is_folder() && !in_archive(path()) ? path() : undefined}
      classList={{
        focused: app.is_selected_path(path()),
        dragging: app.is_dragged(path()) && app.drag()?.started === true,
        'drop-target': app.is_drop_target(path()),
        archived: in_archive(path()),
      }}
      style={indent()}
      onClick={click} onContextMenu={(event) => open_entry_menu(app, event, props.entry)}
      onPointerDown={(event) => press_row(app, event, props.entry)}>
      <Show when={is_folder()} fallback={<span class="chevron-space" />}>
        <span class="chevron" classList={{ open: app.expanded().has(path()) }} onClick={chevron_click}>
          <Icon name="chevron" />
        </span>
      </Show>
      <RowIcon entry={props.entry} />
      <Show when={renaming()} fallback={<span class="name truncate">{props.entry.name}</span>}>
        <RenameField entry={props.entry} />
      </Show>
      <Show when={props.entry.review}>
        <span class="review-dot" title={review_title(props.entry)} />
      </Show>
    </div>
  );
}
