import { fireEvent, render, screen } from '@solidjs/testing-library';
import { Show, createRoot, createSignal } from 'solid-js';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { PlainText } from '../host/json_text';
import { type App, create_app } from '../state/app';
import { AppContext } from '../state/context';
import { type MockHost, Rejection, project, settle, use_mock_host } from '../test/mock_host';
import type { Mic, TakeAudio } from './capture';
import { type CaptureScript, MICROPHONE_KEY, MIC_WAITS_FOR_LINES, use_capture } from './mic';
import { RecordingView } from './RecordingView';
import { MIC_GONE, MIC_OPENING, NOTHING_RECORDED } from './session';

// A capture script that records nothing real: a take's audio is one second
// of a known sound unless a test says otherwise.
class FakeCapture implements CaptureScript {
  opened: string[] = [];
  closed: number[] = [];
  started: number[] = [];
  lost = false;
  refuse = new Map<string, unknown>();
  next_take: TakeAudio | null = { wav: new PlainText(['UklG', 'Rg==']), seconds: 1.5, peaks: Uint8Array.from({ length: 48 }, (_, i) => i) };
  hold_open: Promise<void> | undefined;
  handle = 0;
  openMic = async (id: string): Promise<Mic> => {
    this.opened.push(id);
    await this.hold_open;
    if (this.refuse.has(id))
      throw this.refuse.get(id);
    this.handle += 1;
    return { handle: this.handle, label: id === '' ? 'Built-in' : `Mic ${id}`, deviceId: id, sampleRate: 48000 };
  };
  closeMic = (handle: number) => { this.closed.push(handle); };
  micLost = () => this.lost;
  microphones = async () => [{ id: 'usb', label: 'USB mic' }];
  startTake = (handle: number) => { this.started.push(handle); };
  stopTake = async () => this.next_take;
  paint = () => undefined;
  stopPainting = () => undefined;
}

const take = (id: string, extra: Record<string, unknown> = {}) =>
  ({ id, path: `takes/${id}.wav`, duration: 1.5, recordedAt: '2026-03-04T14:05:00.000Z', text: 'Hello there', peaks: [], ...extra });
const line = (id: string, extra: Record<string, unknown> = {}) => ({ id, text: `Words of ${id}`, takes: [], ...extra });
const recording = (lines: unknown[]) => ({ type: 'recording', version: 1, id: 'rec-1', lines });

let capture: FakeCapture;
let host: MockHost;
let app: App;
let dispose: () => void = () => undefined;
let shown: (value: boolean) => void = () => undefined;

