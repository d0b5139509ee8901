// The files panel's search: 150 ms after the query or the view options last
// changed, one `search` request for the query as typed; an answer counts
// only while the field still holds its query and no later search was sent.

import { type Accessor, createEffect, createSignal, on, onCleanup, untrack } from 'solid-js';
import type { Entry } from '../host/types';
import type { App } from '../state/app';

export const SEARCH_DEBOUNCE_MS = 150;

/** The results being drawn: a search under way, or its hits. */
export type SearchResults = { searching: true } | { searching: false; hits: Entry[] };

export function is_blank(query: string): boolean {
  return query.trim() === '';
}

export function create_search(app: App): Accessor<SearchResults> {
  // A new search starts from "Searching…", never from an old query's hits.
  const [results, set_results] = createSignal<SearchResults>({ searching: true });
  let timer: ReturnType<typeof setTimeout> | undefined;
  let latest = 0;

  async function send(query: string): Promise<void> {
    const ticket = ++latest;
    set_results({ searching: true });
    const answer = await app.search_files(query, untrack(app.show_hidden), untrack(app.show_archive));
    if (ticket !== latest || untrack(app.file_query) !== query)
      return;
    set_results({ searching: false, hits: answer.ok ? answer.value : [] });
  }

  createEffect(on([app.file_query, app.show_hidden, app.show_archive], ([query]) => {
    clearTimeout(timer);
    if (is_blank(query)) {
      latest += 1;
      set_results({ searching: true });
      return;
    }
    timer = setTimeout(() => {
      if (untrack(app.file_query) === query)
        void send(query);
    }, SEARCH_DEBOUNCE_MS);
  }));
  onCleanup(() => clearTimeout(timer));
  return results;
}
