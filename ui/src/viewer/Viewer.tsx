import { type JSX, Show, untrack } from 'solid-js';
import type { TimelineBlocks } from '../components/PageElements';
import { TimelinePage } from '../page/TimelinePage';
import { ProjectOverview } from '../projects/ProjectOverview';
import { use_app } from '../state/context';
import { TextView } from '../text/TextView';
import { create_media_version, create_view_target } from './media';
import { MediaView } from './MediaView';

/**
 * What other modules draw in the main column. A slot left empty shows an
 * empty pane with the kind it waits for; empty blocks leave a page's video
 * and scenes blocks empty.
 */
export interface ViewerSlots {
  /** The recording view; it draws its own head and toolbar. */
  recording?: (path: string) => JSX.Element;
  /** The timeline views inside the video and scenes blocks of a timeline page or a Markdown page. */
  blocks?: TimelineBlocks;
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
          return <TimelinePage entry={entry()} blocks={props.slots?.blocks} />;
        if (shown.kind === 'recording')
          return props.slots?.recording?.(shown.path) ?? <EmptySlot view="recording" />;
        // The media kind follows from the name, which a path keeps; the
        // text view reads a Markdown file as a page.
        if (built.media === 'text')
          return <TextView entry={entry()} blocks={props.slots?.blocks} />;
        return <MediaView entry={entry()} version={version()} />;
      }}
    </Show>
  );
}
