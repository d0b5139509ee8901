// The shared core in the page: the project model's routines that the front
// end runs itself, compiled from the same C++ as the shell's, so a local
// edit or layout gives the shell's answers and messages.

import create_core_module from 'tarnwick-core-wasm';
import { decode } from '../host/decode';
import type { TimelineOp } from '../host/requests';
import { type MediaKind, type Timeline, type TimelineEdit, decode_timeline_edit } from '../host/types';

export type PageComponent =
  | { type: 'Video'; path: string; repeat: boolean }
  | { type: 'Scenes'; path: string }
  | { type: 'Status'; text: string }
  | { type: 'NeedsYou'; items: string[] }
  | { type: 'Gallery'; title: string | null; items: { path: string; caption: string; chosen: boolean }[] }
  | { type: 'Spec'; title: string | null; rows: { label: string; value: string }[] }
  | { type: 'Include'; path: string }
  | { type: 'Upload'; status: string; titles: string[]; link: string | null; thumbnail: string | null }
  | { type: 'Links'; title: string | null; items: ({ label: string; path: string } | { label: string; url: string })[] }
  | { type: 'Unknown'; line: string };

/** A piece of a page; `start` and `end` are UTF-8 byte offsets in the page text. */
export type PagePiece =
  | { kind: 'markdown'; text: string; start: number; end: number }
  | { kind: 'components'; components: PageComponent[]; start: number; end: number };

export interface SceneSpan {
  id: string;
  start: number;
  duration: number;
}

export interface MediaSegment {
  start: number;
  duration: number;
  trim: number;
  partId: string;
  path: string;
  /** The scene's picture; otherwise a sound. */
  picture: boolean;
  /** The continuing parts that carried this sound on, in scene order. */
  carriedBy: string[];
}

export interface TimelineLayout {
  spans: SceneSpan[];
  segments: MediaSegment[];
  total: number;
}

export type CoreAnswer = { ok: unknown } | { error: string };

export interface SharedCore {
  /** One routine by name with its arguments, as the shared table of cases calls it. */
  call(name: string, args: unknown[]): CoreAnswer;
  media_kind_of(path: string): MediaKind;
  resolve_page_link(folder: string, link: string): string | undefined;
  parse_page(text: string, folder: string): PagePiece[];
  timeline_layout(timeline: Timeline): TimelineLayout;
  /** The edited timeline with what the edit did, or the shell's message for a refused edit. */
  apply_timeline_op(timeline: Timeline, op: TimelineOp): { ok: true; value: TimelineEdit } | { ok: false; error: string };
}

interface CoreModule {
  callCore(name: string, args_json: string): string;
}

function wrap(module: CoreModule): SharedCore {
  const call = (name: string, args: unknown[]): CoreAnswer => JSON.parse(module.callCore(name, JSON.stringify(args))) as CoreAnswer;
  // The routines below never fail for well-formed arguments; a failure
  // there is a fault of ours.
  const value = (name: string, args: unknown[]): unknown => {
    const answer = call(name, args);
    if ('error' in answer)
      throw new Error(`${name}: ${answer.error}`);
    return answer.ok;
  };
  return {
    call,
    media_kind_of: (path) => value('media_kind_of', [path]) as MediaKind,
    resolve_page_link: (folder, link) => (value('resolve_page_link', [folder, link]) as string | null) ?? undefined,
    parse_page: (text, folder) => value('parse_page', [text, folder]) as PagePiece[],
    timeline_layout: (timeline) => value('timeline_layout', [timeline]) as TimelineLayout,
    apply_timeline_op: (timeline, op) => {
      const answer = call('apply_timeline_op', [timeline, op]);
      if ('error' in answer)
        return { ok: false, error: answer.error };
      return decode(decode_timeline_edit, answer.ok);
    },
  };
}

let loading: Promise<SharedCore> | undefined;
let loaded: SharedCore | undefined;

/**
 * Loads the module once; later calls share the first load. `wasm_binary`
 * hands in the compiled module's bytes where it cannot be fetched (tests).
 */
export function load_core(wasm_binary?: Uint8Array): Promise<SharedCore> {
  loading ??= (create_core_module(wasm_binary ? { wasmBinary: wasm_binary } : {}) as Promise<CoreModule>).then((module) => {
    loaded = wrap(module);
    return loaded;
  });
  return loading;
}

/** The core once loaded, else undefined. */
export function core(): SharedCore | undefined {
  return loaded;
}
