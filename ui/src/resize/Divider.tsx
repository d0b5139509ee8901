import { createSignal, untrack } from 'solid-js';
import { clamp_width, type Column } from './column';
import { window_size } from './window_size';

/**
 * The grip on a column's edge. On a right edge moving the pointer right
 * widens the column; on the files panel's left edge moving it left does.
 */
export function Divider(props: { column: Column; edge: 'right' | 'left'; class: string; style?: string }) {
  const [drag, set_drag] = createSignal<{ start_x: number; start_width: number } | undefined>();

  function down(event: PointerEvent): void {
    if (event.button !== 0)
      return;
    event.preventDefault();
    event.stopPropagation();
    (event.currentTarget as Element).setPointerCapture?.(event.pointerId);
    set_drag({ start_x: event.clientX, start_width: untrack(props.column.shown) });
  }

  function move(event: PointerEvent): void {
    const started = drag();
    if (!started)
      return;
    const delta = event.clientX - started.start_x;
    const wanted = props.edge === 'right' ? started.start_width + delta : started.start_width - delta;
    props.column.width.set(clamp_width(props.column.spec, wanted, window_size().width));
  }

  function end(): void {
    if (!drag())
      return;
    set_drag(undefined);
    props.column.save();
  }

  function reset(): void {
    props.column.width.set(props.column.spec.default_width);
    props.column.save();
  }

  return (
    <div class={props.class} classList={{ active: drag() !== undefined }} style={props.style}
      role="separator" aria-orientation="vertical" title="Drag to resize; double-click to reset"
      onPointerDown={down} onPointerMove={move} onPointerUp={end} onPointerCancel={end} onDblClick={reset} />
  );
}
