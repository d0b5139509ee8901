import { screen } from '@solidjs/testing-library';
import { afterEach, describe, expect, test } from 'vitest';
import { Chrome } from '../chrome/chrome';
import type { Entry } from '../host/types';
import { core } from '../lib/core';
import { dispose_drawn, draw } from '../test/draw';
import { Rejection, entry, settle, use_mock_host } from '../test/mock_host';
import { media_address, next_media_version, size_text } from './media';
import { Viewer } from './Viewer';

afterEach(() => dispose_drawn());

const file = (path: string, media: string, extra: Record<string, unknown> = {}) =>
  entry(path, 'file', { media, ...extra }) as unknown as Entry;

describe('size texts', () => {
  test.each([
    [undefined, ''], [0, '0 B'], [1023, '1023 B'], [1024, '1.0 KB'], [1048575, '1024.0 KB'], [1048576, '1.0 MB'], [2500000, '2.4 MB'],
  ])('%s bytes read %j', (size, text) => expect(size_text(size)).toBe(text));
});

describe('media version', () => {
  const picture = file('media/a.png', 'image');
  test.each([
    ['no event yet', 0, picture, { count: 0, paths: [] }, 0],
    ['the first event names the open picture', 0, picture, { count: 1, paths: ['media/a.png'] }, 1],
    ['an event about other files keeps it', 1, picture, { count: 2, paths: ['media/b.png'] }, 1],
    ['an event about anything sets the count', 1, picture, { count: 3, paths: [] }, 3],
    ['a timeline keeps it', 2, entry('Cut', 'timeline') as unknown as Entry, { count: 4, paths: [] }, 2],
    ['nothing selected keeps it', 2, undefined, { count: 4, paths: [] }, 2],
  ])('%s', (_name, previous, selected, changes, version) => expect(next_media_version(previous, selected, changes)).toBe(version));

  test.each([['http://m/a.png', 0, 'http://m/a.png'], ['http://m/a.png', 3, 'http://m/a.png?v=3'], ['data:x', 3, 'data:x']])(
    'address of %s at %s', (url, version, address) => expect(media_address(url, version)).toBe(address));
});

function viewer(setup: Parameters<typeof draw>[1]) {
  return draw(() => (
    <Viewer slots={{
      recording: (path) => <div data-testid="recording-slot">{path}</div>,
      blocks: { scenes: (path) => <div data-testid="scenes-slot">{path}</div> },
    }} />
  ), (app) => {
    app.project.set({ name: 'p', root: '/home/me/p' } as never);
    setup?.(app);
  }, Chrome.Native);
}

