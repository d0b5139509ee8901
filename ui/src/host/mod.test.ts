import { describe, expect, test } from 'vitest';
import { Rejection, settle, use_mock_host } from '../test/mock_host';
import { list, record, required, text, unit } from './decode';
import { Base64Bytes } from './json_text';
import { asset_url, call_command, commands, connect_host, error_text, listen_event, project_call, window_is_maximized } from './mod';
import { decode_project_info } from './types';

describe('error_text', () => {
  test.each([
    ['a string as it is', 'no project is open', 'no project is open'],
    ['an object as its JSON text', { code: 3, why: 'x' }, '{"code":3,"why":"x"}'],
    ['undefined', undefined, 'something went wrong'],
    ['a big integer has no JSON text', 10n, 'something went wrong'],
  ])('%s', (_name, value, expected) => expect(error_text(value)).toBe(expected));
});

describe('call_command', () => {
  test('a rejection reaches the caller as its text, unchanged', async () => {
    use_mock_host().reply('project_current', new Rejection('no project is open'));
    expect(await commands.project_current()).toEqual({ ok: false, error: 'no project is open' });
  });

  test('a rejection with an object or nothing', async () => {
    const host = use_mock_host().reply('a', new Rejection({ x: 1 })).reply('b', new Rejection(undefined));
    expect(await call_command('a', {}, unit)).toEqual({ ok: false, error: '{"x":1}' });
    expect(await call_command('b', {}, unit)).toEqual({ ok: false, error: 'something went wrong' });
    expect(host.calls.map((c) => c.text)).toEqual(['{}', '{}']);
  });

  test.each([
    ['a missing required key names it', { name: 'A' }, { ok: false, error: 'missing field `root`' }],
    ['a wrong kind says what it expected', { name: 'A', root: 5 }, { ok: false, error: 'invalid type: integer `5`, expected a string' }],
    ['unknown keys are skipped and flags default to false', { name: 'A', root: '/p', extra: [1] },
      { ok: true, value: { name: 'A', root: '/p', setUp: false, updated: false, pinned: false, done: false } }],
    ['a null optional text is absent', { name: 'A', root: '/p', title: null },
      { ok: true, value: { name: 'A', root: '/p', setUp: false, updated: false, pinned: false, done: false } }],
  ])('%s', async (_name, answer, expected) => {
    use_mock_host().reply('project_open', answer);
    expect(await commands.project_open('/p')).toEqual(expected);
  });

  test('a unit answer must be null', async () => {
    use_mock_host().reply('fs_reveal', null).reply('open_link', 'x');
    expect(await commands.fs_reveal('a')).toEqual({ ok: true, value: null });
    expect(await commands.open_link('https://x')).toEqual({ ok: false, error: 'invalid type: string "x", expected unit' });
  });

  test('a failing element fails the whole list', async () => {
    use_mock_host().reply('project_list', [{ name: 'a', root: '/a' }, { name: 'b' }]);
    expect(await commands.project_list()).toEqual({ ok: false, error: 'missing field `root`' });
  });

  test('a list may come as any iterable', () => {
    const decode = list(record({ a: required(text) }));
    expect(decode(new Set([{ a: 'x' }]))).toEqual([{ a: 'x' }]);
    expect(() => decode('ab')).toThrow('expected a sequence');
  });

  test.each([
    ['a host that takes pieces gets the bytes themselves', true],
    ['any other gets the JSON text whole', false],
  ])('a take\'s audio: %s', async (_name, pieces) => {
    const host = use_mock_host().reply('save', null);
    const sent: (string | number[])[][] = [];
    if (pieces) {
      host.invoke_pieces = async (_command, given) => {
        sent.push([...given].map((piece) => (typeof piece === 'string' ? piece : [...piece])));
        return null;
      };
    }
    connect_host(host);
    expect(await call_command('save', { audio: new Base64Bytes(Uint8Array.of(1, 2, 3, 4)), n: 1 }, unit)).toEqual({ ok: true, value: null });
    expect(await call_command('save', { n: 2 }, unit)).toEqual({ ok: true, value: null });
    expect(sent).toEqual(pieces ? [['{"audio":"', [1, 2, 3, 4], '","n":1}']] : []);
    expect(host.calls.map((call) => call.text)).toEqual(pieces ? ['{"n":2}'] : ['{"audio":"AQIDBA==","n":1}', '{"n":2}']);
  });

  test('argument keys go out in ascending byte order', async () => {
    const host = use_mock_host().reply('project_mark', null);
    await commands.project_mark('/p', null, true);
    expect(host.calls[0]!.text).toBe('{"done":true,"path":"/p","pinned":null}');
  });
});

