// The takes of the line being read, newest first: play, length and time,
// waveform, notes and the Keep button.
import { For, Show, createMemo } from 'solid-js';
import { Icon } from '../components/Icon';
import type { Line } from '../host/types';
import type { RecordingCtx } from './session';
import { type TakeRow, length_text, take_rows, time_of_day, wave_heights } from './takes';

function hint(ctx: RecordingCtx, line: Line): string {
  if (ctx.pending() > 0)
    return 'Saving…';
  if (line.takes.length === 0)
    return 'None yet. Press Record, read the line, then stop.';
  return 'Keep the ones to use; your agent works from those.';
}

function Take(props: { ctx: RecordingCtx; row: TakeRow }) {
  const take = () => props.row.take;
  const is_playing = () => props.ctx.playing() === take().id;
  const sounding = () => is_playing() && !props.ctx.paused();
  const seek = (event: MouseEvent) => {
    const box = (event.currentTarget as HTMLElement).getBoundingClientRect();
    const width = Number.isFinite(box.width) ? Math.max(box.width, 1) : 1;
    props.ctx.play_take(take(), true, Math.min(1, Math.max(0, (event.clientX - box.left) / width)));
  };
  return (
    <div class="take" classList={{ playing: is_playing(), kept: take().kept }} data-take={take().id}>
      <button class="tool take-play" data-testid="take-play" title={sounding() ? 'Pause' : 'Play'}
        onClick={() => props.ctx.play_take(take(), false, 0)}>
        <Show when={sounding()} fallback={<Icon name="play" />}><Icon name="pause-bars" /></Show>
      </button>
      <div class="take-name">
        <span>{`Take ${props.row.number}`}</span>
        <span class="muted small">{`${length_text(take().duration)} · ${time_of_day(take().recordedAt)}`}</span>
      </div>
      <div class="take-wave" style={`--played: ${(is_playing() ? props.ctx.played() : 0).toFixed(4)}`} onClick={seek}>
        <For each={wave_heights(take().peaks)}>{(height) => <i style={`height: ${height}%`} />}</For>
      </div>
      <div class="take-notes muted small">
        <Show when={props.row.part}>{(part) => <span class="take-part">{`Part ${part().k} of ${part().n}`}</span>}</Show>
        <Show when={props.row.changed}>
          <span class="take-changed" title="The line's words have changed since this take was read">Earlier script</span>
        </Show>
      </div>
      <button class="keep-button" classList={{ on: take().kept }} data-testid="keep"
        title={take().kept ? 'Kept: your agent uses this take. Click to stop keeping it (K)' : 'Keep this take for your agent to use (K)'}
        onClick={() => props.ctx.set_kept(take().id, !take().kept)}>
        <Icon name="check" />{take().kept ? 'Kept' : 'Keep'}
      </button>
    </div>
  );
}

export function TakeList(props: { ctx: RecordingCtx; line: Line }) {
  const rows = createMemo(() => take_rows(props.line));
  return (
    <div class="takes" data-testid="takes">
      <div class="takes-head">
        <h2>Takes</h2>
        <span class="muted small">{hint(props.ctx, props.line)}</span>
      </div>
      <For each={rows()}>{(row) => <Take ctx={props.ctx} row={row} />}</For>
    </div>
  );
}
