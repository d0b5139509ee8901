import { onMount } from 'solid-js';
import type { Entry } from '../host/types';
import { use_app } from '../state/context';
import { rename_selection } from './rename';

/** The name of a row while it is renamed in place. */
export function RenameField(props: { entry: Entry }) {
  const app = use_app();
  let field!: HTMLInputElement;
  let finished = false;
  onMount(() => {
    field.focus();
    field.setSelectionRange(...rename_selection(props.entry.name));
  });
  const finish = () => {
    finished = true;
    app.renaming.set(undefined);
  };
  const commit = () => {
    if (finished)
      return;
    finish();
    const name = field.value.trim();
    if (name !== '' && name !== props.entry.name)
      void app.rename_item(props.entry.path, name);
  };
  const key = (event: KeyboardEvent) => {
    if (event.key === 'Enter')
      commit();
    else if (event.key === 'Escape' && !finished)
      finish();
  };
  return (
    <input ref={field} class="rename" data-testid="rename" value={props.entry.name} spellcheck={false}
      onKeyDown={key} onBlur={commit} onClick={(event) => event.stopPropagation()}
      onPointerDown={(event) => event.stopPropagation()} />
  );
}
