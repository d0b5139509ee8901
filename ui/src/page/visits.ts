// A page view's visits: seePage whenever the pages list or the files
// change, while the page is one of the project's pages. Only the first
// answer counts, so the marks keep comparing with what the person had
// seen before the view opened.
//
// A visit after a file change leaves the pages list alone: the same change
// reloads the pages anyway (the root view's refresh), and when that reload
// still shows this page changed, the new list brings a visit of its own
// that reloads them. An agent's burst of writes then costs the pages list
// no reload per write.
import { createEffect, on, onCleanup } from 'solid-js';
import { project_call } from '../host/mod';
import type { PageSeen } from '../host/types';
import type { App } from '../state/app';

export function page_visits(app: App, path: () => string, on_first: (answer: PageSeen) => void): void {
  let alive = true;
  let answered = false;
  let seen_pages: unknown;
  let seen_path: string | undefined;
  onCleanup(() => { alive = false; });
  createEffect(on([app.pages, app.file_changes, path], ([pages, , page_path]) => {
    const files_only = pages === seen_pages && page_path === seen_path;
    seen_pages = pages;
    seen_path = page_path;
    if (!pages || !pages.pages.some((page) => page.entry.path === page_path))
      return;
    void project_call({ request: 'seePage', path: page_path }).then((answer) => {
      // The pages panel drops the page's dot, whatever the answer was.
      if (!files_only)
        void app.load_pages();
      if (alive && answer.ok && !answered) {
        answered = true;
        on_first(answer.value);
      }
    });
  }));
}
