import { Show, createSignal, onCleanup } from 'solid-js';
import { DRAG_REGION } from '../host/bridge';
import { window_command, window_is_maximized } from '../host/mod';
import { Chrome, use_chrome } from './chrome';

export type StripPlace = 'side' | 'main' | 'middle' | 'whole';

const PLACE_CLASS: Record<StripPlace, string> = {
  side: 'window-strip side',
  main: 'window-strip main-strip',
  middle: 'window-strip middle',
  whole: 'window-strip whole',
};

const drag_region = { [DRAG_REGION]: '' };

function CaptionButtons() {
  const [maximized, set_maximized] = createSignal(false);
  // The flag follows the window: every change of maximised resizes it.
  const query = () => void window_is_maximized().then(set_maximized);
  query();
  window.addEventListener('resize', query);
  onCleanup(() => window.removeEventListener('resize', query));
  return (
    <div class="caption-buttons">
      <button class="caption" title="Minimise" data-testid="window-minimize" onClick={() => window_command('minimize')}>
        <svg viewBox="0 0 10 10" aria-hidden="true"><path d="M0 5.5h10" /></svg>
      </button>
      <button class="caption" title={maximized() ? 'Restore down' : 'Maximise'} data-testid="window-maximize"
        onClick={() => window_command('toggle_maximize')}>
        <svg viewBox="0 0 10 10" aria-hidden="true">
          <Show when={maximized()} fallback={<path d="M.5 .5h9v9h-9z" />}>
            <path d="M2.5 2.5V.5h7v7h-2M.5 2.5h7v7h-7z" />
          </Show>
        </svg>
      </button>
      <button class="caption close" title="Close" data-testid="window-close" onClick={() => window_command('close')}>
        <svg viewBox="0 0 10 10" aria-hidden="true"><path d="M.5 .5l9 9M9.5 .5l-9 9" /></svg>
      </button>
    </div>
  );
}

/** The strip at the top of a column that moves the window; nothing in native mode. */
export function WindowStrip(props: { place: StripPlace }) {
  const chrome = use_chrome();
  const captions = () => chrome === Chrome.Drawn && (props.place === 'main' || props.place === 'whole');
  return (
    <Show when={chrome !== Chrome.Native}>
      <div class={PLACE_CLASS[props.place]} data-testid="window-strip" {...drag_region}>
        <div class="window-strip-fill" {...drag_region} />
        <Show when={captions()}>
          <CaptionButtons />
        </Show>
      </div>
    </Show>
  );
}
