import { Icon } from '../components/Icon';
import { use_app } from '../state/context';
import { open_project_label } from './sections';

/** The three steps of working with an agent. */
export function StepsList() {
  const app = use_app();
  return (
    <ol class="steps">
      <li>
        <strong>Connect your agent.</strong> Claude Desktop, Claude Code or Codex talks to this app through its local MCP server.
        <button class="button small" onClick={() => app.dialog.set({ kind: 'ConnectAgent' })}>
          <Icon name="plug" />
          Connect an agent
        </button>
      </li>
      <li><strong>Ask for a video.</strong> Your agent writes the script and the pages, lays the video out as scenes and makes a few options for each part, with its own tools.</li>
      <li><strong>Watch and choose.</strong> Play the video at the top of its page, click an option or flick through them with ← and →.</li>
    </ol>
  );
}

/** The main column while a project is open and nothing in it is selected. */
export function ProjectOverview() {
  const app = use_app();
  const title = () => open_project_label(app.project(), app.projects());
  const not_set_up = () => app.pages()?.setUp === false;
  return (
    <div class="overview" data-testid="overview">
      <h1>{title()}</h1>
      <p class="lead">
        {not_set_up()
          ? "This folder isn't set up as a project yet. Ask your agent to call create_project on it: it gets a tarnwick folder with a Video page and a Script page, and its media stays out of the way."
          : 'Pick one of the project\'s pages. Your agent writes the pages, and a yellow dot marks what it changed since you last looked.'}
      </p>
      <StepsList />
      <p class="muted small">Everything lives in the project's folder on your computer. The folder icon at the top right shows them; the app never touches git.</p>
    </div>
  );
}
