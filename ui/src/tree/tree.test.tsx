import { fireEvent, screen } from '@solidjs/testing-library';
import { createRoot } from 'solid-js';
import { afterEach, describe, expect, test, vi } from 'vitest';
import type { Entry } from '../host/types';
import { create_app } from '../state/app';
import { dispose_drawn, draw } from '../test/draw';
import { Rejection, entry, settle, use_mock_host } from '../test/mock_host';
import { drag_pointer_move, drag_pointer_up, drop_target_for } from './drag';
import { FilesPanel } from './FilesPanel';
import { rename_selection } from './rename';
import { SEARCH_DEBOUNCE_MS, create_search } from './search';
import { FIRST_HITS } from './SearchResults';
import { tree_rows } from './tree_rows';

afterEach(() => {
  dispose_drawn();
  vi.useRealTimers();
});

const e = (path: string, kind = 'file', extra: Record<string, unknown> = {}) => entry(path, kind, extra) as unknown as Entry;

describe('rename selection', () => {
  test.each([
    ['clip.final.mp4', 'clip.final'], ['.env', '.env'], ['README', 'README'], ['a.', 'a'], ['.config.json', '.config'],
  ])('%s selects %s', (name, stem) => {
    const [start, end] = rename_selection(name);
    expect(name.slice(start, end)).toBe(stem);
  });
});

describe('drag target rules', () => {
  test.each([
    ['another folder', 'media', 'clips/a.mp4', 'media'],
    ['the root from a folder', '', 'clips/a.mp4', ''],
    ['the folder it already lies in', 'clips', 'clips/a.mp4', undefined],
    ['the root for an item at the root', '', 'a.mp4', undefined],
    ['itself', 'clips', 'clips', undefined],
    ['a folder inside it', 'clips/old', 'clips', undefined],
    ['a sibling that starts with its name', 'clips2', 'clips', 'clips2'],
    ['nothing that takes drops', undefined, 'a.mp4', undefined],
  ])('%s', (_name, folder, dragged, target) => expect(drop_target_for(folder, dragged)).toBe(target));
});

describe('tree rows', () => {
  const listings = new Map<string, Entry[]>([
    ['', [e('media', 'folder'), e('.git', 'folder'), e('.env'), e('a.md'), e('.archive', 'folder')]],
    ['media', [e('media/clips', 'folder'), e('media/x.png')]],
    ['media/clips', [e('media/clips/y.mp4')]],
  ]);
  const paths = (hidden: boolean, archive: boolean, expanded: string[]) =>
    tree_rows(listings, new Set(expanded), hidden, archive).map((row) => `${row.depth}:${row.entry.path}`);

  test.each([
    ['neither option', false, false, ['0:media', '0:a.md']],
    ['hidden files only: no archive', true, false, ['0:media', '0:.git', '0:.env', '0:a.md']],
    ['archive only: other dot-names stay hidden', false, true, ['0:media', '0:a.md', '0:.archive']],
  ])('%s', (_name, hidden, archive, rows) => expect(paths(hidden, archive, [])).toEqual(rows));

  test('expanded folders show their listing beneath, deeper; a listing not yet answered shows nothing', () => {
    expect(paths(false, false, ['media', 'media/clips', 'gone'])).toEqual(['0:media', '1:media/clips', '2:media/clips/y.mp4', '1:media/x.png', '0:a.md']);
  });
});

function listing_host() {
  return use_mock_host()
    .request('pages', { setUp: true, pages: [] })
    .request('list', (request: Record<string, unknown>) => {
      const path = String(request['path']);
      if (path === '')
        return [entry('media', 'folder'), entry('Cut', 'timeline'), entry('notes.md', 'file', { review: true }), entry('.archive', 'folder')];
      if (path === 'media')
        return [entry('media/deep', 'folder'), entry('media/clip.final.mp4', 'file', { media: 'video' })];
      if (path === 'media/deep')
        return [entry('media/deep/er', 'folder')];
      if (path === 'media/deep/er')
        return [entry('media/deep/er/x.png', 'file', { media: 'image' })];
      return [];
    });
}

async function open_panel(setup?: Parameters<typeof draw>[1]) {
  const drawn = draw(() => <FilesPanel />, (app) => {
    app.project.set({ name: 'p', root: '/p' } as never);
    setup?.(app);
  });
  await drawn.app.load_folder('');
  return drawn.app;
}

const row = (path: string) => document.querySelector<HTMLElement>(`.row[data-path="${path}"]`);

