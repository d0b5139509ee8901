// What one page view shares with everything drawn inside it: the
// application state, the first answer of its seePage visit, and the shared
// states of the timelines its blocks show (kept by the timeline views).
import { type Accessor, createContext, useContext } from 'solid-js';
import type { PageSeen } from '../host/types';
import type { App } from '../state/app';

export interface PageContextValue {
  app: App;
  /** Timeline path to the shared state the timeline views keep for it. */
  timeline_states: Map<string, unknown>;
  /** The visit's first answer once applied to the timeline states. */
  seen: Accessor<PageSeen | undefined>;
  set_seen(answer: PageSeen): void;
}

export const PageContext = createContext<PageContextValue>();

export function use_page(): PageContextValue {
  const page = useContext(PageContext);
  if (!page)
    throw new Error('use_page outside a page view');
  return page;
}
