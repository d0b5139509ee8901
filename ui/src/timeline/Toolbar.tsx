import { Show } from 'solid-js';
import { Icon } from '../components/Icon';
import { round_half_away } from '../lib/format';
import { shortcut_label } from '../lib/keys';
import { use_timeline } from './context';

/** The timeline's tools in the play bar: repeat, undo, redo and export. */
export function Toolbar() {
  const ctx = use_timeline();
  const exporting = () => ctx.app.exports().get(ctx.timeline_path);
  return (
    <div class="toolbar-tools">
      <button class="tool" classList={{ active: ctx.repeat() }} data-testid="repeat" aria-pressed={ctx.repeat() ? 'true' : 'false'}
        title={ctx.repeat() ? 'Repeat is on: the video plays on from its start' : 'Repeat: play on from the start at the end'}
        onClick={() => ctx.repeat.set(!ctx.repeat())}>
        <Icon name="repeat" />
      </button>
      <button class="tool" data-testid="timeline-undo" disabled={ctx.history().undo === 0}
        title={`Undo the last change, yours or your agent's (${shortcut_label('Z', false)})`} onClick={() => void ctx.undo()}>
        <Icon name="undo" />
      </button>
      <button class="tool" data-testid="timeline-redo" disabled={ctx.history().redo === 0}
        title={`Redo (${shortcut_label('Z', true)})`} onClick={() => void ctx.redo()}>
        <Icon name="redo" />
      </button>
      <span class="divider" />
      <button class="tool-button export" data-testid="export" disabled={exporting() !== undefined}
        title="Render the chosen options to an MP4 in an Exports folder beside the timeline" onClick={() => void ctx.export_timeline()}>
        <Icon name="export" />
        <Show when={exporting() !== undefined} fallback="Export">
          {`Exporting ${round_half_away((exporting() ?? 0) * 100)}%`}
        </Show>
      </button>
    </div>
  );
}