describe('files panel', () => {
  test('rows: icons, drop targets, review dots, and a click expands a folder or opens a file', async () => {
    listing_host();
    const app = await open_panel();
    expect(row('media')!.getAttribute('data-drop')).toBe('media');
    expect(row('Cut')!.hasAttribute('data-drop')).toBe(false);
    expect(row('Cut')!.querySelector('.row-icon')!.className).toBe('row-icon timeline');
    expect(row('notes.md')!.querySelector('.review-dot')!.getAttribute('title')).toBe("An agent's changes are waiting for you");
    expect(row('.archive')).toBeNull();
    row('media')!.click();
    await settle();
    expect(app.expanded().has('media')).toBe(true);
    expect(app.selected_path()).toBe('media');
    expect(app.selected()).toBeUndefined();
    row('media/deep')!.querySelector<HTMLElement>('.chevron')!.click();
    await settle();
    row('media/deep/er')!.querySelector<HTMLElement>('.chevron')!.click();
    await settle();
    expect(row('media/deep/er/x.png')!.style.paddingLeft).toBe('50px');
    expect(app.selected_path()).toBe('media');
    row('Cut')!.click();
    expect(app.selected()?.path).toBe('Cut');
    row('media')!.click();
    expect(app.expanded().has('media')).toBe(false);
  });

  test('the archive shows last with the option; its row takes no drop and opens the archive menu', async () => {
    listing_host();
    const app = await open_panel((a) => a.show_archive.set(true));
    const archive = row('.archive')!;
    expect(archive.className).toContain('archived');
    expect(archive.hasAttribute('data-drop')).toBe(false);
    expect(archive.querySelector('.row-icon')!.className).toBe('row-icon archive');
    fireEvent.contextMenu(archive, { clientX: 5, clientY: 6 });
    expect(app.selected_path()).toBe('.archive');
    expect(app.menu()).toMatchObject({ x: 5, y: 6, target: { kind: 'Entry', entry: { path: '.archive' } } });
    fireEvent.contextMenu(screen.getByTestId('tree'));
    expect(app.menu()?.target).toEqual({ kind: 'Tree' });
  });

  test('view options set the fields at once', async () => {
    listing_host();
    const app = await open_panel();
    screen.getByTestId('view-options').click();
    fireEvent.change(screen.getByTestId('show-archive'), { target: { checked: true } });
    expect(app.show_archive()).toBe(true);
    expect(row('.archive')).not.toBeNull();
  });

  test('inline rename: the stem is selected, Enter commits once, unchanged or empty sends nothing, Escape cancels', async () => {
    const host = listing_host().request('rename', 'media/clip.v2.mp4');
    const app = await open_panel((a) => a.expanded.set(new Set(['media'])));
    await app.load_folder('media');
    const rename = async (typed: string | undefined, key: string) => {
      app.renaming.set('media/clip.final.mp4');
      const field = screen.getByTestId('rename') as HTMLInputElement;
      expect(document.activeElement).toBe(field);
      expect(field.value.slice(field.selectionStart!, field.selectionEnd!)).toBe('clip.final');
      if (typed !== undefined)
        field.value = typed;
      fireEvent.keyDown(field, { key });
      field.blur();
      await settle();
    };
    await rename(undefined, 'Enter');
    await rename('   ', 'Enter');
    await rename('other.mp4', 'Escape');
    expect(host.calls.filter((c) => c.text.includes('"rename"'))).toEqual([]);
    expect(row('media/clip.final.mp4')!.querySelector('.name')!.textContent).toBe('clip.final.mp4');
    await rename(' clip.v2.mp4 ', 'Enter');
    expect(host.calls.filter((c) => c.text.includes('"rename"')).map((c) => c.text)).toEqual([
      '{"request":{"name":"clip.v2.mp4","path":"media/clip.final.mp4","request":"rename"}}']);
    expect(app.undo_steps()).toEqual([{ kind: 'RenameStep', from: 'media/clip.final.mp4', to: 'media/clip.v2.mp4' }]);
  });

  test('a press that moves 4 px is a click; past 5 px it drags into the folder under the pointer', async () => {
    const host = listing_host().request('move', 'media/notes.md');
    const app = await open_panel();
    const notes = row('notes.md')!;
    fireEvent.pointerDown(notes, { button: 0, clientX: 10, clientY: 10 });
    drag_pointer_move(app, new MouseEvent('pointermove', { clientX: 14, clientY: 10 }) as PointerEvent);
    expect(app.drag()?.started).toBe(false);
    drag_pointer_up(app);
    expect(app.drag_ended()).toBe(false);
    fireEvent.pointerDown(notes, { button: 0, clientX: 10, clientY: 10 });
    const media = row('media')!;
    document.elementFromPoint = () => media;
    drag_pointer_move(app, new MouseEvent('pointermove', { clientX: 14, clientY: 14 }) as PointerEvent);
    expect(app.drag()?.started).toBe(true);
    expect(app.drop_target()).toBe('media');
    expect(media.classList.contains('drop-target')).toBe(true);
    expect(notes.classList.contains('dragging')).toBe(true);
    drag_pointer_up(app);
    expect(app.drag_ended()).toBe(true);
    notes.click();
    expect(app.drag_ended()).toBe(false);
    expect(app.selected()).toBeUndefined();
    await settle();
    expect(host.calls.find((c) => c.text.includes('"move"'))!.text).toBe('{"request":{"folder":"media","path":"notes.md","request":"move"}}');
  });

  test('the archive folder and a row in rename start no drag', async () => {
    listing_host();
    const app = await open_panel((a) => a.show_archive.set(true));
    fireEvent.pointerDown(row('.archive')!, { button: 0 });
    expect(app.drag()).toBeUndefined();
    fireEvent.pointerDown(row('Cut')!, { button: 2 });
    expect(app.drag()).toBeUndefined();
  });

  test('a query of spaces shows the tree; a query shows results with their folders', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    listing_host().request('search', [entry('media/clip.final.mp4', 'file', { media: 'video' }), entry('clips', 'folder')]);
    const app = await open_panel();
    app.file_query.set('   ');
    expect(screen.queryByTestId('tree')).not.toBeNull();
    app.file_query.set('clip');
    expect(screen.getByTestId('search-results').textContent).toBe('Searching…');
    vi.advanceTimersByTime(SEARCH_DEBOUNCE_MS);
    vi.useRealTimers();
    await settle();
    const hits = [...screen.getByTestId('search-results').querySelectorAll('.row')];
    expect(hits.map((hit) => hit.querySelector('.where')!.textContent)).toEqual(['media', 'Project']);
    fireEvent.keyDown(screen.getByTestId('search'), { key: 'Escape' });
    expect(app.file_query()).toBe('');
  });
});

