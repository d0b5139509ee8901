import { Show, createSignal } from 'solid-js';
import { Icon } from '../components/Icon';
import { HistoryButtons } from '../history/HistoryButtons';
import { use_app } from '../state/context';
import { FileTree } from './FileTree';
import { SearchResults } from './SearchResults';
import { create_search, is_blank } from './search';
import './files.css';

/** The files panel: the tree or the search results, its tools and view options. */
export function FilesPanel() {
  const app = use_app();
  const [options_shown, set_options_shown] = createSignal(false);
  const results = create_search(app);
  const collapse_all = () => app.expanded.set(new Set());
  const search_key = (event: KeyboardEvent) => {
    if (event.key === 'Escape')
      app.file_query.set('');
  };
  return (
    <>
      <div class="sidebar-head">
        <span class="sidebar-title">Files</span>
        <div class="sidebar-tools">
          <button class="tool" title="New folder" data-testid="new-folder"
            onClick={() => app.dialog.set({ kind: 'NewFolder', parent: '' })}>
            <Icon name="folder-plus" />
          </button>
          <button class="tool" title="Collapse all folders" onClick={collapse_all}><Icon name="collapse" /></button>
          <button class="tool" classList={{ active: options_shown() }} title="View options" data-testid="view-options"
            onClick={() => set_options_shown(!options_shown())}>
            <Icon name="eye" />
          </button>
        </div>
        <button class="tool" title="Close the files panel" data-testid="files-close" onClick={() => app.close_files()}>
          <Icon name="close" />
        </button>
      </div>
      <Show when={options_shown()}>
        <div class="view-options">
          <label>
            <input type="checkbox" data-testid="show-hidden" checked={app.show_hidden()}
              onChange={(event) => app.show_hidden.set(event.currentTarget.checked)} />
            Show hidden files
          </label>
          <label>
            <input type="checkbox" data-testid="show-archive" checked={app.show_archive()}
              onChange={(event) => app.show_archive.set(event.currentTarget.checked)} />
            Show archive
          </label>
        </div>
      </Show>
      <div class="search-row">
        <div class="search">
          <Icon name="search" />
          <input class="search-field" type="text" placeholder="Search files" data-testid="search" spellcheck={false}
            value={app.file_query()} onInput={(event) => app.file_query.set(event.currentTarget.value)} onKeyDown={search_key} />
          <Show when={!is_blank(app.file_query())}>
            <button class="tool" title="Clear search" onClick={() => app.file_query.set('')}><Icon name="close" /></button>
          </Show>
        </div>
        <HistoryButtons />
      </div>
      <Show when={is_blank(app.file_query())} fallback={<SearchResults results={results} />}>
        <FileTree />
      </Show>
    </>
  );
}
