import { screen } from '@solidjs/testing-library';
import { afterEach, describe, expect, test } from 'vitest';
import { dispose_drawn, draw } from '../test/draw';
import { use_mock_host } from '../test/mock_host';
import { SettingsPage, connection_value } from './SettingsPage';

afterEach(() => dispose_drawn());

describe('the settings page', () => {
  test('General: the groups, the switches bound to the fields, the note', () => {
    use_mock_host();
    const { app } = draw(() => <SettingsPage />, (a) => a.dialog.set({ kind: 'Settings', section: 'general' }));
    expect([...document.querySelectorAll('.setting-group h3')].map((h) => h.textContent)).toEqual(['Project list', 'Files panel']);
    const hidden = screen.getByTestId('setting-show-hidden-files');
    expect([hidden.getAttribute('role'), hidden.getAttribute('aria-checked'), hidden.getAttribute('aria-label')])
      .toEqual(['switch', 'false', 'Show hidden files']);
    hidden.click();
    expect(app.show_hidden()).toBe(true);
    expect(hidden.getAttribute('aria-checked')).toBe('true');
    expect(hidden.className).toBe('switch on');
    app.projects_by_group.set(true);
    expect(screen.getByTestId('setting-group-projects').getAttribute('aria-checked')).toBe('true');
    expect(screen.getByTestId('settings-content').textContent).toContain('Your agent can read and change these settings too, when you ask it.');
    const current = screen.getByTestId('settings-section-general');
    expect([current.className, current.getAttribute('aria-current')]).toEqual(['settings-section active', 'page']);
    expect(screen.getByTestId('settings-section-about').hasAttribute('aria-current')).toBe(false);
  });

  test('sections switch; Back closes', () => {
    use_mock_host().reply('agent_setups', []);
    const { app } = draw(() => <SettingsPage />, (a) => a.dialog.set({ kind: 'Settings', section: 'general' }));
    screen.getByTestId('settings-section-about').click();
    expect(app.dialog()).toEqual({ kind: 'Settings', section: 'about' });
    expect(screen.getByTestId('app-version').textContent).toBe('Version 0.1.0');
    expect(document.querySelector('.settings-heading')!.textContent).toBe('About');
    screen.getByTestId('settings-section-agents').click();
    expect(document.querySelector('.settings-connect [data-testid=agents]')).not.toBeNull();
    screen.getByTestId('settings-back').click();
    expect(app.dialog()).toBeUndefined();
  });

  test.each([
    [{ listening: true, url: 'http://127.0.0.1:47130/mcp' }, 'http://127.0.0.1:47130/mcp'],
    [{ listening: true }, ''],
    [{ listening: false, error: 'port taken' }, 'Not running: port taken'],
    [{ listening: false }, 'Starting…'],
  ])('the About address for %j', (mcp, text) => expect(connection_value(mcp)).toBe(text));
});
