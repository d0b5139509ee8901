import { fireEvent, render, screen } from '@solidjs/testing-library';
import { createRoot } from 'solid-js';
import { afterEach, describe, expect, test } from 'vitest';
import { entry, project, settle, use_mock_host } from '../test/mock_host';
import { type App, create_app } from '../state/app';
import { AppContext } from '../state/context';
import { DialogLayer } from './DialogLayer';
import { MenuLayer } from './MenuLayer';
import { menu_items, menu_position } from './menu_items';
import { ToastView } from './ToastView';

const labels = (target: Parameters<typeof menu_items>[0], open?: string) => menu_items(target, open).map((item) =>
  (item.danger ? `!${item.label}` : item.label));

describe('menu items', () => {
  test.each([
    ['the archive folder', entry('.archive', 'folder'), ['Show in Finder', '!Empty archive…']],
    ['an archived folder', entry('.archive/old', 'folder'), ['Restore', 'Show in Finder', '!Delete permanently…']],
    ['an archived file', entry('.archive/a.md'), ['Open', 'Restore', 'Show in Finder', '!Delete permanently…']],
    ['a folder', entry('media', 'folder'), ['New folder', 'Rename', 'Duplicate', 'Show in Finder', 'Copy path', '!Archive']],
    ['a timeline', entry('Cut', 'timeline'), ['Open', 'Rename', 'Duplicate', 'Show in Finder', 'Copy path', '!Archive']],
    ['a folder merely named like the archive', entry('.archived', 'folder'), ['New folder', 'Rename', 'Duplicate', 'Show in Finder', 'Copy path', '!Archive']],
  ])('%s', (_name, row, items) => expect(labels({ kind: 'Entry', entry: row as never })).toEqual(items));

  test('the tree background offers a new folder at the root', () =>
    expect(menu_items({ kind: 'Tree' }, undefined)).toEqual([{ label: 'New folder', danger: false, action: { kind: 'new_folder', parent: '' } }]));

  test.each([
    ['another project', project('/a'), '/open', ['Pin', 'Mark as done', '!Remove from list']],
    ['the open project', project('/a', { pinned: true, done: true }), '/a', ['Unpin', 'Mark as not done']],
  ])('%s', (_name, info, open, items) => expect(labels({ kind: 'Project', project: info as never }, open)).toEqual(items));

  test.each([
    ['at the bottom-right corner, six items', 1440, 900, 6, { left: 1220, top: 708 }],
    ['near the top-left corner', 1, 2, 6, { left: 4, top: 4 }],
    ['in the middle', 300, 200, 3, { left: 300, top: 200 }],
  ])('placed %s', (_name, x, y, count, place) => expect(menu_position(x, y, count, 1440, 900)).toEqual(place));
});

let dispose: () => void = () => undefined;
afterEach(() => dispose());

function layers(setup?: (app: App) => void): App {
  const app = createRoot((d) => {
    dispose = d;
    return create_app();
  });
  setup?.(app);
  render(() => (
    <AppContext.Provider value={app}>
      <MenuLayer />
      <DialogLayer />
      <ToastView />
    </AppContext.Provider>
  ));
  return app;
}

describe('dialogs', () => {
  test('New folder: the name is selected, Enter creates in the parent', async () => {
    const host = use_mock_host().request('createFolder', 'media/clips/New folder 2')
      .request('pages', { setUp: true, pages: [] }).request('list', []);
    const app = layers((a) => a.dialog.set({ kind: 'NewFolder', parent: 'media/clips' }));
    expect(screen.getByRole('dialog').textContent).toContain('In "clips".');
    const field = screen.getByTestId('name') as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 10]);
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(app.dialog()).toBeUndefined();
    await settle();
    expect(host.calls[0]!.args).toEqual({ request: { name: 'New folder', parent: 'media/clips', request: 'createFolder' } });
    expect(app.selected_path()).toBe('media/clips/New folder 2');
  });

  test.each([
    ['an archived folder of four', { kind: 'DeletePermanently', path: '.archive/old', count: 4 },
      'Delete ".archive/old" permanently?', 'This deletes 4 items from the disk. This cannot be undone.'],
    ['a single archived file', { kind: 'DeletePermanently', path: '.archive/a.md', count: 1 },
      'Delete "a.md" permanently?', 'This deletes 1 item from the disk. This cannot be undone.'],
    ['an archive of one', { kind: 'EmptyArchive', count: 1 },
      'Empty the archive?', 'This deletes 1 archived item from the disk. This cannot be undone.'],
  ])('%s', (_name, dialog, title, paragraph) => {
    use_mock_host();
    layers((a) => a.dialog.set(dialog as never));
    const shown = screen.getByRole('dialog');
    expect(shown.querySelector('h2')!.textContent).toBe(title.replace('".archive/old"', '"old"'));
    expect(shown.querySelector('p')!.textContent).toBe(paragraph);
  });

  test('a press on the scrim closes; a press on the dialog does not', () => {
    use_mock_host();
    const app = layers((a) => a.dialog.set({ kind: 'ConnectAgent' }));
    screen.getByRole('dialog').click();
    expect(app.dialog()).toBeDefined();
    (document.querySelector('.scrim') as HTMLElement).click();
    expect(app.dialog()).toBeUndefined();
  });
});

describe('menu and toast', () => {
  test('a menu opens at its place, runs an item and closes', async () => {
    use_mock_host();
    const app = layers((a) => a.menu.set({ x: 2000, y: 10, target: { kind: 'Tree' } }));
    const menu = screen.getByTestId('menu');
    expect(menu.style.left).toBe(`${window.innerWidth - 220}px`);
    screen.getByText('New folder').click();
    expect(app.menu()).toBeUndefined();
    expect(app.dialog()).toEqual({ kind: 'NewFolder', parent: '' });
  });

  test('marking a project changes its row at once, then reloads the list', async () => {
    const host = use_mock_host().reply('project_mark', null).reply('project_list', [project('/a', { pinned: true })]);
    const app = layers((a) => {
      a.projects.set([project('/a') as never]);
      a.menu.set({ x: 1, y: 1, target: { kind: 'Project', project: project('/a') as never } });
    });
    screen.getByText('Pin').click();
    expect(app.projects()[0]!.pinned).toBe(true);
    await settle();
    expect(host.calls.map((c) => [c.command, c.text])).toEqual([
      ['project_mark', '{"done":null,"path":"/a","pinned":true}'], ['project_list', '{}']]);
  });

  test('Copy path toasts even when the clipboard refuses', () => {
    use_mock_host();
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: () => Promise.reject(new Error('no')) }, configurable: true });
    const app = layers((a) => {
      a.project.set(project('/home/me/p') as never);
      a.menu.set({ x: 1, y: 1, target: { kind: 'Entry', entry: entry('media/a.png') as never } });
    });
    screen.getByText('Copy path').click();
    expect(app.toast()?.text).toBe('Path copied.');
    expect(screen.getByTestId('toast').textContent).toBe('Path copied.');
    screen.getByTitle('Dismiss').click();
    expect(app.toast()).toBeUndefined();
  });
});