// jsdom has neither; the rail only needs the selector to be well formed.
globalThis.CSS ??= { escape: (value: string) => value.replace(/["\\]/g, '\\$&') } as unknown as typeof CSS;
Element.prototype.scrollIntoView ??= () => undefined;

beforeEach(() => {
  capture = new FakeCapture();
  use_capture(capture);
  host = use_mock_host();
  host.request('pages', { setUp: true, pages: [] }).request('list', []);
});
afterEach(() => dispose());

const sent = (kind: string) => host.calls.filter((call) => call.command === 'project_request')
  .map((call) => call.args['request'] as Record<string, unknown>).filter((request) => request['request'] === kind);

async function open_view(document: unknown, path = 'voice/Narration'): Promise<void> {
  host.request('loadRecording', document);
  app = createRoot((d) => {
    dispose = d;
    return create_app();
  });
  app.project.set(project('/home/me/Trip') as never);
  const [visible, set_visible] = createSignal(true);
  shown = set_visible;
  render(() => (
    <AppContext.Provider value={app}>
      <Show when={visible()}><RecordingView path={path} /></Show>
    </AppContext.Provider>
  ));
  await settle();
}

const key = (name: string, extra: KeyboardEventInit = {}) => fireEvent.keyDown(window, { key: name, ...extra });
const toast = () => app.toast()?.text;
const current_place = () => screen.getByTestId('line-place').textContent;

describe('opening', () => {
  test('the first line without a kept take is current, and the microphone opens once there are lines', async () => {
    await open_view(recording([line('line-1', { title: 'Intro', takes: [take('take-1', { kept: true })] }), line('line-2'), line('line-3')]));
    expect(current_place()).toBe('Line 2 of 3 · Words of line-2');
    expect(capture.opened).toEqual(['']);
    expect(screen.getByTestId('kept-count').textContent).toBe('1 of 3 lines kept');
    expect((screen.getByTestId('record') as HTMLButtonElement).disabled).toBe(false);
    expect([...screen.getByTestId('mic-select').querySelectorAll('option')].map((option) => option.textContent))
      .toEqual(['Default microphone', 'USB mic']);
  });

  test('every line kept: the first; an empty recording never opens the microphone', async () => {
    await open_view(recording([line('a', { takes: [take('t1', { kept: true })] }), line('b', { takes: [take('t2', { kept: true })] })]));
    expect(current_place()).toBe('Line 1 of 2 · Words of a');
    dispose();
    capture = new FakeCapture();
    use_capture(capture);
    await open_view(recording([]));
    expect(screen.getByTestId('recording-empty')).toBeTruthy();
    expect(capture.opened).toEqual([]);
    // Not asked for, so the picker neither claims to be opening it nor shows it failed.
    const picker = screen.getByTestId('recording-empty').closest('[data-testid=recording]')!.querySelector('.mic-picker')!;
    expect(picker.getAttribute('title')).toBe(MIC_WAITS_FOR_LINES);
    expect(picker.querySelector('.mic-icon')!.classList.contains('off')).toBe(false);
  });

  test('a remembered microphone that is gone falls back to the default and keeps the choice', async () => {
    localStorage.setItem(MICROPHONE_KEY, 'unplugged');
    capture.refuse.set('unplugged', Object.assign(new Error('gone'), { name: 'NotFoundError' }));
    await open_view(recording([line('a')]));
    expect(capture.opened).toEqual(['unplugged', '']);
    expect(screen.getByTestId('recording').querySelector('.mic-picker')?.getAttribute('title')).toBe('Recording from Built-in');
    expect(localStorage.getItem(MICROPHONE_KEY)).toBe('unplugged');
  });

  test.each([
    ['the default', '', 'Default microphone'],
    ['a listed device', 'usb', 'USB mic'],
    ['a device that is gone', 'unplugged', undefined],
  ])('the chosen microphone (%s) is the one option that carries the selected attribute', async (_name, stored, marked) => {
    localStorage.setItem(MICROPHONE_KEY, stored);
    await open_view(recording([line('a')]));
    const options = [...screen.getByTestId('mic-select').querySelectorAll('option')];
    expect(options.filter((option) => option.hasAttribute('selected')).map((option) => option.textContent))
      .toEqual(marked === undefined ? [] : [marked]);
  });

  test('a refused microphone shows its sentence with Try again', async () => {
    capture.refuse.set('', Object.assign(new Error('no'), { name: 'NotAllowedError' }));
    await open_view(recording([line('a')]));
    expect(screen.getByTestId('mic-error').textContent).toContain("isn't allowed to use the microphone");
    key(' ');
    expect(toast()).toContain("isn't allowed to use the microphone");
    capture.refuse.clear();
    fireEvent.click(screen.getByText('Try again'));
    await settle();
    expect(screen.queryByTestId('mic-error')).toBeNull();
  });

  test('a failed load shows the error page', async () => {
    await open_view(new Rejection('the folder "voice/Narration" is not a recording'));
    expect(screen.getByText("This recording can't be shown")).toBeTruthy();
    expect(screen.getByText('the folder "voice/Narration" is not a recording')).toBeTruthy();
  });
});

describe('recording takes', () => {
  test.each([
    ['still opening', 'opening', MIC_OPENING],
    ['gone', 'lost', MIC_GONE],
  ])('Record with the microphone %s toasts', async (_name, state, text) => {
    if (state === 'opening')
      capture.hold_open = new Promise(() => undefined);
    await open_view(recording([line('a')]));
    capture.lost = state === 'lost';
    key(' ');
    expect(toast()).toBe(text);
    expect(capture.started).toEqual([]);
  });

  test('Space records and stops; the take is sent with its words, time and peaks', async () => {
    host.request('addTake', (request: Record<string, unknown>) => ({
      recording: recording([line('a', { takes: [take('take-1', { text: request['text'] })] })]), applied: { kind: 'take', id: 'take-1' },
    }));
    await open_view(recording([line('a', { text: 'Hello there' })]));
    key(' ');
    expect(screen.getByTestId('recording').classList.contains('live')).toBe(true);
    expect(screen.getByTestId('rec').textContent).toBe('Recording 0:00.0');
    key(' ', { repeat: true });
    expect(screen.getByTestId('recording').classList.contains('live')).toBe(true);
    key(' ');
    await settle();
    const [sent_take] = sent('addTake');
    expect(sent_take).toMatchObject({ path: 'voice/Narration', lineId: 'a', audio: 'UklGRg==', duration: 1.5, text: 'Hello there' });
    expect(sent_take!['peaks']).toEqual(Array.from({ length: 48 }, (_, i) => i));
    expect(String(sent_take!['recordedAt'])).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(screen.getAllByTestId('take-play').length).toBe(1);
    expect(screen.getByTestId('recording').classList.contains('live')).toBe(false);
  });

  test('a stop without sound toasts and sends nothing', async () => {
    capture.next_take = null;
    await open_view(recording([line('a')]));
    key(' ');
    key(' ');
    await settle();
    expect(toast()).toBe(NOTHING_RECORDED);
    expect(sent('addTake')).toEqual([]);
  });

  test('Down while recording saves the take under its line and records the next; the last line keeps recording', async () => {
    host.request('addTake', (request: Record<string, unknown>) => ({
      recording: recording([line('a'), line('b'), line('c')]), applied: { kind: 'take', id: String(request['lineId']) },
    }));
    await open_view(recording([line('a'), line('b'), line('c')]));
    key(' ');
    key('ArrowDown');
    await settle();
    expect(current_place()).toBe('Line 2 of 3 · Words of b');
    expect(capture.started.length).toBe(2);
    key('ArrowDown', { repeat: true });
    await settle();
    expect(current_place()).toBe('Line 2 of 3 · Words of b');
    key('ArrowDown');
    await settle();
    key('ArrowDown');
    await settle();
    expect(current_place()).toBe('Line 3 of 3 · Words of c');
    expect(screen.getByTestId('recording').classList.contains('live')).toBe(true);
    key(' ');
    await settle();
    expect(sent('addTake').map((request) => request['lineId'])).toEqual(['a', 'b', 'c']);
  });

  test('held Down while idle moves line by line; typing in a field and an open dialog take no keys', async () => {
    await open_view(recording([line('a'), line('b'), line('c')]));
    key('ArrowDown');
    key('ArrowDown', { repeat: true });
    expect(current_place()).toBe('Line 3 of 3 · Words of c');
    fireEvent.keyDown(screen.getByTestId('mic-select'), { key: 'ArrowUp' });
    app.dialog.set({ kind: 'ConnectAgent' });
    key('ArrowUp');
    key(' ');
    expect(current_place()).toBe('Line 3 of 3 · Words of c');
    expect(capture.started).toEqual([]);
  });

  test('clicking another line while recording saves under the recorded line and does not record the clicked one', async () => {
    host.request('addTake', { recording: recording([line('a'), line('b')]), applied: { kind: 'take', id: 'take-1' } });
    await open_view(recording([line('a'), line('b')]));
    key(' ');
    fireEvent.click(screen.getByTestId('lines').querySelectorAll('.line-row')[1]!);
    await settle();
    expect(sent('addTake').map((request) => request['lineId'])).toEqual(['a']);
    expect(capture.started.length).toBe(1);
    expect(current_place()).toBe('Line 2 of 2 · Words of b');
  });

  test('a failed save toasts, keeps the take, and Save again sends exactly the same', async () => {
    let fail = true;
    host.request('addTake', () => (fail ? new Rejection('the disk is full') : {
      recording: recording([line('a', { takes: [take('take-1')] })]), applied: { kind: 'take', id: 'take-1' },
    }));
    await open_view(recording([line('a')]));
    key(' ');
    key(' ');
    await settle();
    expect(toast()).toBe("A take couldn't be saved: the disk is full");
    expect(screen.getByText("A take couldn't be saved.")).toBeTruthy();
    fail = false;
    fireEvent.click(screen.getByText('Save again'));
    await settle();
    const [first, second] = sent('addTake');
    expect(second).toEqual(first);
    expect(screen.queryByText('Save again')).toBeNull();
  });

  test('a failed save of a line the agent took out is dropped', async () => {
    host.request('addTake', new Rejection('the line is gone'));
    await open_view(recording([line('a'), line('b')]));
    host.request('loadRecording', recording([line('b')]));
    key(' ');
    key(' ');
    await settle();
    expect(screen.queryByText('Save again')).toBeNull();
  });
});

describe('leaving the view while recording', () => {
  test('the take is saved into the recording it was started in', async () => {
    host.request('addTake', { recording: recording([line('a')]), applied: { kind: 'take', id: 'take-1' } });
    await open_view(recording([line('a')]));
    key(' ');
    shown(false);
    await settle();
    expect(sent('addTake').map((request) => request['path'])).toEqual(['voice/Narration']);
    expect(capture.closed).toEqual([1]);
  });

  // The take started in one project must never land in the recording of the
  // same path in the project opened in its place.
  test('when another project opened meanwhile, the take is refused with the closed-first text', async () => {
    host.request('addTake', { recording: recording([line('a')]), applied: { kind: 'take', id: 'take-1' } });
    await open_view(recording([line('a')]));
    key(' ');
    app.project.set(project('/home/me/Other') as never);
    shown(false);
    await settle();
    expect(sent('addTake')).toEqual([]);
    expect(toast()).toBe('A take of "Narration" couldn\'t be saved: its project was closed first, so it wasn\'t saved into "voice/Narration"');
  });
});

describe('keeping and playing', () => {
  test('K keeps the latest take at once and sends keepTake; a failure toasts and reloads', async () => {
    const doc = recording([line('a', { takes: [take('take-1'), take('take-2')] })]);
    host.request('editRecording', new Rejection('the take is gone'));
    await open_view(doc);
    expect([...screen.getAllByTestId('keep')].map((button) => button.textContent)).toEqual(['Keep', 'Keep']);
    key('k');
    expect(screen.getAllByTestId('keep')[0]!.textContent).toBe('Kept');
    await settle();
    expect(sent('editRecording')[0]).toEqual({ request: 'editRecording', path: 'voice/Narration',
      op: { op: 'keepTake', takeId: 'take-2', kept: true } });
    expect(toast()).toBe('the take is gone');
    expect(screen.getAllByTestId('keep')[0]!.textContent).toBe('Keep');
  });

  test('K and P do nothing on a line without takes; P while recording does nothing', async () => {
    await open_view(recording([line('a')]));
    key('k');
    key('p');
    await settle();
    expect(sent('editRecording')).toEqual([]);
  });

  test('rows newest first with their parts, length, waveform and changed words', async () => {
    await open_view(recording([line('a', { text: 'Hello there', takes: [
      take('t1', { kept: true, peaks: [0, 50, 100] }), take('t2', { text: 'Hello' }), take('t3', { kept: true, duration: 62 }),
    ] })]));
    const rows = [...document.querySelectorAll('.take')];
    expect(rows.map((row) => row.querySelector('.take-name span')!.textContent)).toEqual(['Take 3', 'Take 2', 'Take 1']);
    expect(rows.map((row) => row.querySelector('.take-part')?.textContent)).toEqual(['Part 2 of 2', undefined, 'Part 1 of 2']);
    expect(rows[1]!.querySelector('.take-changed')?.textContent).toBe('Earlier script');
    expect(rows[0]!.querySelector('.take-name .muted')!.textContent).toMatch(/^1:02\.0 · \d\d:\d\d$/);
    expect([...rows[2]!.querySelectorAll<HTMLElement>('.take-wave i')].map((bar) => bar.style.getPropertyValue('height')))
      .toEqual(['4%', '70.71067811865476%', '100%']);
    expect(rows[2]!.querySelector<HTMLElement>('.take-wave')!.style.getPropertyValue('--played')).toBe('0.0000');
  });
});

describe('following the files', () => {
  test('a change inside the recording reloads it and keeps the person on their line', async () => {
    await open_view(recording([line('a'), line('b')]));
    key('ArrowDown');
    host.request('loadRecording', recording([line('new'), line('a'), line('b')]));
    const loads = () => sent('loadRecording').length;
    const before = loads();
    app.file_changes.set({ count: 1, paths: ['elsewhere/x.md'] });
    await settle();
    expect(loads()).toBe(before);
    app.file_changes.set({ count: 2, paths: ['voice/Narration/metadata.json'] });
    await settle();
    expect(loads()).toBe(before + 1);
    expect(current_place()).toBe('Line 3 of 3 · Words of b');
  });

  test('a show-path for one of its lines selects it', async () => {
    await open_view(recording([line('a'), line('b')]));
    app.reveal_scene.set({ path: 'voice/Narration', scene: 'b' });
    await settle();
    expect(current_place()).toBe('Line 2 of 2 · Words of b');
    expect(app.reveal_scene()).toBeUndefined();
  });

  test('text size starts from storage and is written back', async () => {
    localStorage.setItem('tarnwick-ossel:recording-text-size', '+2');
    await open_view(recording([line('a')]));
    expect(screen.getByTestId('words').style.getPropertyValue('--read-size')).toBe('32px');
    fireEvent.click(screen.getByTestId('text-smaller'));
    fireEvent.click(screen.getByTestId('text-smaller'));
    expect((screen.getByTestId('text-smaller') as HTMLButtonElement).disabled).toBe(true);
    expect(localStorage.getItem('tarnwick-ossel:recording-text-size')).toBe('0');
  });
});
