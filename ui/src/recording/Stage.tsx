// The stage: the banners, the card with the line being read, Record with
// the previous and next line, the takes and the key guide.
import { Show, createEffect, createMemo, on } from 'solid-js';
import { Icon } from '../components/Icon';
import { ReadCard } from './ReadCard';
import type { RecordingCtx } from './session';
import { TakeList } from './TakeList';

export function Stage(props: { ctx: RecordingCtx }) {
  const ctx = props.ctx;
  let scroller: HTMLDivElement | undefined;
  createEffect(on(ctx.current, () => {
    if (scroller)
      scroller.scrollTop = 0;
  }, { defer: true }));
  const place = createMemo(() => {
    const lines = ctx.recording()?.lines ?? [];
    const index = lines.findIndex((line) => line.id === ctx.current());
    return index < 0 ? undefined : { line: lines[index]!, number: index + 1, count: lines.length };
  });
  const live = () => ctx.session().kind === 'Live';
  const mic_failed = () => {
    const state = ctx.mic.state();
    return state.kind === 'Failed' ? state.message : undefined;
  };
  const unsaved_text = () => (ctx.unsaved().length === 1 ? "A take couldn't be saved." : `${ctx.unsaved().length} takes couldn't be saved.`);
  return (
    <section class="stage">
      <Show when={mic_failed()}>
        {(message) => (
          <div class="stage-banner" role="alert" data-testid="mic-error">
            <span>{message()}</span>
            <button class="button small" onClick={() => ctx.mic.open_microphone()}>Try again</button>
          </div>
        )}
      </Show>
      <Show when={ctx.unsaved().length > 0}>
        <div class="stage-banner" role="alert">
          <span>{unsaved_text()}</span>
          <button class="button small" onClick={() => ctx.save_again()}>Save again</button>
        </div>
      </Show>
      <div class="stage-scroll" ref={scroller}>
        <Show when={place()}>
          {(shown) => <ReadCard ctx={ctx} line={shown().line} number={shown().number} count={shown().count} />}
        </Show>
        <div class="transport">
          <button class="button quiet" data-testid="previous" onClick={() => ctx.step_line(-1)}
            title="Previous line (↑). While recording, saves this take and records the line before.">Previous</button>
          <button class="record-button" classList={{ live: live() }} data-testid="record"
            disabled={!live() && ctx.mic.state().kind !== 'Open'}
            title={live() ? 'Stop and save this take (Space)' : 'Record a take of this line (Space)'}
            onClick={() => (live() ? ctx.stop_take() : ctx.start_take())}>
            <Show when={live()} fallback={<><Icon name="record" />Record</>}><Icon name="stop" />Stop and save</Show>
          </button>
          <canvas class="live-wave" classList={{ shown: live() }} data-testid="live-wave" data-live-wave="" />
          <button class="button quiet" data-testid="next" onClick={() => ctx.step_line(1)}
            title="Next line (↓). While recording, saves this take and records the next line.">Next</button>
        </div>
        <Show when={place()}>{(shown) => <TakeList ctx={ctx} line={shown().line} />}</Show>
        <p class="footnote muted small">Space record / stop · ↑ ↓ previous / next line, and while recording, save and carry on with it · K keep the latest take · P play it · Every take is saved in this recording's takes folder; none is ever recorded over.</p>
      </div>
    </section>
  );
}
