import { Show } from 'solid-js';
import { Icon } from '../components/Icon';
import type { Part } from '../host/types';
import { Alternatives } from './Alternatives';
import { ChosenOption } from './ChosenOption';
import { use_timeline } from './context';
import { part_count } from './derive';

/** What the full-screen chooser takes from a part: the pictures and videos of its option buttons. */
const OPTION_MEDIA = '[data-option] img, [data-option] video';

/** One part of a scene: its chosen option drawn large and its options as small buttons. */
export function PartView(props: { part: Part }) {
  const ctx = use_timeline();
  const id = () => props.part.id;
  const carried = () => ctx.continued_from().get(id());
  return (
    <div class="part" classList={{ focused: ctx.is_focused(id()), changed: ctx.is_changed(id()) }} data-part={id()}
      onClick={() => ctx.focus_part(id())}>
      <h3 class="part-name">
        <span class="truncate">{props.part.name}</span>
        <span class="part-count">{part_count(props.part)}</span>
      </h3>
      <div class="part-body" data-full-group="" data-full-items={OPTION_MEDIA}>
        <Show when={!props.part.continues} fallback={
          <div class="part-continues">
            <Icon name="carry" />
            <span>{carried()
              ? `“${carried()!.name}” carries on from scene ${carried()!.scene}`
              : 'Carries on from the scene before, which has nothing of this name playing'}</span>
          </div>}>
          <div class="choice" data-testid="choice"><ChosenOption part={props.part} /></div>
          <Alternatives part={props.part} />
        </Show>
      </div>
    </div>
  );
}
