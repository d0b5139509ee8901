import { createRoot } from 'solid-js';
import { afterEach, describe, expect, test } from 'vitest';
import { Rejection, entry, settle, use_mock_host } from '../test/mock_host';
import { type App, create_app } from '../state/app';
import { run_step_backwards } from './steps';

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
