import { fireEvent, render, screen } from '@solidjs/testing-library';
import { createRoot } from 'solid-js';
import { afterEach, describe, expect, test } from 'vitest';
import { core } from '../lib/core';
import { media_address } from '../page/near_media';
import { type App, create_app } from '../state/app';
import { AppContext } from '../state/context';
import { type MockHost, entry, project, settle, use_mock_host } from '../test/mock_host';
import { TextView, is_markdown, title_of } from './TextView';

const loaded = core();
const missing = !loaded && !process.env['CI'];

let dispose: () => void = () => undefined;
afterEach(() => dispose());

interface Files { text: Record<string, string>; baseline: Record<string, string | null> }

function open(path: string, files: Files, pages: string[] = []): { app: App; host: MockHost } {
  const host = use_mock_host();
  host.request('readText', (request: Record<string, unknown>) => files.text[String(request['path'])] ?? null);
  host.request('readReview', (request: Record<string, unknown>) => files.baseline[String(request['path'])] ?? null);
  host.request('pages', { setUp: true, pages: pages.map((page) => ({ entry: entry(page), title: page })) });
  host.request('list', []);
  host.request('keepChanges', (request: Record<string, unknown>) => { delete files.baseline[String(request['path'])]; return null; });
  host.request('revertChanges', (request: Record<string, unknown>) => {
    const at = String(request['path']);
    files.text[at] = files.baseline[at]!;
    delete files.baseline[at];
    return null;
  });
  const app = createRoot((d) => {
    dispose = d;
    return create_app();
  });
  app.project.set(project('/p') as never);
  render(() => <AppContext.Provider value={app}><TextView entry={entry(path) as never} /></AppContext.Provider>);
  setTimeout(() => void app.load_pages(), 0);
  return { app, host };
}

describe('names', () => {
  test.each([
    ['NOTES.MD', true, 'NOTES'], ['a.MARKDOWN', true, 'a'], ['a.markdown', true, 'a'], ['.md', true, '.md'],
    ['notes.txt', false, 'notes.txt'], ['md', false, 'md'],
  ])('%s', (name, markdown, title) => {
    expect(is_markdown(name)).toBe(markdown);
    expect(title_of(name, markdown)).toBe(title);
  });
});

describe('a plain-text file', () => {
  test('under review: folded rows with the minus sign, Keep drops the baseline', async () => {
    const old_text = Array.from({ length: 12 }, (_, i) => `line ${i + 1}\n`).join('');
    const files = { text: { 'a.txt': old_text.replace('line 6\n', 'line six\n') }, baseline: { 'a.txt': old_text } };
    const { host } = open('a.txt', files);
    await settle();
    expect([...document.querySelectorAll('.diff-line.gone .diff-sign')].map((sign) => sign.textContent)).toEqual(['\u2212']);
    expect(document.querySelector('.diff-line.gone mark')?.textContent).toBe('6');
    expect([...document.querySelectorAll('.diff-fold')].map((fold) => fold.textContent)).toEqual(['2 unchanged lines', '3 unchanged lines']);
    fireEvent.click(screen.getByText('2 unchanged lines'));
    expect(document.querySelectorAll('.diff-fold').length).toBe(1);
    expect(screen.getByText('An agent changed this file')).toBeTruthy();
    fireEvent.click(screen.getByTestId('review-keep'));
    await settle();
    expect(host.calls.some((call) => (call.args['request'] as Record<string, unknown> | undefined)?.['request'] === 'keepChanges')).toBe(true);
    expect(document.querySelector('[data-testid=review-bar]')).toBeNull();
    expect(document.querySelectorAll('.diff-line.gone').length).toBe(0);
  });

  test('Revert asks in the bar, then puts the old text back', async () => {
    const files = { text: { 'a.txt': 'new\n' }, baseline: { 'a.txt': 'old\n' } };
    open('a.txt', files);
    await settle();
    fireEvent.click(screen.getByTestId('review-revert'));
    expect(screen.getByText('Go back to the text from before the agent\'s edit?')).toBeTruthy();
    fireEvent.click(screen.getByTestId('review-revert-confirm'));
    await settle();
    expect(document.querySelector('[data-testid=review-bar]')).toBeNull();
    expect(document.querySelector('.diff-text')?.textContent).toBe('old\n');
  });

  test('a baseline equal to the text says it is back, then one fold', async () => {
    open('a.txt', { text: { 'a.txt': 'a\nb\nc\n' }, baseline: { 'a.txt': 'a\nb\nc\n' } });
    await settle();
    expect(screen.getByText('The text is back to how it was before the agent\'s edit.')).toBeTruthy();
    expect(screen.getByText('3 unchanged lines')).toBeTruthy();
  });

  test('a failed read shows the error text', async () => {
    open('gone.txt', { text: {}, baseline: {} });
    await settle();
    expect(document.querySelector('.muted.text-pane')?.textContent).toMatch(/invalid type|expected/i);
  });
});

