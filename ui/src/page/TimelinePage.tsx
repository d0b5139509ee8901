// A timeline shown as a page: its name and path, then the timeline's video
// and its scenes (the timeline views unless told otherwise). The first seePage answer goes to the page's timeline
// states, which the timeline views compare with to mark what changed.
import { Show, createResource, createSignal } from 'solid-js';
import type { TimelineBlocks } from '../components/PageElements';
import type { Entry, PageSeen } from '../host/types';
import { load_core } from '../lib/core';
import { parent_folder } from '../lib/paths';
import { keyed } from '../marks/page_elements';
import { use_app } from '../state/context';
import { timeline_blocks } from '../timeline/blocks';
import { PageContext, create_page_context } from './context';
import { PageBody } from './PageBody';
import { page_visits } from './visits';

/** The name before its last "."; a name without one, or whose only "." is its first character, whole. */
export function without_extension(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

export function TimelinePage(props: { entry: Entry; blocks?: TimelineBlocks }) {
  const app = use_app();
  const [core] = createResource(() => load_core());
  const [seen, set_seen] = createSignal<PageSeen>();
  const page = create_page_context(app, seen, set_seen);
  page_visits(app, () => props.entry.path, (answer) => set_seen(answer));
  const elements = () => keyed([
    { kind: 'Video', path: props.entry.path, repeat: false },
    { kind: 'Scenes', path: props.entry.path },
  ]);
  return (
    <PageContext.Provider value={page}>
      <div class="viewer page-view">
        <header class="pane-head">
          <div class="title-block">
            <h1 class="truncate">{without_extension(props.entry.name)}</h1>
            <p class="muted small">{props.entry.path}</p>
          </div>
        </header>
        <Show when={core()}>
          {(loaded) => <PageBody app={app} core={loaded()} folder={parent_folder(props.entry.path)} elements={elements()} blocks={props.blocks ?? timeline_blocks} />}
        </Show>
      </div>
    </PageContext.Provider>
  );
}