describe('project_call', () => {
  test('writes the request inside {"request": …}, keys sorted, absent values and non-finite numbers as null', async () => {
    const host = use_mock_host().request('editTimeline', {
      timeline: { type: 'timeline', version: 4, id: 't' }, applied: { kind: 'nothing' },
    });
    const answer = await project_call({
      request: 'editTimeline', path: 'Cut',
      op: { op: 'updateScene', sceneId: 's', title: null, script: 'x', notes: null, duration: Infinity },
    });
    expect(host.calls[0]!.text).toBe(
      '{"request":{"op":{"duration":null,"notes":null,"op":"updateScene","sceneId":"s","script":"x","title":null},"path":"Cut","request":"editTimeline"}}');
    expect(answer).toEqual({ ok: true, value: { timeline: { type: 'timeline', version: 4, id: 't', scenes: [] }, applied: { kind: 'nothing' } } });
  });

  test('reads each kind with its own answer', async () => {
    use_mock_host().request('count', 4).request('readReview', null).request('list', [{ name: 'a' }]);
    expect(await project_call({ request: 'count', path: 'x' })).toEqual({ ok: true, value: 4 });
    expect(await project_call({ request: 'readReview', path: 'x' })).toEqual({ ok: true, value: undefined });
    expect(await project_call({ request: 'list', path: '' })).toEqual({ ok: false, error: 'missing field `path`' });
  });
});

describe('asset_url', () => {
  test.each([
    ['linux: a root with backslashes is joined with "/"', 'linux', '/home/me/a\\b', 'media/a.png', '/home/me/a\\b/media/a.png'],
    ['linux: the empty path is the root itself', 'linux', '/home/me/p', '', '/home/me/p'],
    ['windows: a backslash root turns "/" into "\\"', 'windows', '\\\\?\\C:\\Videos\\p', 'media/a.png', '\\\\?\\C:\\Videos\\p\\media\\a.png'],
    ['windows: a root without backslashes joins with "/"', 'windows', 'C:/p', 'media/a.png', 'C:/p/media/a.png'],
  ])('%s', (_name, platform, root, path, absolute) => {
    use_mock_host(platform);
    expect(asset_url(root, path)).toBe('http://127.0.0.1:9/media/' + encodeURIComponent(absolute));
  });
});

describe('events and window commands', () => {
  test('an event without a payload property reaches the handler as null', () => {
    const host = use_mock_host();
    const seen: unknown[] = [];
    listen_event('projects-changed', (payload) => seen.push(payload));
    host.emit('projects-changed', undefined, true);
    host.emit('projects-changed', { a: 1 });
    expect(seen).toEqual([null, { a: 1 }]);
  });

  test('window_is_maximized is true only for the boolean true', async () => {
    const host = use_mock_host();
    host.maximized = true;
    expect(await window_is_maximized()).toBe(true);
    host.window_command = () => Promise.reject('not permitted');
    expect(await window_is_maximized()).toBe(false);
    host.window_command = () => Promise.resolve('true');
    expect(await window_is_maximized()).toBe(false);
    await settle();
  });

  test('a decoded record keeps no keys of its own making', () => {
    expect(Object.keys(decode_project_info({ name: 'a', root: 'b', activity: 3 }))).toEqual(
      ['name', 'root', 'setUp', 'updated', 'pinned', 'done', 'activity']);
  });
});
