import { createRoot } from 'solid-js';
import { afterEach, describe, expect, test } from 'vitest';
import { Rejection, entry, settle, use_mock_host } from '../test/mock_host';
import { type App, create_app } from '../state/app';
import type { FileStep } from '../state/types';
import { redo_label, run_step_backwards, undo_label } from './steps';

let dispose: () => void = () => undefined;
afterEach(() => dispose());

function app_with(host: ReturnType<typeof use_mock_host>): App {
  host.request('pages', { setUp: true, pages: [] }).request('list', []);
  return createRoot((d) => {
    dispose = d;
    return create_app();
  });
}

describe('the file history', () => {
  test('undoing an addition archives it, never deletes, and redo restores', async () => {
    const host = use_mock_host().request('archive', (r: Record<string, unknown>) => `.archive/${String(r['path'])}`)
      .request('restore', (r: Record<string, unknown>) => String(r['path']).replace('.archive/', ''));
    const app = app_with(host);
    app.record_step({ kind: 'AddStep', paths: ['media/a', 'media/b'] });
    app.selected.set(entry('media/a/x.png') as never);
    await run_step_backwards(app, false);
    expect(app.redo_steps()).toEqual([{ kind: 'ArchiveStep', pairs: [
      { from: 'media/a', to: '.archive/media/a' }, { from: 'media/b', to: '.archive/media/b' }] }]);
    expect(app.selected()).toBeUndefined();
    await run_step_backwards(app, true);
    expect(app.undo_steps()).toEqual([{ kind: 'RestoreStep', pairs: [
      { from: '.archive/media/a', to: 'media/a' }, { from: '.archive/media/b', to: 'media/b' }] }]);
    expect(host.calls.some((c) => c.text.includes('deletePermanently'))).toBe(false);
  });

  test('a step half reversed keeps the part that worked and shows the failure', async () => {
    const host = use_mock_host().request('archive', (r: Record<string, unknown>) =>
      (r['path'] === 'b' ? new Rejection('"b" is gone') : `.archive/${String(r['path'])}`));
    const app = app_with(host);
    app.record_step({ kind: 'AddStep', paths: ['a', 'b'] });
    await run_step_backwards(app, false);
    await settle();
    expect(app.redo_steps()).toEqual([{ kind: 'ArchiveStep', pairs: [{ from: 'a', to: '.archive/a' }] }]);
    expect(app.toast()?.text).toBe('"b" is gone');
  });

  test('undoing a move moves back into the old folder and carries the selection', async () => {
    const host = use_mock_host().request('move', 'old/clip.mp4');
    const app = app_with(host);
    app.record_step({ kind: 'MoveStep', from: 'old/clip.mp4', to: 'new/clip.mp4' });
    app.selected_path.set('new/clip.mp4');
    await run_step_backwards(app, false);
    expect(host.calls[0]!.args).toEqual({ request: { folder: 'old', path: 'new/clip.mp4', request: 'move' } });
    expect(app.selected_path()).toBe('old/clip.mp4');
    expect(app.expanded().has('old')).toBe(true);
  });

  test('an empty history does nothing', async () => {
    const host = use_mock_host();
    const app = app_with(host);
    await run_step_backwards(app, true);
    expect(host.calls).toEqual([]);
  });
});

describe('history labels', () => {
  test.each([
    ['nothing', [], 'Nothing to undo'],
    ['a rename', [{ kind: 'RenameStep', from: 'a.txt', to: 'b.txt' }], 'Undo rename of "b.txt" (Ctrl+Z)'],
    ['a move', [{ kind: 'MoveStep', from: 'a/x.mp4', to: 'b/x.mp4' }], 'Undo move of "x.mp4" (Ctrl+Z)'],
    ['an archive', [{ kind: 'ArchiveStep', pairs: [{ from: 'media/clip.mp4', to: '.archive/media/clip.mp4' }] }],
      'Undo archiving "clip.mp4" (Ctrl+Z)'],
    ['a restore of two', [{ kind: 'RestoreStep', pairs: [{ from: '.archive/a', to: 'a' }, { from: '.archive/b', to: 'b' }] }],
      'Undo restoring 2 items (Ctrl+Z)'],
    ['an import of three', [{ kind: 'AddStep', paths: ['1', '2', '3'] }], 'Undo adding 3 items (Ctrl+Z)'],
    ['one new folder, the last step counting', [{ kind: 'AddStep', paths: ['x'] }, { kind: 'AddStep', paths: ['m/New folder'] }],
      'Undo adding "New folder" (Ctrl+Z)'],
  ])('undo after %s', (_name, steps, label) => expect(undo_label(steps as FileStep[])).toBe(label));

  test.each([[[], 'Nothing to redo'], [[{ kind: 'AddStep', paths: ['x'] }], 'Redo (Ctrl+Shift+Z)']])(
    'redo with %j', (steps, label) => expect(redo_label(steps as FileStep[])).toBe(label));
});

