// Which icon a listing entry shows, in the pages panel and the files tree
// alike; the icon's name is also the second class of its "row-icon".
import type { Entry } from '../host/types';
import { ARCHIVE } from '../lib/paths';
import type { IconName } from './Icon';

const BY_MEDIA = { image: 'image', video: 'video', audio: 'audio', text: 'text', other: 'file' } as const;

export function entry_icon(entry: Pick<Entry, 'path' | 'kind' | 'media'>): IconName {
  switch (entry.kind) {
  case 'folder':
    return entry.path === ARCHIVE ? 'archive' : 'folder';
  case 'timeline':
    return 'timeline';
  case 'recording':
    return 'mic';
  case 'file':
    return BY_MEDIA[entry.media];
  }
}
