// The remembered projects: the list, how it is grouped, and the marks the
// person puts on them.

import { commands } from '../host/mod';
import type { ProjectInfo } from '../host/types';
import { cell, set_if_changed } from './cell';
import type { Dialogs } from './dialogs';
import { persisted_flag } from './storage';

export function create_projects(dialogs: Dialogs, project_opened: (info: ProjectInfo) => Promise<void>) {
  const projects = cell<ProjectInfo[]>([]);
  const projects_by_group = persisted_flag('projects-by-group');
  const now = cell(Date.now());
  const { act } = dialogs;

  async function load_projects(): Promise<void> {
    const answer = await commands.project_list();
    if (!answer.ok)
      return;
    now.set(Date.now());
    set_if_changed(projects, answer.value);
  }

  return {
    projects, projects_by_group, now, load_projects,

    switch_project: (path: string) => act(commands.project_open(path), (info) => project_opened(info)),

    async change_project_marks(path: string, pinned: boolean | null, done: boolean | null): Promise<void> {
      await act(commands.project_mark(path, pinned, done), () => undefined);
      await load_projects();
    },

    forget_project: (path: string) => act(commands.project_forget(path), () => load_projects()),
  };
}
