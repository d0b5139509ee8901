// What one page view shares with everything drawn inside it: the
// application state, the first answer of its seePage visit, and the shared
// states of the timelines its blocks show (kept by the timeline views).
import { type Accessor, type Owner, createContext, getOwner, useContext } from 'solid-js';
import type { PageSeen } from '../host/types';
import type { App } from '../state/app';
import { type Cell, cell } from '../state/cell';
import type { TimelineCtx } from '../timeline/context';

export interface PageContextValue {
  app: App;
  /** Timeline path to the shared state the timeline views keep for it. */
  timeline_states: Map<string, TimelineCtx>;
  /** The visit's first answer once applied to the timeline states. */
  seen: Accessor<PageSeen | undefined>;
  set_seen(answer: PageSeen): void;
  /** The timeline on this page that the person last pressed or focused something in: its undo keys. */
  worked_in: Cell<string | undefined>;
  /** The page view's owner: the timeline states live as long as the page, not as the block that made them. */
  owner: Owner | null;
}

/** The context of a page view, made while the view is drawn. */
export function create_page_context(app: App, seen: Accessor<PageSeen | undefined>, set_seen: (answer: PageSeen) => void): PageContextValue {
  return { app, timeline_states: new Map(), seen, set_seen, worked_in: cell(undefined), owner: getOwner() };
}

export const PageContext = createContext<PageContextValue>();

export function use_page(): PageContextValue {
  const page = useContext(PageContext);
  if (!page)
    throw new Error('use_page outside a page view');
  return page;
}
