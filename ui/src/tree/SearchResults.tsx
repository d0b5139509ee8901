import { For, Match, Switch, createEffect, createSignal, on, onCleanup, type Accessor } from 'solid-js';
import { RowIcon } from '../components/RowIcon';
import type { Entry } from '../host/types';
import { parent_folder } from '../lib/paths';
import { use_app } from '../state/context';
import type { SearchResults as Results } from './search';

// The hits drawn with the answer: a screenful. The rest follow once that
// frame is on screen, so a long answer shows as fast as a short one.
export const FIRST_HITS = 40;

function where(path: string): string {
  return path.includes('/') ? parent_folder(path) : 'Project';
}

export function SearchResults(props: { results: Accessor<Results> }) {
  const app = use_app();
  const hits = () => {
    const results = props.results();
    return results.searching ? undefined : results.hits;
  };
  const [limit, set_limit] = createSignal(FIRST_HITS);
  let frame = 0;
  let later: ReturnType<typeof setTimeout> | undefined;
  const stop_rest = () => {
    cancelAnimationFrame(frame);
    clearTimeout(later);
  };
  createEffect(on(hits, (found) => {
    stop_rest();
    set_limit(FIRST_HITS);
    if (found && found.length > FIRST_HITS)
      frame = requestAnimationFrame(() => { later = setTimeout(() => set_limit(found.length), 0); });
  }));
  onCleanup(stop_rest);
  const open = (entry: Entry) => {
    if (entry.kind === 'folder') {
      app.file_query.set('');
      void app.expand_folder(entry.path);
    }
    void app.reveal_path(entry.path);
  };
  return (
    <div class="tree results" data-testid="search-results">
      <Switch>
        <Match when={hits() === undefined}><div class="muted small empty">Searching…</div></Match>
        <Match when={hits()?.length === 0}><div class="muted small empty">No names match.</div></Match>
        <Match when={hits()}>
          {(found) => (
            <For each={found().slice(0, limit())}>
              {(entry) => (
                <div class="row result" classList={{ focused: app.is_selected_path(entry.path) }} data-path={entry.path}
                  onClick={() => open(entry)}>
                  <span class="chevron-space" />
                  <RowIcon entry={entry} />
                  <span class="name truncate">{entry.name}</span>
                  <span class="muted small truncate where">{where(entry.path)}</span>
                </div>
              )}
            </For>
          )}
        </Match>
      </Switch>
    </div>
  );
}
