import { createRoot } from 'solid-js';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { entry, project, settle, use_mock_host } from '../test/mock_host';
import { type App, create_app } from '../state/app';
import { is_mac, is_typing, shortcut_label, undo_key } from './keys';
import { handle_key } from './shortcuts';

let dispose: () => void = () => undefined;
afterEach(() => {
  dispose();
  vi.restoreAllMocks();
});

function open_app(): App {
  use_mock_host().request('rename', 'b.md').request('pages', { setUp: true, pages: [] }).request('list', []);
  return createRoot((d) => {
    dispose = d;
    const app = create_app();
    app.project.set(project('/p') as never);
    return app;
  });
}

function key(init: KeyboardEventInit, target: EventTarget = document.body): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  Object.defineProperty(event, 'target', { value: target });
  return event;
}

function on_platform(platform: string): void {
  vi.spyOn(navigator, 'platform', 'get').mockReturnValue(platform);
}

describe('helpers', () => {
  test.each([
    ['MacIntel', true], ['Macintosh', true], ['Ma', false], ['Linux x86_64', false], ['Win32', false],
  ])('is_mac for %s', (platform, mac) => {
    on_platform(platform);
    expect(is_mac()).toBe(mac);
  });

  test.each([
    ['INPUT', true], ['TEXTAREA', true], ['SELECT', true], ['DIV', false],
  ])('is_typing in %s', (tag, typing) => {
    expect(is_typing(key({}, document.createElement(tag)))).toBe(typing);
  });

  test('a content-editable element is typing', () => {
    const editable = document.createElement('div');
    editable.setAttribute('contenteditable', 'true');
    const inner = document.createElement('span');
    editable.append(inner);
    expect(is_typing(key({}, inner))).toBe(true);
  });

  test.each([
    ['Win32', { ctrlKey: true, key: 'z' }, 'undo'],
    ['MacIntel', { metaKey: true, key: 'z' }, 'undo'],
    ['Win32', { ctrlKey: true, shiftKey: true, key: 'Z' }, 'redo'],
    ['Win32', { ctrlKey: true, key: 'y' }, 'redo'],
    ['MacIntel', { metaKey: true, key: 'y' }, undefined],
    ['Win32', { ctrlKey: true, altKey: true, key: 'z' }, undefined],
    ['Win32', { key: 'z' }, undefined],
    ['Win32', { ctrlKey: true, key: 'Enter' }, undefined],
  ])('on %s, %o is %s', (platform, init, expected) => {
    on_platform(platform);
    expect(undo_key(key(init))).toBe(expected);
  });

  test.each([
    ['MacIntel', 'Z', true, '⇧⌘Z'], ['MacIntel', 'F', false, '⌘F'], ['Linux x86_64', 'Z', true, 'Ctrl+Shift+Z'],
    ['Linux x86_64', 'F', false, 'Ctrl+F'],
  ])('on %s the label of %s (shift %s) is %s', (platform, letter, shift, label) => {
    on_platform(platform);
    expect(shortcut_label(letter, shift)).toBe(label);
  });
});

describe('the page-wide handler', () => {
  test('Escape closes the menu and the dialog, then the files panel', () => {
    const app = open_app();
    app.files_open.set(true);
    app.menu.set({ x: 1, y: 1, target: { kind: 'Tree' } });
    app.dialog.set({ kind: 'ConnectAgent' });
    app.undo_to_view.set(false);
    const first = key({ key: 'Escape' });
    handle_key(app, first);
    expect([app.menu(), app.dialog(), app.files_open()]).toEqual([undefined, undefined, true]);
    handle_key(app, key({ key: 'Escape' }));
    expect(app.files_open()).toBe(false);
    expect(app.undo_to_view()).toBe(true);
    expect(first.defaultPrevented).toBe(false);
  });

  test('Escape in a text field leaves the files panel open', () => {
    const app = open_app();
    app.files_open.set(true);
    handle_key(app, key({ key: 'Escape' }, document.createElement('input')));
    expect(app.files_open()).toBe(true);
  });

  test.each([{ ctrlKey: true, key: 'f' }, { ctrlKey: true, shiftKey: true, key: 'F' }, { metaKey: true, key: 'f' }])(
    '%o opens the files panel and focuses its search', async (init) => {
      const app = open_app();
      const search = document.createElement('input');
      search.setAttribute('data-testid', 'search');
      document.body.append(search);
      const event = key(init);
      handle_key(app, event);
      expect(event.defaultPrevented).toBe(true);
      expect(app.files_open()).toBe(true);
      handle_key(app, key(init));
      expect(app.files_open()).toBe(true);
      await new Promise((resolve) => requestAnimationFrame(resolve));
      expect(document.activeElement).toBe(search);
      search.remove();
    });

  test('Ctrl+F with no project open does nothing and lets the browser find', () => {
    const app = open_app();
    app.project.set(undefined);
    const event = key({ ctrlKey: true, key: 'f' });
    handle_key(app, event);
    expect(event.defaultPrevented).toBe(false);
    expect(app.files_open()).toBe(false);
  });

  test('Ctrl+Z undoes the last file operation, and Ctrl+Shift+Z redoes it', async () => {
    on_platform('Win32');
    const app = open_app();
    app.record_step({ kind: 'RenameStep', from: 'b.md', to: 'a.md' });
    const undo = key({ ctrlKey: true, key: 'z' });
    handle_key(app, undo);
    await settle();
    expect(undo.defaultPrevented).toBe(true);
    expect(app.undo_steps()).toEqual([]);
    expect(app.redo_steps()).toEqual([{ kind: 'RenameStep', from: 'a.md', to: 'b.md' }]);
    handle_key(app, key({ ctrlKey: true, shiftKey: true, key: 'z' }));
    await settle();
    expect(app.undo_steps()).toHaveLength(1);
  });

  test.each([
    ['while typing', { typing: true, dialog: false, timeline: false }],
    ['with a dialog open', { typing: false, dialog: true, timeline: false }],
    ['when a timeline view owns the keys', { typing: false, dialog: false, timeline: true }],
  ])('Ctrl+Z does nothing here %s', (_name, when) => {
    const app = open_app();
    app.record_step({ kind: 'AddStep', paths: ['x'] });
    if (when.dialog) app.dialog.set({ kind: 'ConnectAgent' });
    if (when.timeline) app.timeline_views.set(1);
    const event = key({ ctrlKey: true, key: 'z' }, when.typing ? document.createElement('textarea') : document.body);
    handle_key(app, event);
    expect(event.defaultPrevented).toBe(false);
    expect(app.undo_steps()).toHaveLength(1);
  });

  test('after a press in the files panel the same key undoes the file operation', () => {
    const app = open_app();
    app.record_step({ kind: 'AddStep', paths: ['x'] });
    app.timeline_views.set(1);
    app.undo_to_view.set(false);
    const event = key({ ctrlKey: true, key: 'z' });
    handle_key(app, event);
    expect(event.defaultPrevented).toBe(true);
    expect(app.undo_steps()).toEqual([]);
  });
});
