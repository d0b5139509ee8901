import { createRoot } from 'solid-js';
import { afterEach, describe, expect, test } from 'vitest';
import { type App, create_app } from '../state/app';
import { type MockHost, entry, project, settle, use_mock_host } from '../test/mock_host';
import { page_visits } from './visits';

let dispose: () => void = () => undefined;
afterEach(() => dispose());

function visited(path: string): { app: App; host: MockHost; kinds: () => string[]; first: unknown[] } {
  const host = use_mock_host();
  host.request('pages', { setUp: true, pages: [{ entry: entry('tarnwick/Plan.md'), title: 'Plan', updated: false }] });
  host.request('seePage', { first: false, text: '# Plan\n' });
  const first: unknown[] = [];
  const app = createRoot((d) => {
    dispose = d;
    const made = create_app();
    made.project.set(project('/p') as never);
    page_visits(made, () => path, (answer) => first.push(answer));
    return made;
  });
  const kinds = () => host.calls.filter((call) => call.command === 'project_request')
    .map((call) => String((call.args['request'] as Record<string, unknown>)['request']));
  return { app, host, kinds, first };
}

describe('page visits', () => {
  test('the pages list brings a visit and a reload of the pages; file changes bring visits alone', async () => {
    const { app, kinds, first } = visited('tarnwick/Plan.md');
    await app.load_pages();
    await settle();
    expect(kinds()).toEqual(['pages', 'seePage', 'pages']);
    for (let i = 1; i <= 5; i += 1)
      app.file_changes.set({ count: i, paths: ['notes/burst.md'] });
    await settle();
    expect(kinds().slice(3)).toEqual(['seePage', 'seePage', 'seePage', 'seePage', 'seePage']);
    expect(first).toHaveLength(1);
  });

  test('a page that is not one of the pages is never visited', async () => {
    const { app, kinds } = visited('notes/other.md');
    await app.load_pages();
    app.file_changes.set({ count: 1, paths: [] });
    await settle();
    expect(kinds()).toEqual(['pages']);
  });
});
