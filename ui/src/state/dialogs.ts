// What the window tells the person and asks them: the toast, the menu and
// the dialog, and the one way a failed call reaches the toast.

import { untrack } from 'solid-js';
import { type Answer, commands } from '../host/mod';
import { cell } from './cell';
import type { Dialog, Menu, Toast } from './types';

export const TOAST_MS = 4500;

export function create_dialogs() {
  const toast = cell<Toast | undefined>(undefined);
  const menu = cell<Menu | undefined>(undefined);
  const dialog = cell<Dialog | undefined>(undefined);

  function show_toast(text: string): void {
    const id = Math.floor(Date.now());
    toast.set({ id, text });
    setTimeout(() => {
      if (untrack(toast)?.id === id)
        toast.set(undefined);
    }, TOAST_MS);
  }

  /** Runs a call; a failure shows as the toast and ends there. */
  async function act<T>(call: Promise<Answer<T>>, follow_up: (value: T) => void | Promise<void>): Promise<void> {
    const answer = await call;
    if (!answer.ok) {
      show_toast(answer.error);
      return;
    }
    await follow_up(answer.value);
  }

  return {
    toast, menu, dialog, show_toast, act,
    open_web_link: (url: string) => act(commands.open_link(url), () => undefined),
  };
}

export type Dialogs = ReturnType<typeof create_dialogs>;
