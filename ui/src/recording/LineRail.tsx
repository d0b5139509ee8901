// The lines of the script down the left of the recording view.
import { For, Show, createMemo } from 'solid-js';
import { Icon } from '../components/Icon';
import { line_number_text, line_rows, takes_text } from './lines';
import type { RecordingCtx } from './session';

export function LineRail(props: { ctx: RecordingCtx }) {
  const rows = createMemo(() => {
    const recording = props.ctx.recording();
    return recording ? line_rows(recording) : [];
  });
  const recording_line = () => {
    const state = props.ctx.session();
    return state.kind === 'Live' ? state.take.line_id : undefined;
  };
  return (
    <div class="line-rail" data-testid="lines" ref={(element) => props.ctx.set_rail(element)}>
      <For each={rows()}>
        {(row) => (
          <button class="line-row" data-line={row.id} onClick={() => props.ctx.click_line(row.id)}
            classList={{ current: props.ctx.current() === row.id, recording: recording_line() === row.id, kept: row.kept > 0 }}>
            <span class="line-number">{line_number_text(row.number)}</span>
            <span class="line-name truncate">{row.name}</span>
            <span class="line-takes muted small">{takes_text(row.takes)}</span>
            <span class="line-mark"><Show when={row.kept > 0}><Icon name="check" /></Show></span>
          </button>
        )}
      </For>
    </div>
  );
}
