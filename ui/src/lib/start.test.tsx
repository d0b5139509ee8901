import { createEffect, createRoot, on } from 'solid-js';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { page_events, shell_event_names } from '../host/page_table';
import { Rejection, entry, project, settle, use_mock_host, type MockHost } from '../test/mock_host';
import { create_settings_sync } from '../settings/settings_sync';
import { create_app } from '../state/app';
import { CHANGES_QUIET_MS } from '../state/change_batch';
import { event_handlers, handle_file_drop } from './events';
import { start } from './start';

function shell(): MockHost {
  return use_mock_host('linux')
    .reply('mcp_status', { listening: false })
    .reply('project_list', [])
    .reply('agent_setups', [])
    .reply('project_current', null)
    .reply('settings', { group_projects: false, show_hidden_files: false, show_archive: false });
}

let stop: () => void = () => undefined;
afterEach(() => stop());

function with_handlers(host: MockHost) {
  return createRoot((dispose) => {
    stop = dispose;
    const app = create_app();
    const sync = create_settings_sync(app);
    return { app, sync, handlers: event_handlers(app, sync), host };
  });
}

describe('start', () => {
  test('asks for the status, the lists, the current project and the settings, and nothing else', async () => {
    const host = shell();
    const mount = document.createElement('div');
    document.body.append(mount);
    const started = start({ mount, port: host });
    stop = started.dispose;
    await settle();
    expect(host.commands().filter((name) => !name.startsWith('window:')).sort()).toEqual(['agent_setups', 'mcp_status', 'project_current', 'project_list', 'settings']);
    expect(mount.querySelector('[data-testid=welcome]')).not.toBeNull();
    expect(mount.querySelector('.app')?.className).toBe('app chrome-drawn');
    for (const name of [...shell_event_names, page_events.file_drop])
      expect(host.listeners.has(name), name).toBe(true);
  });

  test('a refused current project shows its text as the toast', async () => {
    const host = shell().reply('project_current', new Rejection('the project folder is gone'));
    const mount = document.createElement('div');
    const started = start({ mount, port: host });
    stop = started.dispose;
    await settle();
    expect(mount.querySelector('[data-testid=toast]')?.textContent).toBe('the project folder is gone');
  });

  test('an open project replaces the welcome page by the workspace', async () => {
    const host = shell().reply('project_current', project('/p'))
      .request('pages', { setUp: true, pages: [] }).request('list', []);
    const mount = document.createElement('div');
    const started = start({ mount, port: host });
    stop = started.dispose;
    await settle();
    expect(mount.querySelector('[data-testid=welcome]')).toBeNull();
    expect(mount.querySelector('.workspace')).not.toBeNull();
    // While the project's folder is gone the window says so; a reopening ends that.
    expect(mount.querySelector('[data-testid=folder-gone]')).toBeNull();
    host.emit('project-folder', { root: '/p', missing: true });
    await settle();
    expect(mount.querySelector('[data-testid=folder-gone]')?.textContent).toContain('/p');
    host.emit('project-opened', project('/p'));
    await settle();
    expect(mount.querySelector('[data-testid=folder-gone]')).toBeNull();
  });

  test('a click anywhere closes the context menu', () => {
    const mount = document.createElement('div');
    document.body.append(mount);
    const started = start({ mount, port: shell() });
    stop = started.dispose;
    started.app.menu.set({ x: 5, y: 5, target: { kind: 'Tree' } });
    document.body.click();
    expect(started.app.menu()).toBeUndefined();
  });

  test('the browser menu opens only over text fields', () => {
    const mount = document.createElement('div');
    document.body.append(mount);
    const started = start({ mount, port: shell() });
    stop = started.dispose;
    const root = mount.querySelector('.app')!;
    const input = document.createElement('input');
    root.append(input);
    const on_input = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    input.dispatchEvent(on_input);
    const elsewhere = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    root.dispatchEvent(elsewhere);
    expect(on_input.defaultPrevented).toBe(false);
    expect(elsewhere.defaultPrevented).toBe(true);
  });
});

