import { type JSX, Show } from 'solid-js';
import { WindowStrip } from '../chrome/WindowStrip';
import { use_app } from '../state/context';
import { FILES, PANEL, SIDEBAR, files_float, make_column } from './column';
import { Divider } from './Divider';
import { FilesToggle } from './FilesToggle';
import { window_size } from './window_size';

/** What the views of the open project put into the workspace's columns. */
export interface WorkspaceViews {
  sidebar?: () => JSX.Element;
  panel?: () => JSX.Element;
  view?: () => JSX.Element;
  files?: () => JSX.Element;
}

/** The columns shown while a project is open: projects, pages, the main view and the files panel. */
export function Workspace(props: { views?: WorkspaceViews }) {
  const app = use_app();
  const sidebar = make_column(SIDEBAR);
  const panel = make_column(PANEL);
  const files = make_column(FILES);
  const to_view = () => app.undo_to_view.set(true);
  const to_files = () => app.undo_to_view.set(false);
  const floating = () => files_float(window_size().width, sidebar.shown(), panel.shown(), files.shown());
  return (
    <div class="workspace" style={`grid-template-columns: ${sidebar.shown()}px ${panel.shown()}px 1fr`}>
      <Divider column={sidebar} edge="right" class="sidebar-divider" style={`left: ${sidebar.shown()}px`} />
      <aside class="sidebar" onPointerDown={to_view}>
        <WindowStrip place="side" />
        {props.views?.sidebar?.()}
      </aside>
      <Divider column={panel} edge="right" class="sidebar-divider panel-divider"
        style={`left: ${sidebar.shown() + panel.shown()}px`} />
      <aside class="project-panel" data-testid="project-panel" onPointerDown={to_view}>
        <WindowStrip place="middle" />
        {props.views?.panel?.()}
      </aside>
      <main class="main">
        <WindowStrip place="main" />
        <div class="main-body">
          <div class="main-content" onPointerDown={to_view} onFocusIn={to_view}>
            {props.views?.view?.() ?? <div />}
            <FilesToggle />
          </div>
          <Show when={app.project() && app.files_open()}>
            <aside class="files-panel" classList={{ floating: floating() }} data-testid="files-panel"
              style={`width: ${files.shown()}px`} onPointerDown={to_files} onFocusIn={to_files}>
              <Divider column={files} edge="left" class="files-divider" />
              {props.views?.files?.()}
            </aside>
          </Show>
        </div>
      </main>
    </div>
  );
}
