// A stand-in for the shell's timeline requests, in front of the mock host:
// it keeps one timeline and its undo history as the shell does and applies
// edits with the shared core (the shell's own rules and messages), runs an
// export that reports its progress, and hands out media addresses on the
// suite's media server. Every call is recorded in the mock's list.
import type { InjectedHost } from '../../src/host/bridge';
import type { TimelineOp } from '../../src/host/requests';
import type { Timeline } from '../../src/host/types';
import { load_core } from '../../src/lib/core';

interface Mock {
  calls: { command: string; args: string }[];
  emit(event: string, payload: unknown): void;
}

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

export function install_stand_in_shell(host: InjectedHost, mock: Mock, scenario: StandInScenario): void {
  let stored = scenario.timeline;
  const undo: Timeline[] = [];
  const redo: Timeline[] = [];
  const original = host.invokeText.bind(host);
  const answer = (value: unknown) => JSON.stringify(value ?? null);

  async function timeline_request(request: { request: string; path: string; op?: TimelineOp }): Promise<string | undefined> {
    if (!stored || request.path !== scenario.timeline_path)
      return undefined;
    switch (request.request) {
      case 'loadTimeline':
        return answer(stored);
      case 'timelineHistory':
        return answer({ undo: undo.length, redo: redo.length });
      case 'editTimeline': {
        const edited = (await load_core()).apply_timeline_op(stored, request.op!);
        if (!edited.ok)
          throw edited.error;
        // A choice that changes nothing records no step.
        if (JSON.stringify(edited.value.timeline) !== JSON.stringify(stored)) {
          undo.push(stored);
          if (undo.length > HISTORY_LIMIT)
            undo.shift();
          redo.length = 0;
        }
        stored = edited.value.timeline;
        return answer(edited.value);
      }
      case 'undoTimeline':
      case 'redoTimeline': {
        const [from, to] = request.request === 'undoTimeline' ? [undo, redo] : [redo, undo];
        const restored = from.pop();
        if (!restored)
          throw `there is nothing to ${request.request === 'undoTimeline' ? 'undo' : 'redo'} on this timeline`;
        to.push(stored);
        stored = restored;
        return answer(stored);
      }
    }
    return undefined;
  }

  host.invokeText = async (command, args_json) => {
    const args = JSON.parse(args_json) as { request?: { request: string; path: string; op?: TimelineOp }; path?: string };
    if (command === 'project_request' && args.request) {
      const handled = await timeline_request(args.request);
      if (handled !== undefined) {
        mock.calls.push({ command, args: args_json });
        return handled;
      }
    }
    if (command === 'export_timeline' && args.path === scenario.timeline_path) {
      mock.calls.push({ command, args: args_json });
      mock.emit('export-progress', { path: args.path, fraction: 0.5 });
      await new Promise((resolve) => setTimeout(resolve, 600));
      mock.emit('export-progress', { path: args.path, fraction: 1 });
      return answer(scenario.export_to ?? 'Exports/timeline.mp4');
    }
    return original(command, args_json);
  };
  if (scenario.media_origin) {
    const origin = scenario.media_origin;
    // The paths are absolute: each part is escaped, the slashes kept.
    host.convertFileSrc = (path) => origin + path.split('/').map(encodeURIComponent).join('/');
  }
}
