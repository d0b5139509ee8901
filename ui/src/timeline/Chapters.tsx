import { For, createSelector } from 'solid-js';
import { chapter_fill, chapter_grow, seek_time } from './clock';
import { use_timeline } from './context';

/** One chapter per scene; pressing and dragging on the bar moves the playhead. */
export function Chapters() {
  const ctx = use_timeline();
  let bar!: HTMLDivElement;
  let scrubbing = false;
  const seek = (event: PointerEvent) => {
    const edges = [...bar.children].map((chapter) => {
      const rect = chapter.getBoundingClientRect();
      return { left: rect.left, right: rect.right };
    });
    ctx.time.set(seek_time(edges, event.clientX, ctx.spans(), ctx.layout().total));
  };
  // A move to another scene tells only the chapters whose place flips, not
  // every chapter of a long timeline.
  const is_current = createSelector<number, number>(ctx.current_index);
  const is_before = createSelector<number, number>(ctx.current_index, (index, current) => index < current);
  const title = (index: number) => {
    const number = index + 1;
    return `${number} · ${ctx.scenes()[index]?.title ?? `Scene ${number}`}`;
  };
  return (
    <div class="chapters" data-testid="chapters" ref={bar} style={{ '--count': String(ctx.spans().length) }}
      onPointerDown={(event) => {
        if (event.button !== 0)
          return;
        bar.setPointerCapture?.(event.pointerId);
        scrubbing = true;
        seek(event);
      }}
      onPointerMove={(event) => { if (scrubbing) seek(event); }}
      onPointerUp={() => { scrubbing = false; }}
      onPointerCancel={() => { scrubbing = false; }}>
      <For each={ctx.spans()}>
        {(span, index) => (
          // The fill is the chapter's own background: a child per chapter
          // would give the engine a layer for each, and a long timeline's
          // bar would cost every frame painted.
          <div class="chapter" classList={{ current: is_current(index()), before: is_before(index()) }} title={title(index())}
            style={{
              'flex-grow': String(chapter_grow(span.duration)),
              // Only the current chapter follows the playhead frame by frame.
              '--fill': is_current(index()) ? `${chapter_fill(index(), index(), span, ctx.time()) * 100}%` : undefined,
            }} />
        )}
      </For>
    </div>
  );
}
