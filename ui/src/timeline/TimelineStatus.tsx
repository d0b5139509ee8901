import { Show } from 'solid-js';
import { use_timeline } from './context';

/** What a timeline view shows before it has a timeline: the load's error, or that it is loading. */
export function TimelineStatus() {
  const ctx = use_timeline();
  return (
    <Show when={ctx.load_error()} fallback={<p class="muted">Loading…</p>}>
      {(error) => (
        <div class="notice">
          <h2>This timeline can't be shown</h2>
          <p>{error()}</p>
        </div>
      )}
    </Show>
  );
}
