// The keyboard rules every view shares: what counts as typing, which keys
// undo and redo, and how a shortcut is labelled on each platform.

/** The navigator's platform text starts with "Mac". */
export function is_mac(): boolean {
  try {
    return navigator.platform.startsWith('Mac');
  } catch {
    return false;
  }
}

export function is_typing(event: Event): boolean {
  const target = event.target;
  if (!(target instanceof Element))
    return false;
  const tag = target.tagName;
  if (tag === 'INPUT' || tag === 'SELECT' || tag === 'TEXTAREA')
    return true;
  if (target instanceof HTMLElement && target.isContentEditable)
    return true;
  // jsdom and older engines leave isContentEditable unset.
  return target.closest('[contenteditable=""], [contenteditable="true"], [contenteditable="plaintext-only"]') !== null;
}

export type UndoKey = 'undo' | 'redo' | undefined;

export function undo_key(event: KeyboardEvent): UndoKey {
  if (!event.ctrlKey && !event.metaKey)
    return undefined;
  if (event.altKey)
    return undefined;
  const key = event.key.toLowerCase();
  if ([...key].length !== 1)
    return undefined;
  if (key === 'z')
    return event.shiftKey ? 'redo' : 'undo';
  if (key === 'y')
    return is_mac() ? undefined : 'redo';
  return undefined;
}

/** "Ctrl+Z", "Ctrl+Shift+Z"; on a Mac "⌘Z", "⇧⌘Z". */
export function shortcut_label(key: string, shift: boolean): string {
  if (is_mac())
    return (shift ? '⇧⌘' : '⌘') + key;
  return (shift ? 'Ctrl+Shift+' : 'Ctrl+') + key;
}
