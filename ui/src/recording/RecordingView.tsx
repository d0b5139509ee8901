// The recording view: the script's lines, the line being read in large
// type, Record, and the takes with their waveforms. The viewer mounts it
// for an entry of kind recording; the agent alone edits the script.
import './recording.css';
import { Match, Switch, createMemo } from 'solid-js';
import { Icon } from '../components/Icon';
import { last_segment } from '../lib/paths';
import { use_app } from '../state/context';
import { kept_count } from './lines';
import { LineRail } from './LineRail';
import { MicPicker } from './MicPicker';
import { create_recording_ctx } from './session';
import { READ_SIZES } from './stage';
import { Stage } from './Stage';

export function RecordingView(props: { path: string }) {
  const app = use_app();
  // A different path mounts a new view (the viewer keys it), so the path is read once.
  const ctx = create_recording_ctx(app, props.path);
  ctx.install();
  const kept = createMemo(() => {
    const recording = ctx.recording();
    return recording ? kept_count(recording) : { kept: 0, lines: 0 };
  });
  const name = last_segment(ctx.path);
  return (
    <div class="recording-view" classList={{ live: ctx.session().kind === 'Live' }} data-testid="recording">
      <header class="pane-head">
        <div class="title-block">
          <h1 class="truncate">{name}</h1>
          <p class="muted small truncate">{ctx.path}</p>
        </div>
        <div class="toolbar-tools recording-tools">
          <span class="kept-count muted small" data-testid="kept-count">{`${kept().kept} of ${kept().lines} lines kept`}</span>
          <span class="divider" />
          <MicPicker ctx={ctx} />
          <span class="divider" />
          <button class="tool" title="Smaller text" data-testid="text-smaller" disabled={ctx.text_size() <= 0}
            onClick={() => ctx.text_size.set(ctx.text_size() - 1)}><Icon name="minus" /></button>
          <span class="text-size-label muted small">Aa</span>
          <button class="tool" title="Larger text" data-testid="text-larger" disabled={ctx.text_size() >= READ_SIZES.length - 1}
            onClick={() => ctx.text_size.set(ctx.text_size() + 1)}><Icon name="plus" /></button>
        </div>
      </header>
      <Switch fallback={<div class="recording-body"><LineRail ctx={ctx} /><Stage ctx={ctx} /></div>}>
        <Match when={ctx.load_error()}>
          {(error) => <div class="notice"><h2>This recording can't be shown</h2><p>{error()}</p></div>}
        </Match>
        <Match when={!ctx.recording()}><p class="muted pad">Loading…</p></Match>
        <Match when={ctx.recording()?.lines.length === 0}>
          <div class="notice recording-empty" data-testid="recording-empty">
            <Icon name="mic" />
            <h2>No lines to read yet</h2>
            <p>Ask your agent to write the script into this recording. It adds the lines with its Tarnwick Ossel tools (create_recording or add_lines); each one then shows here in large type to record.</p>
          </div>
        </Match>
      </Switch>
      <audio preload="auto" ref={(element) => ctx.set_audio(element)} />
    </div>
  );
}
