import { Show } from 'solid-js';
import { Icon } from '../components/Icon';
import { SettingsButton } from '../settings/SettingsButton';
import { use_app } from '../state/context';
import { ProjectList } from './ProjectList';

function connection_text(listening: boolean, error: string | undefined): string {
  if (listening)
    return 'Agent connection on';
  return error === undefined ? 'Agent connection starting' : 'Agent connection failed';
}

/** The projects column of the workspace (its window strip is the layout's). */
export function Sidebar() {
  const app = use_app();
  return (
    <>
      <div class="sidebar-head">
        <span class="sidebar-title">Projects</span>
        <div class="sidebar-tools">
          <button class="tool" classList={{ active: app.projects_by_group() }} data-testid="group-toggle"
            title={app.projects_by_group() ? 'Listed in groups: list by recent activity' : "Group projects by the agent's groups"}
            onClick={() => app.projects_by_group.set(!app.projects_by_group())}>
            <Icon name="layers" />
          </button>
        </div>
      </div>
      <ProjectList />
      <div class="sidebar-foot">
        <button class="connect" data-testid="connect" title="Agents: connect Claude Code, Claude Desktop or Codex"
          onClick={() => app.dialog.set({ kind: 'Settings', section: 'agents' })}>
          <span class="dot" classList={{ on: app.mcp().listening, failed: app.mcp().error !== undefined }} />
          <Icon name="plug" />
          <span class="connect-text">
            {connection_text(app.mcp().listening, app.mcp().error)}
            <Show when={app.mcp().error !== undefined}>
              <span class="connect-why" data-testid="connect-why">{app.mcp().error}</span>
            </Show>
          </span>
        </button>
        <SettingsButton />
      </div>
    </>
  );
}
