// The line being read, in large type, with its place in the script, its
// direction and, while recording, the pill with the time so far.
import { For, Match, Show, Switch } from 'solid-js';
import { Icon } from '../components/Icon';
import type { Line } from '../host/types';
import { line_name, read_words } from './lines';
import type { RecordingCtx } from './session';
import { READ_SIZES } from './stage';
import { length_text } from './takes';

export function ReadCard(props: { ctx: RecordingCtx; line: Line; number: number; count: number }) {
  const live = () => props.ctx.session().kind === 'Live';
  return (
    <div class="read">
      <div class="read-meta">
        <span class="read-place" data-testid="line-place">
          {`Line ${props.number} of ${props.count} · ${line_name(props.line, props.number)}`}
        </span>
        <Show when={live()}>
          <span class="rec-pill" data-testid="rec"><Icon name="record" />{`Recording ${length_text(props.ctx.elapsed())}`}</span>
        </Show>
      </div>
      <Show when={props.line.direction !== undefined}>
        <p class="read-direction" data-testid="direction">{props.line.direction}</p>
      </Show>
      <div class="read-words" data-testid="words" style={`--read-size: ${READ_SIZES[props.ctx.text_size()]}px`}>
        <For each={read_words(props.line.text)}>
          {(paragraph) => (
            <p>
              <For each={paragraph}>
                {(run) => (
                  <Switch>
                    <Match when={run.kind === 'lean'}><span class="lean">{run.text}</span></Match>
                    <Match when={run.kind === 'pause'}><span class="pause" title="Pause">{run.text}</span></Match>
                    <Match when={run.kind === 'text'}>{run.text}</Match>
                  </Switch>
                )}
              </For>
            </p>
          )}
        </For>
      </div>
    </div>
  );
}
