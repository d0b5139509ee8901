import { createMemo } from 'solid-js';
import type { Entry } from '../host/types';
import { entry_icon } from './entry_icon';
import { Icon } from './Icon';

/** The coloured icon at the start of a page or file row. */
export function RowIcon(props: { entry: Pick<Entry, 'path' | 'kind' | 'media'> }) {
  // A row answered again with the same kind keeps its drawing.
  const name = createMemo(() => entry_icon(props.entry));
  return <span class={`row-icon ${name()}`}><Icon name={name()} /></span>;
}