describe('events', () => {
  test('"projects-changed" reloads only with a null payload', async () => {
    const { handlers, host } = with_handlers(shell());
    handlers['projects-changed']!({ odd: true });
    handlers['projects-changed']!(null);
    await settle();
    expect(host.commands()).toEqual(['project_list']);
  });

  test.each([
    ['the open project\'s folder goes', '/p', true, true],
    ['another folder\'s news is ignored', '/elsewhere', true, false],
    ['an unreadable payload is ignored', undefined, 'yes', false],
  ])('"project-folder": %s', async (_name, root, missing, shown) => {
    const { app, handlers } = with_handlers(shell());
    app.project.set(project('/p') as never);
    handlers['project-folder']!({ root, missing });
    expect(app.project_missing()).toBe(shown);
    handlers['project-folder']!({ root: '/p', missing: false });
    expect(app.project_missing()).toBe(false);
  });

  test('"fs-changed" raises the count, keeps the paths and refreshes; unreadable payloads are ignored', async () => {
    const { app, handlers, host } = with_handlers(shell().request('pages', { setUp: true, pages: [] }).request('list', []));
    handlers['fs-changed']!({ paths: ['a.md'] });
    handlers['fs-changed']!({ paths: 'a.md' });
    handlers['fs-changed']!({ paths: [] });
    // The second change, made while the first reload runs, reloads once they have been quiet.
    await settle();
    await new Promise((resolve) => setTimeout(resolve, CHANGES_QUIET_MS));
    await settle();
    expect(app.file_changes()).toEqual({ count: 2, paths: [] });
    expect(host.calls.filter((c) => c.command === 'project_request')).toHaveLength(4);
  });

  test('a burst of "fs-changed" refreshes once at a time, and once more for what changed meanwhile', async () => {
    const { app, handlers, host } = with_handlers(shell().request('pages', { setUp: true, pages: [] }).request('list', []));
    // What the views that follow file changes are told, each a reload of theirs.
    const told: unknown[] = [];
    createRoot(() => createEffect(on(app.file_changes, (changes) => told.push(changes), { defer: true })));
    for (let i = 0; i < 200; ++i)
      handlers['fs-changed']!({ paths: [`agents/p${i}.md`] });
    await settle();
    await new Promise((resolve) => setTimeout(resolve, CHANGES_QUIET_MS));
    await settle();
    // The first change at once, the rest together with every path they named.
    const rest = Array.from({ length: 199 }, (_, i) => `agents/p${i + 1}.md`);
    expect(told).toEqual([{ count: 1, paths: ['agents/p0.md'] }, { count: 200, paths: rest }]);
    expect(host.calls.filter((c) => c.command === 'project_request')).toHaveLength(4);
    handlers['fs-changed']!({ paths: ['later.md'] });
    await settle();
    await new Promise((resolve) => setTimeout(resolve, CHANGES_QUIET_MS));
    await settle();
    expect(host.calls.filter((c) => c.command === 'project_request')).toHaveLength(6);
  });

  test.each([
    ['a picture opens the full screen with one item', 'media/shot.PNG', { kind: 'FullScreen', index: 0 }],
    ['a sound does nothing', 'media/take.wav', undefined],
  ])('"show-path" full screen: %s', async (_name, path, dialog) => {
    const { app, handlers } = with_handlers(shell());
    handlers['show-path']!({ path, fullScreen: true });
    await settle();
    expect(app.dialog()).toMatchObject(dialog ?? {});
    if (!dialog)
      expect(app.dialog()).toBeUndefined();
    else
      expect(app.dialog()).toMatchObject({ items: [{ name: 'shot.PNG', video: false }] });
  });

  test('"show-path" sets the scene to reveal once its path is selected; a later show without one clears it', async () => {
    const { app, handlers } = with_handlers(shell().request('list', [entry('Cut', 'timeline')]));
    handlers['show-path']!({ path: 'Cut', scene: 'scene-2' });
    expect(app.reveal_scene()).toBeUndefined();
    await settle();
    expect([app.selected()?.path, app.reveal_scene()]).toEqual(['Cut', { path: 'Cut', scene: 'scene-2' }]);
    handlers['show-path']!({ path: 'Cut', scene: 'scene-3' });
    handlers['show-path']!({ path: 'Cut' });
    await settle();
    expect(app.reveal_scene()).toBeUndefined();
  });

  test.each([
    ['a folder opens the files panel on it, expanded', 'media', true, ['media']],
    ['the project opens the files panel', '', true, []],
    ['a file opens it in the main view only', 'notes.md', false, []],
  ])('"show-path" of %s', async (_name, path, open, expanded) => {
    const { app, handlers } = with_handlers(shell().request('list', [entry('media', 'folder'), entry('notes.md', 'file')]));
    app.file_query.set('clip');
    handlers['show-path']!({ path });
    await settle();
    expect([app.files_open(), [...app.expanded()], app.selected_path()]).toEqual([open, expanded, path]);
    expect(app.file_query()).toBe(open ? '' : 'clip');
  });

  test('"mcp-status" replaces the status', () => {
    const { app, handlers } = with_handlers(shell());
    handlers['mcp-status']!({ listening: true, url: 'http://127.0.0.1:47130/mcp' });
    expect(app.mcp()).toEqual({ listening: true, url: 'http://127.0.0.1:47130/mcp' });
  });

  test.each([[0.999, true], [1.0, false]])('"export-progress" at %s keeps the export: %s', (fraction, kept) => {
    const { app, handlers } = with_handlers(shell());
    handlers['export-progress']!({ path: 'Cut', fraction: 0.5 });
    handlers['export-progress']!({ path: 'Cut', fraction });
    expect(app.exports().has('Cut')).toBe(kept);
  });

  test('"settings" with revisions 5 then 4 keeps revision 5', async () => {
    const { app, sync, handlers } = with_handlers(shell().reply('settings_change', { settings: {}, revision: 9 }));
    await sync.load();
    handlers['settings']!({ settings: { group_projects: true, show_hidden_files: true, show_archive: false }, revision: 5 });
    handlers['settings']!({ settings: { group_projects: false, show_hidden_files: false, show_archive: true }, revision: 4 });
    expect(sync.revision()).toBe(5);
    expect([app.projects_by_group(), app.show_hidden(), app.show_archive()]).toEqual([true, true, false]);
  });

  test('a dropped file is imported into the folder under the point', async () => {
    const { app, host } = with_handlers(shell().reply('fs_import', ['media/a.png']).request('pages', { setUp: true, pages: [] })
      .request('list', []));
    app.project.set(project('/p') as never);
    const row = document.createElement('div');
    row.setAttribute('data-drop', 'media');
    document.body.append(row);
    document.elementFromPoint = vi.fn(() => row);
    handle_file_drop(app, { paths: ['/home/me/a.png'], position: { x: 20, y: 40 } });
    await settle();
    expect(host.calls.find((c) => c.command === 'fs_import')?.args).toEqual({ folder: 'media', sources: ['/home/me/a.png'] });
    expect(app.toast()?.text).toBe('Copied 1 item into "media".');
    row.remove();
  });
});
