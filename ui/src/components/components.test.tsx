import { fireEvent, render, screen } from '@solidjs/testing-library';
import { createRoot, createSignal } from 'solid-js';
import { afterEach, describe, expect, test } from 'vitest';
import { core } from '../lib/core';
import { keyed, type PageElement } from '../marks/page_elements';
import { type App, create_app } from '../state/app';
import { project, settle, use_mock_host } from '../test/mock_host';
import { PageElements } from './PageElements';

const loaded = core();
const missing = !loaded && !process.env['CI'];
let dispose: () => void = () => undefined;
afterEach(() => dispose());

function draw(elements: PageElement[], setup?: (host: ReturnType<typeof use_mock_host>) => void): { app: App; host: ReturnType<typeof use_mock_host> } {
  const host = use_mock_host();
  setup?.(host);
  const app = createRoot((d) => {
    dispose = d;
    return create_app();
  });
  app.project.set(project('/p') as never);
  render(() => <PageElements app={app} core={loaded!} folder="tarnwick" elements={keyed(elements)} />);
  return { app, host };
}

const component = (value: object): PageElement => ({ kind: 'Component', component: value as never });

describe.skipIf(missing)('page components', () => {
  test('needs-you without items says nothing needs you; with items only the list', () => {
    draw([component({ type: 'NeedsYou', items: [] }), component({ type: 'NeedsYou', items: ['Pick a title'] })]);
    const [empty, full] = screen.getAllByTestId('needs-you');
    expect(empty!.classList.contains('empty')).toBe(true);
    expect(empty!.textContent).toBe('Nothing needs you');
    expect(full!.querySelector('h3')).toBeNull();
    expect(full!.textContent).toBe('Pick a title');
  });

  test('a spec row without a value shows a muted dash', () => {
    draw([component({ type: 'Spec', title: 'Specs', rows: [{ label: 'Length', value: '' }] })]);
    const value = screen.getByTestId('spec').querySelector('dd')!;
    expect(value.textContent).toBe('—');
    expect(value.classList.contains('unset')).toBe(true);
  });

  test('an upload: PUBLIC gets the public badge, no thumbnail says so', () => {
    draw([component({ type: 'Upload', status: 'PUBLIC', titles: ['One'], link: null, thumbnail: null })]);
    expect(screen.getByTestId('upload').querySelector('.c-badge.public')?.textContent).toBe('PUBLIC');
    expect(screen.getByText('No thumbnail yet')).toBeTruthy();
  });

  test('a links item to a project file points at "/path" and reveals it; a web item opens in the browser', async () => {
    const { host } = draw([component({ type: 'Links', title: null, items: [{ label: 'Notes', path: 'tarnwick/notes.md' },
      { label: 'Site', url: 'https://example.com/' }] })]);
    host.request('list', []);
    host.reply('open_link', null);
    const [file, web] = [...screen.getByTestId('links').querySelectorAll('a')];
    expect(file!.getAttribute('href')).toBe('/tarnwick/notes.md');
    fireEvent.click(file!);
    fireEvent.click(web!);
    await settle();
    expect(host.calls.some((call) => JSON.stringify(call.args).includes('"path":"tarnwick"'))).toBe(true);
    expect(host.calls.find((call) => call.command === 'open_link')?.args).toEqual({ url: 'https://example.com/' });
  });

  // The click resolves the href as a page link, which cuts it at "?" or "#"
  // and decodes "%": a name holding them must come back whole.
  test.each(['clips/Take #2.md', 'notes/50% off.md', 'what?.md', 'a%20b.md', 'plain/name.md'])('a links item to %s reveals that very file', async (path) => {
    const { app, host } = draw([component({ type: 'Links', title: null, items: [{ label: 'It', path }] })]);
    host.request('list', []);
    fireEvent.click(screen.getByTestId('links').querySelector('a')!);
    await settle();
    expect(app.selected_path()).toBe(path);
  });

  test('an include that cannot be read shows its path and the error; the next file change reads it again', async () => {
    const { app, host } = draw([component({ type: 'Include', path: 'tarnwick/part.md' })],
      (given) => given.request('readText', () => { throw 'the file is missing'; }));
    await settle();
    expect(screen.getByTestId('include').querySelector('.unknown-block')?.textContent).toBe('tarnwick/part.md: the file is missing');
    host.request('readText', 'Now *here*.\n\n```tarnwick\nstatus: x\n```\n');
    app.file_changes.set({ count: 1, paths: ['tarnwick/part.md'] });
    await settle();
    const article = screen.getByTestId('include').querySelector('article.markdown')!;
    expect(article.innerHTML).toContain('<em>here</em>');
    expect(article.querySelector('pre code.language-tarnwick')).not.toBeNull();
  });

  test('an unchanged element keeps its DOM when the list changes around it', () => {
    use_mock_host();
    const app = createRoot((d) => { dispose = d; return create_app(); });
    const [get, set] = createSignal<PageElement[]>([{ kind: 'Html', html: '<p>a</p>' }, { kind: 'Html', html: '<p>b</p>' }]);
    render(() => <PageElements app={app} core={loaded!} folder="" elements={keyed(get())} />);
    const kept = document.querySelectorAll('article')[0];
    set([{ kind: 'Html', html: '<p>a</p>' }, { kind: 'Html', html: '<p>c</p>' }]);
    expect(document.querySelectorAll('article')[0]).toBe(kept);
    expect(document.querySelectorAll('article')[1]!.innerHTML).toBe('<p>c</p>');
  });
});
