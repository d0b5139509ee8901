import { createRoot } from 'solid-js';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { Rejection, entry, project, settle, use_mock_host, type MockHost } from '../test/mock_host';
import { type App, create_app } from './app';

let dispose: () => void = () => undefined;
function make_app(): App {
  return createRoot((d) => {
    dispose = d;
    return create_app();
  });
}
afterEach(() => dispose());

function pages_answer(...paths: string[]) {
  return { setUp: true, pages: paths.map((path) => ({ entry: entry(path), title: path })) };
}

function project_host(): MockHost {
  return use_mock_host()
    .reply('project_list', [])
    .request('pages', pages_answer('tarnwick/Video.md', 'tarnwick/Script.md'))
    .request('list', (request: Record<string, unknown>) => {
      const path = String(request['path']);
      if (path === '') return [entry('a', 'folder'), entry('top.md')];
      if (path === 'a') return [entry('a/b', 'folder')];
      if (path === 'a/b') return [entry('a/b/c.md')];
      if (path === '.archive') return [entry('.archive/old', 'folder')];
      return new Rejection('no such folder');
    });
}

describe('stored flags', () => {
  test.each([['1', true], ['true', false], ['0', false], [null, false]])('%j reads as %s', (stored, value) => {
    if (stored !== null)
      localStorage.setItem('tarnwick-ossel:show-hidden', stored);
    use_mock_host();
    expect(make_app().show_hidden()).toBe(value);
  });

  test('changes are written back as "1" and "0"', () => {
    use_mock_host();
    const app = make_app();
    app.show_archive.set(true);
    expect(localStorage.getItem('tarnwick-ossel:show-archive')).toBe('1');
    app.show_archive.set(false);
    expect(localStorage.getItem('tarnwick-ossel:show-archive')).toBe('0');
  });
});

describe('project_opened', () => {
  test('another project clears the per-project state and selects its first page', async () => {
    project_host();
    const app = make_app();
    await app.project_opened(project('/one') as never);
    expect(app.selected()?.path).toBe('tarnwick/Video.md');
    app.expanded.set(new Set(['a']));
    app.record_step({ kind: 'AddStep', paths: ['x'] });
    await app.project_opened(project('/one', { title: 'New title' }) as never);
    expect([...app.expanded()]).toEqual(['a']);
    expect(app.undo_steps()).toHaveLength(1);
    expect(app.project()?.title).toBe('New title');
    app.selected.set(undefined);
    await app.project_opened(project('/two') as never);
    expect(app.expanded().size).toBe(0);
    expect(app.undo_steps()).toHaveLength(0);
    expect(app.selected()?.path).toBe('tarnwick/Video.md');
  });

  test('pages answered while something is selected keep the selection', async () => {
    project_host();
    const app = make_app();
    app.pick_first_page.set(true);
    app.selected.set(entry('top.md') as never);
    await app.load_pages();
    expect(app.selected()?.path).toBe('top.md');
    expect(app.pick_first_page()).toBe(false);
  });

  test('a listing answered again unchanged is not replaced', async () => {
    project_host();
    const app = make_app();
    await app.load_folder('');
    const first = app.listings().get('');
    await app.load_folder('');
    expect(app.listings().get('')).toBe(first);
    await app.load_folder('gone');
    expect(app.listings().has('gone')).toBe(false);
  });

  test('a selected entry that disappeared is dropped on refresh', async () => {
    project_host();
    const app = make_app();
    app.selected.set(entry('a/missing.md') as never);
    await app.refresh_project();
    expect(app.selected()).toBeUndefined();
  });
});

describe('paths', () => {
  test('reveal_path expands every folder above, highlights and shows a file', async () => {
    project_host();
    const app = make_app();
    await app.reveal_path('a/b/c.md');
    expect([...app.expanded()]).toEqual(['a', 'a/b']);
    expect(app.selected_path()).toBe('a/b/c.md');
    expect(app.selected()?.path).toBe('a/b/c.md');
  });

  test('reveal_path of an archived folder turns the archive on and only highlights it', async () => {
    project_host();
    const app = make_app();
    await app.reveal_path('.archive/old');
    expect(app.show_archive()).toBe(true);
    expect(app.selected_path()).toBe('.archive/old');
    expect(app.selected()).toBeUndefined();
  });

  test('renaming a folder carries the expanded folders and the selection along', async () => {
    project_host().request('rename', 'b');
    const app = make_app();
    app.expanded.set(new Set(['a', 'a/x', 'ab']));
    app.selected.set(entry('a/x/y.md') as never);
    app.selected_path.set('a/x/y.md');
    await app.rename_item('a', 'b');
    expect([...app.expanded()]).toEqual(['b', 'b/x', 'ab']);
    expect(app.selected()).toMatchObject({ path: 'b/x/y.md', name: 'y.md' });
    expect(app.selected_path()).toBe('b/x/y.md');
    expect(app.undo_steps()).toEqual([{ kind: 'RenameStep', from: 'a', to: 'b' }]);
  });
});