describe.skipIf(missing)('a Markdown file', () => {
  test('a page changed since it was seen: marks, the change bar, and the dot cleared by reloading the pages', async () => {
    const { host } = open('tarnwick/Plan.md', { text: { 'tarnwick/Plan.md': '# Plan\n\nThe slow fox.\n\nEnd.\n\nNew line.\n' }, baseline: {} },
      ['tarnwick/Plan.md']);
    host.request('seePage', { first: false, text: '# Plan\n\nThe quick fox.\n\nEnd.\n' });
    await settle(30);
    expect(document.querySelector('mark.added')?.textContent).toBe('slow');
    expect(document.querySelector('del.removed')?.textContent).toBe('quick');
    await new Promise((resolve) => requestAnimationFrame(resolve));
    expect(screen.getByTestId('marks-count').textContent).toBe('2 changes');
    fireEvent.click(screen.getByTestId('marks-toggle'));
    expect(document.querySelector('.text-body')?.classList.contains('hide-marks')).toBe(true);
    expect(screen.getByTestId('marks-toggle').getAttribute('title')).toBe('Show what changed');
    expect(host.commands().filter((name) => name === 'project_request').length).toBeGreaterThan(3);
  });

  test('a page seen for the first time shows no marks and no change bar', async () => {
    const { host } = open('tarnwick/Plan.md', { text: { 'tarnwick/Plan.md': '# Plan\n' }, baseline: {} }, ['tarnwick/Plan.md']);
    host.request('seePage', { first: true });
    await settle(30);
    expect(document.querySelector('.changed')).toBeNull();
    expect(screen.queryByTestId('marks-nav')).toBeNull();
  });

  test('a sound in the page is drawn by the sound player', async () => {
    const { host } = open('tarnwick/Plan.md', { text: { 'tarnwick/Plan.md': '# Plan\n\n![The take](/media/a"b.wav)\n' }, baseline: {} });
    host.request('seePage', { first: true });
    await settle(30);
    const player = document.querySelector('.markdown .media.audio .audio-player[data-audio-player]')!;
    expect(player.querySelector('button[data-ap=play]')).not.toBeNull();
    // The page gives the sound its address once near the view; jsdom lays nothing out.
    expect(media_address(player.querySelector('audio')!)).toContain('a%22b.wav');
    expect(document.querySelector('.markdown .media.audio .media-caption')!.textContent).toBe('The take');
  });

  test('under review the marks compare with the baseline, whatever seePage says', async () => {
    const { host } = open('tarnwick/Plan.md', { text: { 'tarnwick/Plan.md': 'Two.\n' }, baseline: { 'tarnwick/Plan.md': 'One.\n' } },
      ['tarnwick/Plan.md']);
    host.request('seePage', { first: false, text: 'Two.\n' });
    await settle(30);
    expect(document.querySelector('.markdown .changed')).not.toBeNull();
  });
});
