// The front end as the window starts it, with the recording view where the
// viewer puts it, and a stand-in for the shell's recording requests that
// keeps the recording in the page: addTake stores the take's WAV, whose
// file then plays from a blob address, and a test can make the next save
// fail.
import '../../src/styles/theme.css';
import '../../src/overlay/overlay.css';
import { start } from '../../src/lib/start';
import { RecordingView } from '../../src/recording/mod';
import { page_double } from '../host_double';

interface Take { id: string; path: string; duration: number; recordedAt: string; text: string; kept: boolean; peaks: number[] }
interface Line { id: string; title?: string; text: string; direction?: string; takes: Take[] }

const PATH = 'voice/Narration';
const recording = {
  type: 'recording', version: 1, id: 'rec-1',
  lines: [
    { id: 'line-1', title: 'Intro', text: 'Welcome to the *harbour* / at dawn.\n\nThe boats go out // before the sun.', direction: 'Warm, unhurried.', takes: [] },
    { id: 'line-2', text: 'Thanks for watching, and see you at the lighthouse.', takes: [] },
    { id: 'line-3', text: 'One more line to read.', takes: [] },
  ] as Line[],
};
// A test can start from lines of its own, takes included.
const given_lines = sessionStorage.getItem('recording-lines');
if (given_lines)
  recording.lines = JSON.parse(given_lines) as Line[];
const files = new Map<string, string>();
const stand_in = window as unknown as { __recording: { fail_next?: string; wavs: Uint8Array[]; sent: unknown[] } };
stand_in.__recording = { wavs: [], sent: [] };

function bytes_of(base64: string): Uint8Array {
  const binary = atob(base64);
  return Uint8Array.from(binary, (letter) => letter.charCodeAt(0));
}

const host = window.__TARNWICK__!;
const file_url = host.convertFileSrc.bind(host);
let next_take = 1;
page_double().stand_in({
  requests: {
    loadRecording: () => recording,
    editRecording: (request) => {
      const op = request['op'] as { takeId: string; kept: boolean };
      for (const line of recording.lines)
        for (const take of line.takes)
          if (take.id === op.takeId)
            take.kept = op.kept;
      return { recording, applied: { kind: 'nothing' } };
    },
    addTake: (request) => {
      stand_in.__recording.sent.push(request);
      const fail = stand_in.__recording.fail_next;
      stand_in.__recording.fail_next = undefined;
      if (fail)
        throw fail;
      const line = recording.lines.find((each) => each.id === request['lineId'])!;
      const wav = bytes_of(String(request['audio']));
      stand_in.__recording.wavs.push(wav);
      const id = `take-${next_take++}`;
      const path = `takes/${line.id}/${id}.wav`;
      files.set(`/home/me/Trip/${PATH}/${path}`, URL.createObjectURL(new Blob([wav], { type: 'audio/wav' })));
      line.takes.push({ id, path, duration: Number(request['duration']), recordedAt: String(request['recordedAt']),
        text: String(request['text']), kept: false, peaks: request['peaks'] as number[] });
      return { recording, applied: { kind: 'take', id } };
    },
  },
});
host.convertFileSrc = (path: string) => files.get(path) ?? file_url(path);

start({ views: { view: () => <RecordingView path={PATH} /> } });
