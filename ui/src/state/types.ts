// The application state's own records (the shell's records are in host/types).
import type { Entry, ProjectInfo } from '../host/types';

export interface Toast {
  id: number;
  text: string;
}

export interface FileChanges {
  count: number;
  /** The last "fs-changed" paths; empty means anything may have changed. */
  paths: string[];
}

export interface SceneTarget {
  path: string;
  scene: string;
}

export type SettingsSection = 'general' | 'agents' | 'about';

export interface FullScreenItem {
  src: string;
  name: string;
  video: boolean;
  /** The option the element shows, when it lies inside an element with data-option. */
  option?: { part: Element; option: string; selected: boolean };
}

export type Dialog =
  | { kind: 'NewFolder'; parent: string }
  | { kind: 'DeletePermanently'; path: string; count: number }
  | { kind: 'EmptyArchive'; count: number }
  | { kind: 'ConnectAgent' }
  | { kind: 'Settings'; section: SettingsSection }
  | { kind: 'FullScreen'; items: FullScreenItem[]; index: number };

export type MenuTarget =
  | { kind: 'Project'; project: ProjectInfo }
  | { kind: 'Entry'; entry: Entry }
  | { kind: 'Tree' };

export interface Menu {
  x: number;
  y: number;
  target: MenuTarget;
}

export interface PathPair {
  from: string;
  to: string;
}

export type FileStep =
  | { kind: 'RenameStep'; from: string; to: string }
  | { kind: 'MoveStep'; from: string; to: string }
  | { kind: 'ArchiveStep'; pairs: PathPair[] }
  | { kind: 'RestoreStep'; pairs: PathPair[] }
  | { kind: 'AddStep'; paths: string[] };

export interface FileDrag {
  start_x: number;
  start_y: number;
  x: number;
  y: number;
  path: string;
  name: string;
  started: boolean;
}
