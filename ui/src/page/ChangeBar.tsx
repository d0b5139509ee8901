// The change bar of a Markdown page: step to the change before or after,
// the count, and the toggle that hides the marks to read the page clean.
import { Show } from 'solid-js';
import { Icon } from '../components/Icon';
import { step_to_mark } from './marks_nav';

export function ChangeBar(props: { root: () => HTMLElement | undefined; count: number; shown: boolean; toggle: () => void }) {
  return (
    <Show when={props.count >= 1}>
      <div class="marks-nav" data-testid="marks-nav">
        <button class="tool" data-testid="marks-previous" title="The change before" onClick={() => step_to_mark(props.root(), 'previous')}>
          <Icon name="up" />
        </button>
        <span class="marks-count" data-testid="marks-count">{`${props.count} ${props.count === 1 ? 'change' : 'changes'}`}</span>
        <button class="tool" data-testid="marks-next" title="The next change" onClick={() => step_to_mark(props.root(), 'next')}>
          <Icon name="down" />
        </button>
        <button class="tool" classList={{ active: props.shown }} data-testid="marks-toggle" aria-pressed={props.shown ? 'true' : 'false'}
          title={props.shown ? 'Hide what changed, to read the page clean' : 'Show what changed'} onClick={() => props.toggle()}>
          <Icon name="eye" />
        </button>
      </div>
    </Show>
  );
}