describe('search', () => {
  function searching(reply: (query: string) => unknown) {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const host = use_mock_host().request('search', (r: Record<string, unknown>) => reply(String(r['query'])));
    const made = createRoot((d) => {
      const app = create_app();
      return { app, results: create_search(app), d };
    });
    const stop = made.d;
    return { host, ...made, stop };
  }

  test('typing within 150 ms sends one search, for the last query, with the view options', async () => {
    const { host, app, results, stop } = searching(() => [entry('clips', 'folder')]);
    app.show_hidden.set(true);
    app.file_query.set('clip');
    vi.advanceTimersByTime(100);
    app.file_query.set('clips');
    vi.advanceTimersByTime(SEARCH_DEBOUNCE_MS - 1);
    expect(host.calls).toEqual([]);
    vi.advanceTimersByTime(1);
    vi.useRealTimers();
    await settle();
    expect(host.calls.map((c) => c.text)).toEqual(['{"request":{"includeArchive":false,"includeHidden":true,"query":"clips","request":"search"}}']);
    expect(results()).toMatchObject({ searching: false, hits: [{ path: 'clips' }] });
    stop();
  });

  test('an answer for a query no longer in the field is dropped', async () => {
    let answer_first!: (value: unknown) => void;
    const { app, results, stop } = searching((query) => (query === 'a' ? new Promise((resolve) => { answer_first = resolve; }) : [entry('b.md')]));
    app.file_query.set('a');
    vi.advanceTimersByTime(SEARCH_DEBOUNCE_MS);
    app.file_query.set('ab');
    vi.advanceTimersByTime(SEARCH_DEBOUNCE_MS);
    vi.useRealTimers();
    await settle();
    answer_first([entry('a.md')]);
    await settle();
    expect(results()).toMatchObject({ searching: false, hits: [{ path: 'b.md' }] });
    stop();
  });

  test('a failed search shows as no names', async () => {
    const { app, results, stop } = searching(() => new Rejection('no project is open'));
    app.file_query.set('x');
    vi.advanceTimersByTime(SEARCH_DEBOUNCE_MS);
    vi.useRealTimers();
    await settle();
    expect(results()).toEqual({ searching: false, hits: [] });
    stop();
  });
});

describe('rows answered again', () => {
  test('unchanged rows keep their records; a changed entry gets a new one', () => {
    const a = e('a.md');
    const b = e('b.md');
    const first = tree_rows(new Map([['', [a, b]]]), new Set(), false, false);
    const b2 = e('b.md', 'file', { size: 5 });
    const second = tree_rows(new Map([['', [a, b2]]]), new Set(), false, false, first);
    expect(second[0]).toBe(first[0]);
    expect(second[1]).not.toBe(first[1]);
    expect(second[1]!.entry).toBe(b2);
  });
});

describe('a long answer', () => {
  test('draws a screenful with the answer and the rest once that frame is shown', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const hits = Array.from({ length: 120 }, (_, i) => entry(`media/shot-${i}.mp4`, 'file', { media: 'video' }));
    listing_host().request('search', hits);
    const app = await open_panel();
    app.file_query.set('shot');
    vi.advanceTimersByTime(SEARCH_DEBOUNCE_MS);
    vi.useRealTimers();
    await settle(2);
    const rows = () => screen.getByTestId('search-results').querySelectorAll('.row').length;
    expect(rows()).toBe(FIRST_HITS);
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 5)));
    await settle();
    expect(rows()).toBe(120);
  });
});
