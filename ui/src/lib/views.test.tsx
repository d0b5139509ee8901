import { render } from '@solidjs/testing-library';
import { createRoot } from 'solid-js';
import { afterEach, describe, expect, test } from 'vitest';
import { create_app } from '../state/app';
import { AppContext } from '../state/context';
import { Rejection, project, settle, use_mock_host } from '../test/mock_host';
import { start } from './start';
import { app_views, viewer_slots } from './views';

let stop: () => void = () => undefined;
afterEach(() => {
  stop();
  document.body.innerHTML = '';
});

describe('the views the window draws', () => {
  test('a press on a picture of a page opens the full-screen view', async () => {
    const host = use_mock_host('linux')
      .reply('mcp_status', { listening: false }).reply('project_list', []).reply('agent_setups', [])
      .reply('project_current', project('/p'))
      .reply('settings', { group_projects: false, show_hidden_files: false, show_archive: false })
      .request('pages', { setUp: true, pages: [] }).request('list', []);
    const mount = document.createElement('div');
    document.body.append(mount);
    stop = start({ mount, port: host, views: app_views() }).dispose;
    await settle();
    const group = document.createElement('div');
    group.setAttribute('data-full-group', '');
    group.innerHTML = '<img src="media/a.png" data-name="a.png">';
    mount.append(group);
    group.querySelector('img')!.click();
    await settle();
    expect(mount.querySelector('[data-testid=full-screen] [data-testid=full-screen-name]')?.textContent).toBe('a.png');
  });

  test('a recording opens in the recording view', async () => {
    const host = use_mock_host('linux').request('loadRecording', new Rejection('no recording here'));
    const app = createRoot((dispose) => {
      stop = dispose;
      return create_app();
    });
    app.project.set(project('/p') as never);
    const { container } = render(() => <AppContext.Provider value={app}>{viewer_slots.recording!('Narration')}</AppContext.Provider>);
    await settle();
    expect(container.querySelector('[data-testid=recording]')).not.toBeNull();
    expect(host.calls.some((call) => (call.args['request'] as Record<string, unknown> | undefined)?.['request'] === 'loadRecording')).toBe(true);
  });
});
