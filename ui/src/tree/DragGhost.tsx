import { Show } from 'solid-js';
import { use_app } from '../state/context';

/** The dragged row's name beside the pointer, while a files drag has started. */
export function DragGhost() {
  const app = use_app();
  const started = () => {
    const drag = app.drag();
    return drag?.started ? drag : undefined;
  };
  return (
    <Show when={started()}>
      {(drag) => (
        <div class="drag-ghost" data-testid="drag-ghost" style={`left: ${drag().x + 12}px; top: ${drag().y + 8}px`}>
          {drag().name}
        </div>
      )}
    </Show>
  );
}
