import { createRoot } from 'solid-js';
import { afterEach, describe, expect, test } from 'vitest';
import { Rejection, settle, use_mock_host, type MockHost } from '../test/mock_host';
import { type App, create_app } from '../state/app';
import { create_settings_sync } from './settings_sync';

let dispose: () => void = () => undefined;
afterEach(() => dispose());

function sync_for(host: MockHost) {
  return createRoot((d) => {
    dispose = d;
    const app: App = create_app();
    const sync = create_settings_sync(app);
    sync.watch();
    return { app, sync, host };
  });
}

const saved = (revision: number, settings: Record<string, boolean>) => ({
  revision, settings: { group_projects: false, show_hidden_files: false, show_archive: false, ...settings },
});

describe('settings synchronisation', () => {
  test('nothing stored yet: the flags set in this window are sent, even none', async () => {
    localStorage.setItem('tarnwick-ossel:show-hidden', '1');
    const host = use_mock_host().reply('settings', null).reply('settings_change', saved(1, { show_hidden_files: true }));
    const { sync } = sync_for(host);
    await sync.load();
    await settle();
    expect(host.calls.map((c) => c.text)).toEqual(['{}', '{"change":{"show_hidden_files":true}}']);
    expect(sync.revision()).toBe(1);
  });

  test('the stored settings replace the window\'s own', async () => {
    const host = use_mock_host().reply('settings', { group_projects: true });
    const { app, sync } = sync_for(host);
    await sync.load();
    expect(app.projects_by_group()).toBe(true);
    expect(host.commands()).toEqual(['settings']);
  });

  test('a switch flipped is sent; a refused change springs back', async () => {
    const host = use_mock_host().reply('settings', {}).reply('settings_change', new Rejection('settings could not be saved'));
    const { app, sync } = sync_for(host);
    await sync.load();
    app.show_archive.set(true);
    await settle();
    expect(host.calls[1]!.text).toBe('{"change":{"show_archive":true}}');
    expect(app.toast()?.text).toBe('settings could not be saved');
    expect(app.show_archive()).toBe(false);
  });

  test('a change made while one is under way is sent after it', async () => {
    let answer_first!: (value: unknown) => void;
    const host = use_mock_host().reply('settings', {});
    host.reply('settings_change', (args: Record<string, unknown>) => {
      const change = args['change'] as Record<string, boolean>;
      if ('show_archive' in change)
        return new Promise((resolve) => { answer_first = resolve; });
      return saved(2, { show_archive: true, group_projects: true });
    });
    const { app, sync } = sync_for(host);
    await sync.load();
    app.show_archive.set(true);
    await settle();
    app.projects_by_group.set(true);
    await settle();
    expect(host.calls.filter((c) => c.command === 'settings_change')).toHaveLength(1);
    answer_first(saved(1, { show_archive: true }));
    await settle();
    expect(host.calls.filter((c) => c.command === 'settings_change').map((c) => c.text)).toEqual([
      '{"change":{"show_archive":true}}', '{"change":{"group_projects":true}}']);
    expect(sync.revision()).toBe(2);
    expect([app.show_archive(), app.projects_by_group()]).toEqual([true, true]);
  });
});

/** Loaded with nothing stored; every settings_change waits for `answer`. */
async function loaded_with_held_change() {
  let resolve_change!: (value: unknown) => void;
  const host = use_mock_host().reply('settings', {})
    .reply('settings_change', () => new Promise((resolve) => { resolve_change = resolve; }));
  const { app, sync } = sync_for(host);
  await sync.load();
  return { app, sync, host, answer: (value: unknown) => resolve_change(value) };
}

describe('revisions and timing', () => {
  test('a greater revision wins; an equal or older one changes nothing', async () => {
    const host = use_mock_host().reply('settings', {});
    const { app, sync } = sync_for(host);
    await sync.load();
    sync.on_event(saved(5, { show_hidden_files: true }));
    expect([sync.revision(), app.show_hidden()]).toEqual([5, true]);
    sync.on_event(saved(5, { show_hidden_files: false }));
    sync.on_event(saved(4, { show_hidden_files: false, group_projects: true }));
    expect([sync.revision(), app.show_hidden(), app.projects_by_group()]).toEqual([5, true, false]);
    sync.on_event({ revision: 'six' });
    expect(sync.revision()).toBe(5);
    expect(host.commands()).toEqual(['settings']);
  });

  test('a slow answer older than an event does not undo the event', async () => {
    const { app, sync, answer } = await loaded_with_held_change();
    app.show_archive.set(true);
    await settle();
    sync.on_event(saved(7, { show_archive: true, group_projects: true }));
    answer(saved(6, { show_archive: true }));
    await settle();
    expect([sync.revision(), app.show_archive(), app.projects_by_group()]).toEqual([7, true, true]);
  });

  test('flipped twice while in flight: nothing more is sent when it ends where it was sent', async () => {
    const { app, host, answer } = await loaded_with_held_change();
    app.show_archive.set(true);
    await settle();
    app.show_archive.set(false);
    await settle();
    app.show_archive.set(true);
    await settle();
    answer(saved(1, { show_archive: true }));
    await settle();
    expect(host.calls.filter((c) => c.command === 'settings_change')).toHaveLength(1);
    expect(app.show_archive()).toBe(true);
  });

  test.each([
    ['an event', {}, saved(1, { group_projects: true, show_hidden_files: true })],
    ['the first load', { group_projects: true, show_hidden_files: true }, undefined],
  ])('two settings that %s brings are taken whole and not sent back', async (_name, stored, event) => {
    const host = use_mock_host().reply('settings', stored);
    const { app, sync } = sync_for(host);
    await sync.load();
    if (event)
      sync.on_event(event);
    await settle();
    expect(host.commands()).toEqual(['settings']);
    expect([app.projects_by_group(), app.show_hidden(), app.show_archive()]).toEqual([true, true, false]);
  });

  test('a change before the first load answered waits for it', async () => {
    let answer!: (value: unknown) => void;
    const host = use_mock_host().reply('settings', () => new Promise((resolve) => { answer = resolve; }))
      .reply('settings_change', saved(1, { group_projects: true }));
    const { app, sync } = sync_for(host);
    const loading = sync.load();
    app.projects_by_group.set(true);
    await settle();
    expect(host.commands()).toEqual(['settings']);
    answer({});
    await loading;
    await settle();
    expect(host.calls.map((c) => c.text)).toEqual(['{}', '{"change":{"group_projects":true}}']);
    expect(app.projects_by_group()).toBe(true);
  });
});