describe('the viewer', () => {
  test('nothing open: the overview; a text file: the text view; a recording: its slot; a timeline: its page', async () => {
    use_mock_host().request('readText', 'A note.\n').request('readReview', null);
    const { app } = viewer(undefined);
    expect(screen.getByTestId('overview')).toBeTruthy();
    app.selected.set(file('notes.txt', 'text'));
    await settle();
    expect(document.querySelector('.viewer.text-file .pane-head h1')!.textContent).toBe('notes.txt');
    expect(document.querySelector('.text-body .diff-text')!.textContent).toBe('A note.\n');
    app.selected.set(entry('Takes', 'recording') as never);
    expect(screen.getByTestId('recording-slot').textContent).toBe('Takes');
    app.selected.set(entry('cuts/Coast.cut.timeline', 'timeline') as never);
    expect(document.querySelector('.viewer.page-view .pane-head h1')!.textContent).toBe('Coast.cut');
  });

  test.skipIf(!core() && !process.env['CI'])('a timeline page draws its scenes through the blocks given, and leaves the video block empty', async () => {
    use_mock_host().request('pages', { setUp: true, pages: [] });
    viewer((a) => a.selected.set(entry('cuts/Coast.timeline', 'timeline') as never));
    await settle();
    expect(screen.getByTestId('scenes-slot').textContent).toBe('cuts/Coast.timeline');
    expect(screen.getByTestId('video-block').childElementCount).toBe(0);
  });

  test('a recording without its view: an empty pane that names the kind', () => {
    use_mock_host();
    draw(() => <Viewer />, (a) => {
      a.project.set({ name: 'p', root: '/home/me/p' } as never);
      a.selected.set(entry('Takes', 'recording') as never);
    }, Chrome.Native);
    expect(screen.getByTestId('view-slot').dataset['view']).toBe('recording');
  });

  test('a picture: head, size, both buttons; its address changes with the file', () => {
    use_mock_host();
    const { app } = viewer((a) => a.selected.set(file('media/clip.png', 'image', { size: 2500000 })));
    expect(document.querySelector('.pane-head h1')!.textContent).toBe('clip.png');
    expect(document.querySelector('.pane-head p')!.textContent).toBe('media/clip.png · 2.4 MB');
    const image = () => document.querySelector<HTMLImageElement>('img.viewer-media')!;
    expect(image().getAttribute('src')).toBe('http://127.0.0.1:9/media/%2Fhome%2Fme%2Fp%2Fmedia%2Fclip.png');
    expect(image().alt).toBe('clip.png');
    expect(screen.getByTestId('viewer-full-screen').textContent).toBe('Full screen');
    app.file_changes.set({ count: 1, paths: ['media/clip.png'] });
    expect(image().getAttribute('src')!.endsWith('?v=1')).toBe(true);
    app.file_changes.set({ count: 2, paths: ['other.png'] });
    expect(image().getAttribute('src')!.endsWith('?v=1')).toBe(true);
    app.selected.set(file('media/b.png', 'image'));
    expect(image().getAttribute('src')!.endsWith('b.png?v=1')).toBe(true);
  });

  test('a video has controls and Full screen; a .zip has no preview and only Show in Finder', async () => {
    const host = use_mock_host().reply('fs_reveal', new Rejection('no file manager answered'));
    const { app } = viewer((a) => a.selected.set(file('clip.mp4', 'video')));
    expect(document.querySelector('video.viewer-media')!.hasAttribute('controls')).toBe(true);
    app.selected.set(file('a.zip', 'other'));
    expect(document.querySelector('.viewer-body')!.textContent).toBe('No preview for this kind of file.');
    expect(screen.queryByTestId('viewer-full-screen')).toBeNull();
    screen.getByTestId('viewer-reveal').click();
    await settle();
    expect(host.calls[0]).toMatchObject({ command: 'fs_reveal', text: '{"path":"a.zip"}' });
    expect(app.toast()?.text).toBe('no file manager answered');
  });

  test('Full screen opens the view on the picture alone', () => {
    use_mock_host();
    const { app } = viewer((a) => a.selected.set(file('media/clip.png', 'image')));
    screen.getByTestId('viewer-full-screen').click();
    const dialog = app.dialog();
    expect(dialog?.kind === 'FullScreen' && dialog.items.map((item) => item.name)).toEqual(['clip.png']);
  });

  test('a sound: the player and no Full screen', () => {
    use_mock_host();
    viewer((a) => a.selected.set(file('take.wav', 'audio')));
    expect(document.querySelector('.viewer-audio [data-audio-player] audio')).not.toBeNull();
    expect(screen.queryByTestId('viewer-full-screen')).toBeNull();
  });

  test('a path whose name turns the writing direction keeps it to itself: the size after it reads as written', () => {
    use_mock_host();
    // U+202E makes what follows it run right to left until its paragraph ends;
    // an isolate ends it with the path, so " · 14 B" is not drawn as "B 41 · ".
    viewer((a) => a.selected.set(file('media/photo\u202Egnp.exe', 'other', { size: 14 })));
    const head = document.querySelector('.pane-head p')!;
    expect(head.textContent).toBe('media/photo\u202Egnp.exe · 14 B');
    const isolated = [...head.querySelectorAll('bdi')].map((bdi) => bdi.textContent);
    expect(isolated).toEqual(['media/photo\u202Egnp.exe']);
  });

  test('a file named to break out of the attribute stays one sound player', () => {
    // A host whose file address keeps the name as it is: the markup must escape it itself.
    const host = use_mock_host();
    host.file_url = (path: string) => `http://127.0.0.1:9${path}`;
    viewer((a) => a.selected.set(file('a"><img src=x onerror=alert(1)>.wav', 'audio')));
    const player = document.querySelector('.viewer-audio-player')!;
    expect(player.querySelectorAll('img')).toHaveLength(0);
    expect(player.querySelector('audio')!.getAttribute('src')).toBe('http://127.0.0.1:9/home/me/p/a"><img src=x onerror=alert(1)>.wav');
  });
});
