import './full_screen.css';
import { Show, createMemo, onCleanup, onMount, untrack } from 'solid-js';
import { Icon } from '../components/Icon';
import { use_app } from '../state/context';
import { toggle_playing } from '../timeline/follow';
import type { Dialog } from '../state/types';
import { TO_FIRST, TO_LAST, on_drawn_picture, press_option, reread_selected, step_index } from './chooser';
import { FullVideo } from './FullVideo';

type FullScreen = Extract<Dialog, { kind: 'FullScreen' }>;

/**
 * A picture or video over the whole window; for a part's options, every
 * option one at a time, stepped with the arrows and chosen with Enter.
 */
export function FullScreenView() {
  const app = use_app();
  let root!: HTMLDivElement;
  let video: HTMLVideoElement | undefined;
  const view = (): FullScreen | undefined => {
    const dialog = app.dialog();
    return dialog?.kind === 'FullScreen' ? dialog : undefined;
  };
  const item = () => {
    const shown = view();
    return shown?.items[shown.index];
  };
  // The stage is rebuilt only when another file is shown, not when a
  // choice refreshes the items.
  const stage = createMemo(() => {
    const shown = item();
    return shown ? { src: shown.src, video: shown.video } : undefined;
  }, undefined, { equals: (a, b) => a?.src === b?.src && a?.video === b?.video });

  const close = () => app.dialog.set(undefined);
  const step = (delta: number) => {
    const shown = untrack(view);
    if (shown)
      app.dialog.set({ ...shown, index: step_index(shown.index, delta, shown.items.length) });
  };
  const choose = () => {
    const shown = untrack(view);
    press_option(shown?.items[shown.index]);
    requestAnimationFrame(() => {
      const now = untrack(view);
      if (now)
        app.dialog.set({ ...now, items: reread_selected(now.items) });
    });
  };
  const toggle_video = () => {
    if (video)
      toggle_playing(video);
  };

  onMount(() => {
    root.focus();
    const on_key = (event: KeyboardEvent) => {
      if (event.ctrlKey || event.metaKey || event.altKey)
        return;
      const tag = event.target instanceof Element ? event.target.tagName : '';
      if ((event.key === ' ' || event.key === 'Enter') && tag === 'BUTTON')
        return;
      if ((event.key.startsWith('Arrow') || event.key === 'Home' || event.key === 'End') && tag === 'INPUT')
        return;
      switch (event.key) {
        case 'ArrowLeft': step(-1); break;
        case 'ArrowRight': step(1); break;
        case 'Home': step(TO_FIRST); break;
        case 'End': step(TO_LAST); break;
        case 'Enter': choose(); break;
        case ' ':
          if (!untrack(stage)?.video)
            return;
          toggle_video();
          break;
        default:
          return;
      }
      event.preventDefault();
    };
    window.addEventListener('keydown', on_key);
    onCleanup(() => window.removeEventListener('keydown', on_key));
  });

  const backdrop = (event: MouseEvent) => {
    const target = event.target;
    if (target === root || (target instanceof Element && target.classList.contains('full-stage'))) {
      close();
      return;
    }
    if (!(target instanceof HTMLElement) || !target.classList.contains('full-media'))
      return;
    const [width, height] = target instanceof HTMLVideoElement ? [target.videoWidth, target.videoHeight]
      : target instanceof HTMLImageElement ? [target.naturalWidth, target.naturalHeight] : [0, 0];
    if (!on_drawn_picture(width, height, target.getBoundingClientRect(), event.clientX, event.clientY))
      close();
  };

  return (
    <Show when={view()}>
      {(shown) => (
        <div class="full-screen" data-testid="full-screen" role="dialog" aria-modal="true" aria-label="Full screen" tabindex="-1"
          ref={root} onClick={backdrop}>
          <div class="full-top">
            <span class="full-name truncate" data-testid="full-screen-name">{item()?.name}</span>
            <span class="full-count" data-testid="full-screen-count">{`${shown().index + 1} / ${shown().items.length}`}</span>
            <span class="spacer" />
            <button class="tool full-close" data-testid="full-screen-close" title="Close (Esc)" aria-label="Close" onClick={close}>
              <Icon name="close" />
            </button>
          </div>
          <div class="full-stage">
            <Show when={stage()} keyed>
              {(media) => (media.video
                ? <FullVideo src={media.src} ref={(element) => { video = element; }} />
                : <img class="full-media" src={media.src} alt="" />)}
            </Show>
          </div>
          <Show when={shown().items.length > 1}>
            <button class="full-step prev" data-testid="full-screen-prev" title="Previous (←)" aria-label="Previous"
              disabled={shown().index === 0} onClick={() => step(-1)}>
              <Icon name="left" />
            </button>
            <button class="full-step next" data-testid="full-screen-next" title="Next (→)" aria-label="Next"
              disabled={shown().index === shown().items.length - 1} onClick={() => step(1)}>
              <Icon name="right" />
            </button>
          </Show>
          <Show when={item()?.option}>
            {(option) => (
              <Show when={option().selected} fallback={
                <button class="button primary full-choice" data-testid="full-screen-choose" title="Choose this option (Enter)"
                  onClick={choose}>Choose</button>}>
                <span class="full-choice chosen" data-testid="full-screen-chosen"><Icon name="check" />Chosen</span>
              </Show>
            )}
          </Show>
        </div>
      )}
    </Show>
  );
}
