// Undoing and redoing the file operations of this window: each step is
// reversed by requests of its own, and the reverse becomes the step that
// the other direction replays. Undoing an addition archives, never deletes.

import { untrack } from 'solid-js';
import { project_call } from '../host/mod';
import { shortcut_label } from '../lib/keys';
import { is_at_or_under, last_segment, parent_folder } from '../lib/paths';
import type { App } from '../state/app';
import type { FileStep, PathPair } from '../state/types';

interface Reversed {
  step?: FileStep;
  error?: string;
}

async function each_pair(paths: string[], request: 'archive' | 'restore'): Promise<{ pairs: PathPair[]; error?: string }> {
  const pairs: PathPair[] = [];
  for (const at of paths) {
    const answer = await project_call({ request, path: at });
    if (!answer.ok)
      return { pairs, error: answer.error };
    pairs.push({ from: at, to: answer.value });
  }
  return { pairs };
}

async function reverse(step: FileStep): Promise<Reversed> {
  switch (step.kind) {
  case 'RenameStep': {
    const answer = await project_call({ request: 'rename', path: step.to, name: last_segment(step.from) });
    return answer.ok ? { step: { kind: 'RenameStep', from: step.to, to: answer.value } } : { error: answer.error };
  }
  case 'MoveStep': {
    const answer = await project_call({ request: 'move', path: step.to, folder: parent_folder(step.from) });
    return answer.ok ? { step: { kind: 'MoveStep', from: step.to, to: answer.value } } : { error: answer.error };
  }
  case 'ArchiveStep':
  case 'RestoreStep':
  case 'AddStep': {
    const request = step.kind === 'ArchiveStep' ? 'restore' : 'archive';
    const targets = step.kind === 'AddStep' ? step.paths : step.pairs.map((pair) => pair.to);
    const done = await each_pair(targets, request);
    if (done.pairs.length === 0)
      return { error: done.error };
    const kind = request === 'restore' ? 'RestoreStep' : 'ArchiveStep';
    return { step: { kind, pairs: done.pairs }, error: done.error };
  }
  }
}

/** Undoes (`redo` false) or redoes the last file operation; nothing when there is none. */
export async function run_step_backwards(app: App, redo: boolean): Promise<void> {
  const from = redo ? app.redo_steps : app.undo_steps;
  const to = redo ? app.undo_steps : app.redo_steps;
  const steps = untrack(from);
  const step = steps[steps.length - 1];
  if (!step)
    return;
  from.set(steps.slice(0, -1));
  const reversed = await reverse(step);
  const back = reversed.step;
  if (back?.kind === 'RenameStep' || back?.kind === 'MoveStep') {
    app.path_moved(back.from, back.to);
    await app.expand_to_path(back.to);
  } else if (back?.kind === 'RestoreStep' && back.pairs[0]) {
    await app.expand_to_path(back.pairs[0].to);
  } else if (back?.kind === 'ArchiveStep') {
    const entry = untrack(app.selected);
    if (entry && back.pairs.some((pair) => is_at_or_under(entry.path, pair.from)))
      app.selected.set(undefined);
  }
  if (back)
    to.set([...untrack(to), back]);
  await app.refresh_project();
  if (reversed.error !== undefined)
    app.show_toast(reversed.error);
}

function quoted_name(path: string): string {
  return `"${last_segment(path)}"`;
}

function one_or_count(paths: string[]): string {
  return paths.length === 1 ? quoted_name(paths[0]!) : `${paths.length} items`;
}

function step_text(step: FileStep): string {
  switch (step.kind) {
  case 'RenameStep':
    return `rename of ${quoted_name(step.to)}`;
  case 'MoveStep':
    return `move of ${quoted_name(step.to)}`;
  case 'ArchiveStep':
    return `archiving ${one_or_count(step.pairs.map((pair) => pair.from))}`;
  case 'RestoreStep':
    return `restoring ${one_or_count(step.pairs.map((pair) => pair.from))}`;
  case 'AddStep':
    return `adding ${one_or_count(step.paths)}`;
  }
}

/** The undo button's title: what the last step was, with the key. */
export function undo_label(steps: readonly FileStep[]): string {
  const last = steps[steps.length - 1];
  return last ? `Undo ${step_text(last)} (${shortcut_label('Z', false)})` : 'Nothing to undo';
}

export function redo_label(steps: readonly FileStep[]): string {
  return steps.length > 0 ? `Redo (${shortcut_label('Z', true)})` : 'Nothing to redo';
}
