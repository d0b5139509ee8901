// The open project: its pages, what the timelines on screen need of the
// window, and the review of the agent's changes.

import { untrack } from 'solid-js';
import { project_call } from '../host/mod';
import type { Pages, ProjectInfo } from '../host/types';
import { cell, set_if_changed } from './cell';
import { coalesced } from './coalesce';
import type { Dialogs } from './dialogs';
import type { Files } from './files';
import type { SceneTarget } from './types';

export function create_open_project() {
  const project = cell<ProjectInfo | undefined>(undefined);
  // The open project's folder is gone; it is watched for coming back.
  const project_missing = cell(false);
  const pages = cell<Pages | undefined>(undefined);
  const pick_first_page = cell(false);
  const timeline_views = cell(0);
  const exports = cell<ReadonlyMap<string, number>>(new Map());
  const reveal_scene = cell<SceneTarget | undefined>(undefined);
  return { project, project_missing, pages, pick_first_page, timeline_views, exports, reveal_scene };
}

type OpenProjectValues = ReturnType<typeof create_open_project>;

/** What reloads the open project's views: it reads the files panel as well as the pages. */
export function open_project_actions(open: OpenProjectValues, dialogs: Dialogs, files: Files, load_projects: () => Promise<void>) {
  const { project, project_missing, pages, pick_first_page, reveal_scene } = open;
  const { act } = dialogs;
  const reload = coalesced<string>();

  function load_pages(): Promise<void> {
    return reload('pages', load_pages_once);
  }

  async function load_pages_once(): Promise<void> {
    const answer = await project_call({ request: 'pages' });
    if (!answer.ok)
      return;
    if (untrack(pick_first_page)) {
      pick_first_page.set(false);
      const first = answer.value.pages[0];
      if (!untrack(files.selected) && first)
        files.selected.set(first.entry);
    }
    set_if_changed(pages, answer.value);
  }

  async function refresh_project(): Promise<void> {
    await Promise.all([load_pages(), ...files.refresh_listings()]);
  }

  async function project_opened(info: ProjectInfo): Promise<void> {
    const current = untrack(project);
    if (!current || current.root !== info.root) {
      files.forget_project_files();
      reveal_scene.set(undefined);
      pages.set(undefined);
      pick_first_page.set(true);
    }
    project.set(info);
    project_missing.set(false);
    await Promise.all([refresh_project(), load_projects()]);
  }

  return {
    load_pages, refresh_project, project_opened,

    /** `reset_review` is the text view's: its review baseline becomes none. */
    keep_changes: (path: string, reset_review?: () => void) =>
      act(project_call({ request: 'keepChanges', path }), async () => {
        reset_review?.();
        await refresh_project();
      }),

    revert_changes: (path: string, reset_review?: () => void, reload_text?: () => void) =>
      act(project_call({ request: 'revertChanges', path }), async () => {
        reset_review?.();
        await refresh_project();
        reload_text?.();
      }),
  };
}