describe('reversing each kind of step', () => {
  test('a rename is undone and redone by renaming back', async () => {
    const host = use_mock_host().request('rename', (r: Record<string, unknown>) => String(r['name']));
    const app = app_with(host);
    app.record_step({ kind: 'RenameStep', from: 'a.txt', to: 'b.txt' });
    await run_step_backwards(app, false);
    expect(host.calls[0]!.args).toEqual({ request: { name: 'a.txt', path: 'b.txt', request: 'rename' } });
    expect(app.redo_steps()).toEqual([{ kind: 'RenameStep', from: 'b.txt', to: 'a.txt' }]);
    await run_step_backwards(app, true);
    expect(host.calls.filter((c) => c.command === 'project_request' && c.text.includes('"rename"'))[1]!.args)
      .toEqual({ request: { name: 'b.txt', path: 'a.txt', request: 'rename' } });
    expect(app.undo_steps()).toEqual([{ kind: 'RenameStep', from: 'a.txt', to: 'b.txt' }]);
  });

  test('undoing the move of a root file moves it back to the root', async () => {
    const host = use_mock_host().request('move', 'a.mp4');
    const app = app_with(host);
    app.record_step({ kind: 'MoveStep', from: 'a.mp4', to: 'media/a.mp4' });
    await run_step_backwards(app, false);
    expect(host.calls[0]!.args).toEqual({ request: { folder: '', path: 'media/a.mp4', request: 'move' } });
  });

  test('a failed first request records nothing and the step is gone', async () => {
    const host = use_mock_host().request('rename', new Rejection('"b.txt" is gone'));
    const app = app_with(host);
    app.record_step({ kind: 'RenameStep', from: 'a.txt', to: 'b.txt' });
    await run_step_backwards(app, false);
    expect([app.undo_steps(), app.redo_steps()]).toEqual([[], []]);
    expect(app.toast()?.text).toBe('"b.txt" is gone');
  });

  test('undoing an archive reveals the restored item; undoing a restore closes the open file', async () => {
    const host = use_mock_host().request('restore', 'a/b/c.md').request('archive', '.archive/a/b/c.md');
    const app = app_with(host);
    app.record_step({ kind: 'ArchiveStep', pairs: [{ from: 'a/b/c.md', to: '.archive/a/b/c.md' }] });
    await run_step_backwards(app, false);
    expect([...app.expanded()]).toEqual(['a', 'a/b']);
    app.selected.set(entry('a/b/c.md') as never);
    await run_step_backwards(app, true);
    expect(app.selected()).toBeUndefined();
    expect(app.undo_steps()).toEqual([{ kind: 'ArchiveStep', pairs: [{ from: 'a/b/c.md', to: '.archive/a/b/c.md' }] }]);
  });

  test('a new operation after an undo empties the redo list', async () => {
    const host = use_mock_host().request('archive', '.archive/x');
    const app = app_with(host);
    app.record_step({ kind: 'AddStep', paths: ['x'] });
    await run_step_backwards(app, false);
    expect(redo_label(app.redo_steps())).toBe('Redo (Ctrl+Shift+Z)');
    app.record_step({ kind: 'AddStep', paths: ['y'] });
    expect(redo_label(app.redo_steps())).toBe('Nothing to redo');
  });
});
