import { Show } from 'solid-js';
import { Icon } from '../components/Icon';
import type { ProjectInfo } from '../host/types';
import type { App } from '../state/app';
import { use_app } from '../state/context';
import { project_label, relative_time } from './sections';

/** Whether a row shows its update dot; the open project's follows its pages panel. */
export function row_has_news(app: App, project: ProjectInfo): boolean {
  if (project.root !== app.project()?.root)
    return project.updated;
  const pages = app.pages();
  if (!pages)
    return false;
  const shown = app.selected()?.path;
  return pages.pages.some((page) => page.updated && page.entry.path !== shown);
}

export function ProjectRow(props: { project: ProjectInfo }) {
  const app = use_app();
  const is_open = () => props.project.root === app.project()?.root;
  const open_menu = (event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    app.menu.set({ x: event.clientX, y: event.clientY, target: { kind: 'Project', project: props.project } });
  };
  const open = () => {
    if (!is_open())
      void app.switch_project(props.project.root);
  };
  return (
    <div class="project-row" classList={{ open: is_open(), done: props.project.done }} data-testid="project"
      data-root={props.project.root} title={props.project.done ? `${props.project.root} (done)` : props.project.root}
      onClick={open} onContextMenu={open_menu}>
      <span class="project-name">
        <span class="truncate">{project_label(props.project)}</span>
        <Show when={props.project.status}>
          {(status) => <span class="project-status truncate" data-testid="project-status">{status()}</span>}
        </Show>
      </span>
      <span class="project-meta">
        <Show when={row_has_news(app, props.project)}>
          <span class="update-dot" title="Changed since you last looked" />
        </Show>
        <Show when={props.project.done}>
          <span class="project-done" title="Done"><Icon name="check" /></span>
        </Show>
        <span class="project-time" data-testid="project-time">{relative_time(props.project.activity, app.now())}</span>
        <button class="tool project-more" title="Pin, mark done or remove" data-testid="project-more" onClick={open_menu}>
          <Icon name="more" />
        </button>
      </span>
    </div>
  );
}
