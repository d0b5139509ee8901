// The application state: the stores of each concern (the remembered
// projects, the open project and its pages, the files panel, the agents'
// connection, what the window tells and asks the person), composed into the
// one record every view reads. Created once by the root view.

import { create_agent_connection } from './agent_connection';
import { create_dialogs } from './dialogs';
import { create_files } from './files';
import { create_open_project, open_project_actions } from './open_project';
import { create_projects } from './projects';

export function create_app() {
  const dialogs = create_dialogs();
  const open = create_open_project();
  // The stores below reload the open project through these, made once they all exist.
  let actions: ReturnType<typeof open_project_actions> | undefined;
  const files = create_files(dialogs, open.project, () => actions!.refresh_project());
  const projects = create_projects(dialogs, (info) => actions!.project_opened(info));
  actions = open_project_actions(open, dialogs, files, projects.load_projects);
  return { ...dialogs, ...create_agent_connection(dialogs), ...projects, ...open, ...files, ...actions };
}

export type App = ReturnType<typeof create_app>;
