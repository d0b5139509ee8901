import { screen } from '@solidjs/testing-library';
import { afterEach, describe, expect, test } from 'vitest';
import { dispose_drawn, draw } from '../test/draw';
import { entry, project, use_mock_host } from '../test/mock_host';
import { PagesPanel } from './PagesPanel';

afterEach(() => dispose_drawn());

const page = (path: string, title: string, updated = false, extra: Record<string, unknown> = {}) =>
  ({ entry: entry(path, 'file', extra), title, updated });

describe('pages panel', () => {
  test('before the pages answer: the head and an empty list, no hint', () => {
    use_mock_host();
    draw(() => <PagesPanel />, (app) => app.project.set(project('/home/me/Trip') as never));
    expect(screen.getByTestId('panel-title').textContent).toBe('Trip');
    expect(screen.getByTestId('pages').children).toHaveLength(0);
  });

  test('a folder that is not set up shows the hint, whatever its pages', () => {
    use_mock_host();
    draw(() => <PagesPanel />, (app) => app.pages.set({ setUp: false, pages: [page('a.md', 'A') as never] }));
    expect(screen.getByTestId('pages').textContent).toBe('Not set up yet: ask your agent to create_project here, so it gets its own pages.');
    expect(screen.queryAllByTestId('page-row')).toHaveLength(0);
  });

  test('rows in order with icons and dots; the selected row has none; a click selects', () => {
    use_mock_host();
    const { app } = draw(() => <PagesPanel />, (a) => {
      a.project.set(project('/p', { title: 'My video' }) as never);
      a.pages.set({ setUp: true, pages: [page('tarnwick/Video.md', 'Video', true), page('tarnwick/Script.md', 'Script', true)] as never });
      a.selected.set(entry('tarnwick/Video.md') as never);
    });
    expect(screen.getByTestId('panel-title').textContent).toBe('My video');
    const rows = screen.getAllByTestId('page-row');
    expect(rows.map((row) => [row.dataset['path'], row.className, !!row.querySelector('.update-dot')])).toEqual([
      ['tarnwick/Video.md', 'page-row selected', false], ['tarnwick/Script.md', 'page-row', true]]);
    expect(rows[0]!.querySelector('.row-icon')!.className).toBe('row-icon text');
    rows[1]!.click();
    expect(app.selected()?.path).toBe('tarnwick/Script.md');
    expect(app.selected_path()).toBe('tarnwick/Script.md');
    const kept = app.selected();
    rows[1]!.click();
    expect(app.selected()).toBe(kept);
  });
});