describe('command operations', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(1_000_000);
  });
  afterEach(() => vi.useRealTimers());

  test.each([
    ['one item into the root', [['/x/a.png'], ''], ['a.png'], 'Copied 1 item into the project.'],
    ['three items into a folder', [['/x/1', '/x/2', '/x/3'], 'media/clips'], ['media/clips/1', 'media/clips/2', 'media/clips/3'],
      'Copied 3 items into "clips".'],
  ])('import of %s', async (_name, args, created, toast) => {
    project_host().reply('fs_import', created);
    const app = make_app();
    await app.import_files(...(args as [string[], string]));
    expect(app.toast()?.text).toBe(toast);
    expect(app.undo_steps()).toEqual([{ kind: 'AddStep', paths: created }]);
  });

  test('archiving names the undo key; the selection inside goes', async () => {
    project_host().request('archive', '.archive/a');
    const app = make_app();
    app.selected.set(entry('a/b/c.md') as never);
    await app.archive_item('a');
    expect(app.toast()?.text).toBe('Archived "a". Ctrl+Z undoes it.');
    expect(app.selected()).toBeUndefined();
  });

  test('archiving another file keeps the selection', async () => {
    project_host().request('archive', '.archive/top.md');
    const app = make_app();
    app.selected.set(entry('a/b/c.md') as never);
    await app.archive_item('top.md');
    expect(app.selected()?.path).toBe('a/b/c.md');
  });

  test.each([[1, 'Deleted 1 archived item.'], [3, 'Deleted 3 archived items.']])('emptying %s', async (count, text) => {
    project_host().request('emptyArchive', count);
    const app = make_app();
    await app.empty_archive();
    expect(app.toast()?.text).toBe(text);
  });

  test('a failed mark shows the error and still reloads the list', async () => {
    const host = project_host().reply('project_mark', new Rejection('"/gone" is not in the project list'));
    const app = make_app();
    await app.change_project_marks('/gone', true, null);
    expect(app.toast()?.text).toBe('"/gone" is not in the project list');
    expect(host.commands()).toEqual(['project_mark', 'project_list']);
  });

  test('a failed request shows its text and changes nothing else', async () => {
    project_host().request('createFolder', new Rejection('"a/b" already exists'));
    const app = make_app();
    await app.add_folder('', 'a/b');
    expect(app.toast()?.text).toBe('"a/b" already exists');
    expect(app.undo_steps()).toEqual([]);
  });

  test('the history keeps at most 100 steps and a new step clears redo', () => {
    use_mock_host();
    const app = make_app();
    app.redo_steps.set([{ kind: 'AddStep', paths: ['r'] }]);
    for (let i = 0; i < 101; i += 1)
      app.record_step({ kind: 'AddStep', paths: [String(i)] });
    expect(app.undo_steps()).toHaveLength(100);
    expect(app.undo_steps()[0]).toEqual({ kind: 'AddStep', paths: ['1'] });
    expect(app.redo_steps()).toEqual([]);
  });
});

describe('toasts', () => {
  afterEach(() => vi.useRealTimers());

  test('a newer toast replaces at once and keeps its own 4.5 seconds', async () => {
    vi.useFakeTimers();
    use_mock_host();
    const app = make_app();
    app.show_toast('first');
    vi.advanceTimersByTime(1000);
    app.show_toast('second');
    vi.advanceTimersByTime(3600);
    expect(app.toast()?.text).toBe('second');
    vi.advanceTimersByTime(899);
    expect(app.toast()?.text).toBe('second');
    vi.advanceTimersByTime(1);
    expect(app.toast()).toBeUndefined();
    await settle(0);
  });
});

describe('reloads under a burst of changes', () => {
  test('at most one listing of a folder is in flight; calls meanwhile fold into one more', async () => {
    const answers: ((value: unknown) => void)[] = [];
    const host = use_mock_host().request('list', () => new Promise((resolve) => answers.push(resolve)));
    const app = make_app();
    const loads = [app.load_folder('media'), app.load_folder('media'), app.load_folder('media')];
    await settle();
    expect(answers).toHaveLength(1);
    answers[0]!([entry('media/a.png')]);
    await settle();
    expect(answers).toHaveLength(2);
    answers[1]!([entry('media/a.png'), entry('media/b.png')]);
    await Promise.all(loads);
    expect(app.listings().get('media')!.map((e) => e.path)).toEqual(['media/a.png', 'media/b.png']);
    expect(host.calls).toHaveLength(2);
  });
});

describe('a listing answered again', () => {
  test('keeps the records of the entries that did not change', async () => {
    let size = 1;
    use_mock_host().request('list', () => [entry('a.md'), entry('b.md', 'file', { size: size++ })]);
    const app = make_app();
    await app.load_folder('');
    const [a, b] = app.listings().get('')!;
    await app.load_folder('');
    const [a2, b2] = app.listings().get('')!;
    expect(a2).toBe(a);
    expect(b2).not.toBe(b);
    expect(b2!.size).toBe(2);
  });
});
