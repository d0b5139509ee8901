import { type Accessor, type JSX, Show, untrack } from 'solid-js';
import type { Entry } from '../host/types';
import { ProjectOverview } from '../projects/ProjectOverview';
import { use_app } from '../state/context';
import { create_media_version, create_view_target, is_markdown } from './media';
import { MediaView } from './MediaView';

/**
 * The views of the main column that other modules draw. A slot left empty
 * shows an empty pane with the kind it waits for.
 */
export interface ViewerSlots {
  /** The page view of a timeline. */
  timeline?: (entry: Accessor<Entry>) => JSX.Element;
  /** The recording view; it draws its own head and toolbar. */
  recording?: (path: string) => JSX.Element;
  /** The text view; `markdown` draws the file as a page. */
  text?: (entry: Accessor<Entry>, markdown: boolean) => JSX.Element;
}

function EmptySlot(props: { view: string }) {
  return <div class="viewer" data-testid="view-slot" data-view={props.view} />;
}

/** The main column: the overview, or the view of the open entry by its kind. */
export function Viewer(props: { slots?: ViewerSlots }) {
  const app = use_app();
  const target = create_view_target(app.selected);
  const version = create_media_version(app.selected, app.file_changes);
  return (
    <Show when={target()} keyed fallback={<ProjectOverview />}>
      {(shown) => {
        const built = untrack(app.selected);
        if (!built)
          return <ProjectOverview />;
        // The entry follows the selection while its path and kind stay (a
        // changed size, a review flag); another path builds a new view.
        const entry = () => {
          const now = app.selected();
          return now && now.path === shown.path ? now : built;
        };
        if (shown.kind === 'timeline')
          return props.slots?.timeline?.(entry) ?? <EmptySlot view="timeline" />;
        if (shown.kind === 'recording')
          return props.slots?.recording?.(shown.path) ?? <EmptySlot view="recording" />;
        // The media kind follows from the name, which a path keeps.
        if (built.media === 'text')
          return props.slots?.text?.(entry, is_markdown(built.name)) ?? <EmptySlot view="text" />;
        return <MediaView entry={entry()} version={version()} />;
      }}
    </Show>
  );
}
