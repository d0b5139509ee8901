// The timeline state a block provides to the views drawn inside it. No
// default: a timeline view drawn outside a block fails at once.
import { createContext, useContext } from 'solid-js';
import type { TimelineCtx } from './state';

export const TimelineContext = createContext<TimelineCtx>();

export function use_timeline(): TimelineCtx {
  const ctx = useContext(TimelineContext);
  if (!ctx)
    throw new Error('use_timeline outside a timeline block');
  return ctx;
}
