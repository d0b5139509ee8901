import { For, Match, Switch, type Accessor } from 'solid-js';
import { RowIcon } from '../components/RowIcon';
import type { Entry } from '../host/types';
import { parent_folder } from '../lib/paths';
import { use_app } from '../state/context';
import type { SearchResults as Results } from './search';

function where(path: string): string {
  return path.includes('/') ? parent_folder(path) : 'Project';
}

export function SearchResults(props: { results: Accessor<Results> }) {
  const app = use_app();
  const hits = () => {
    const results = props.results();
    return results.searching ? undefined : results.hits;
  };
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
            <For each={found()}>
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
