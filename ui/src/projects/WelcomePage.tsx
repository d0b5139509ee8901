import { Match, Show, Switch } from 'solid-js';
import { WindowStrip } from '../chrome/WindowStrip';
import { Icon } from '../components/Icon';
import { status_line } from '../connect/snippets';
import { SettingsButton } from '../settings/SettingsButton';
import { use_app } from '../state/context';
import { ProjectList } from './ProjectList';
import { join_names, linked_agents } from './sections';

/** Which agents can reach the app, or how to connect one; first of all, an agent connection that could not start. */
export function AgentSummary() {
  const app = use_app();
  const names = () => linked_agents(app.agents());
  const failed = () => app.mcp().error !== undefined;
  return (
    <p class="muted small agent-summary" classList={{ failed: failed() }} data-testid="agent-summary">
      <Switch fallback="Claude Code, Claude Desktop or Codex, set up in one click.">
        <Match when={failed()}>
          <span class="dot failed" />
          {status_line(app.mcp())}
        </Match>
        <Match when={names().length > 0}>
          <span class="dot on" />
          {`${join_names(names())} can use this app. Ask it for a video and the project shows up here.`}
        </Match>
      </Switch>
    </p>
  );
}

/** The page shown while no project is open. */
export function WelcomePage() {
  const app = use_app();
  return (
    <div class="welcome" data-testid="welcome">
      <WindowStrip place="whole" />
      <img class="welcome-logo" src="logo.png" alt="" />
      <h1>Tarnwick Ossel</h1>
      <p class="lead">Follow your video projects as your agent makes them: read its pages, watch the cut and choose between its options.</p>
      <div class="welcome-start">
        <button class="button primary large" data-testid="welcome-connect" onClick={() => app.dialog.set({ kind: 'ConnectAgent' })}>
          <Icon name="plug" />
          Connect an agent
        </button>
        <AgentSummary />
      </div>
      <section class="welcome-projects">
        <div class="welcome-projects-head"><h2>Your projects</h2></div>
        <Show when={app.projects().length > 0}
          fallback={<p class="muted small">None yet. Ask your agent for a video and its project shows up here.</p>}>
          <div class="recent"><ProjectList /></div>
        </Show>
      </section>
      <div class="welcome-foot"><SettingsButton /></div>
    </div>
  );
}
