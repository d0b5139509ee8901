// A stand-in for the shell's timeline requests, in front of the page's host double:
// it keeps one timeline and its undo history as the shell does and applies
// edits with the shared core (the shell's own rules and messages), runs an
// export that reports its progress, and hands out media addresses on the
// suite's media server. Every call is recorded in the double's list.
import type { InjectedHost } from '../../src/host/bridge';
import type { TimelineOp } from '../../src/host/requests';
import type { Timeline } from '../../src/host/types';
import { load_core } from '../../src/lib/core';
import type { HostDouble } from '../host_double';

export interface StandInScenario {
  /** The timeline the shell keeps, at `timeline_path`. */
  timeline?: Timeline;
  timeline_path?: string;
  /** Where media files are served: the media server's origin. */
  media_origin?: string;
  /** The exported file's project path. */
  export_to?: string;
}

const HISTORY_LIMIT = 100;

export function install_stand_in_shell(host: InjectedHost, mock: HostDouble, scenario: StandInScenario): void {
  let stored = scenario.timeline;
  const undo: Timeline[] = [];
  const redo: Timeline[] = [];
  // Only the scenario's timeline is kept here; any other goes on to the double's table.
  const ours = (request: Record<string, unknown>) => stored && request['path'] === scenario.timeline_path;

  async function edit(request: Record<string, unknown>) {
    if (!ours(request))
      return undefined;
    const edited = (await load_core()).apply_timeline_op(stored!, request['op'] as TimelineOp);
    if (!edited.ok)
      throw edited.error;
    // A choice that changes nothing records no step.
    if (JSON.stringify(edited.value.timeline) !== JSON.stringify(stored)) {
      undo.push(stored!);
      if (undo.length > HISTORY_LIMIT)
        undo.shift();
      redo.length = 0;
    }
    stored = edited.value.timeline;
    return edited.value;
  }

  function step(request: Record<string, unknown>) {
    if (!ours(request))
      return undefined;
    const [from, to] = request['request'] === 'undoTimeline' ? [undo, redo] : [redo, undo];
    const restored = from.pop();
    if (!restored)
      throw `there is nothing to ${request['request'] === 'undoTimeline' ? 'undo' : 'redo'} on this timeline`;
    to.push(stored!);
    stored = restored;
    return stored;
  }

  async function export_timeline(args: Record<string, unknown>) {
    if (args['path'] !== scenario.timeline_path)
      return undefined;
    mock.emit('export-progress', { path: args['path'], fraction: 0.5 });
    await new Promise((resolve) => setTimeout(resolve, 600));
    mock.emit('export-progress', { path: args['path'], fraction: 1 });
    return scenario.export_to ?? 'Exports/timeline.mp4';
  }

  const origin = scenario.media_origin;
  mock.stand_in({
    requests: {
      loadTimeline: (request) => (ours(request) ? stored : undefined),
      timelineHistory: (request) => (ours(request) ? { undo: undo.length, redo: redo.length } : undefined),
      editTimeline: edit,
      undoTimeline: step,
      redoTimeline: step,
    },
    commands: { export_timeline },
  });
  // The paths are absolute: each part is escaped, the slashes kept.
  if (origin)
    host.convertFileSrc = (path: string) => origin + path.split('/').map(encodeURIComponent).join('/');
}
