// The project list's order and sections, the age text of a row and the
// summary of the agents that can reach the app: pure functions of the
// application state's values.

import type { AgentSetup, ProjectInfo } from '../host/types';
import { compare_bytes, unicode_lower } from '../lib/format';

export type SectionKey =
  | { kind: 'Pinned' }
  | { kind: 'Recent' }
  | { kind: 'Group'; name: string }
  | { kind: 'Ungrouped'; named_groups: boolean };

export interface ProjectSection {
  key: SectionKey;
  rows: ProjectInfo[];
}

export function project_label(project: ProjectInfo): string {
  return project.title ?? project.name;
}

/**
 * The open project's label, as its row in `projects` gives it, so that
 * every view names it the same, also after the agent retitles it; the open
 * project's own summary while the list has no row for it; empty while none
 * is open.
 */
export function open_project_label(project: ProjectInfo | undefined, projects: readonly ProjectInfo[]): string {
  if (!project)
    return '';
  return project_label(projects.find((listed) => listed.root === project.root) ?? project);
}

function compare_projects(a: ProjectInfo, b: ProjectInfo): number {
  if (a.pinned !== b.pinned)
    return a.pinned ? -1 : 1;
  const a_time = a.activity;
  const b_time = b.activity;
  if ((a_time === undefined) !== (b_time === undefined))
    return a_time === undefined ? 1 : -1;
  if (a_time !== undefined && b_time !== undefined && a_time !== b_time)
    return b_time - a_time;
  const by_label = compare_bytes(unicode_lower(project_label(a)), unicode_lower(project_label(b)));
  if (by_label !== 0)
    return by_label;
  return compare_bytes(a.root, b.root);
}

/** The list's sections: pinned first, then one "Recent" section or one per group. */
export function project_sections(projects: readonly ProjectInfo[], grouped: boolean): ProjectSection[] {
  const sorted = [...projects].sort(compare_projects);
  const pinned = sorted.filter((project) => project.pinned);
  const others = sorted.filter((project) => !project.pinned);
  const sections: ProjectSection[] = [];
  if (pinned.length > 0)
    sections.push({ key: { kind: 'Pinned' }, rows: pinned });
  if (others.length === 0)
    return sections;
  if (!grouped) {
    sections.push({ key: { kind: 'Recent' }, rows: others });
    return sections;
  }
  const groups = new Map<string, { name: string; rows: ProjectInfo[] }>();
  const ungrouped: ProjectInfo[] = [];
  for (const project of others) {
    const name = project.group?.trim() ?? '';
    if (name === '') {
      ungrouped.push(project);
      continue;
    }
    const key = unicode_lower(name);
    const group = groups.get(key);
    if (group)
      group.rows.push(project);
    else
      groups.set(key, { name, rows: [project] });
  }
  const named = [...groups.entries()].sort(([a], [b]) => compare_bytes(a, b));
  for (const [, group] of named)
    sections.push({ key: { kind: 'Group', name: group.name }, rows: group.rows });
  if (ungrouped.length > 0)
    sections.push({ key: { kind: 'Ungrouped', named_groups: named.length > 0 }, rows: ungrouped });
  return sections;
}

export function section_heading(key: SectionKey): string {
  switch (key.kind) {
  case 'Pinned':
    return 'Pinned';
  case 'Recent':
    return 'Recent';
  case 'Group':
    return key.name;
  case 'Ungrouped':
    return key.named_groups ? 'Other projects' : 'Projects';
  }
}

/** How long ago a project changed: "now", "5m", "3h", "2d", "1w", "1y"; empty without a time. */
export function relative_time(activity: number | undefined, now: number): string {
  if (activity === undefined)
    return '';
  const elapsed = (now - activity) / 60000;
  const minutes = Number.isNaN(elapsed) || elapsed < 0 ? 0 : Math.trunc(elapsed);
  if (minutes === 0)
    return 'now';
  if (minutes < 60)
    return `${minutes}m`;
  if (minutes < 1440)
    return `${Math.floor(minutes / 60)}h`;
  if (minutes < 10080)
    return `${Math.floor(minutes / 1440)}d`;
  if (minutes < 525600)
    return `${Math.floor(minutes / 10080)}w`;
  return `${Math.floor(minutes / 525600)}y`;
}

export const AGENT_NAMES = { claudeCode: 'Claude Code', claudeDesktop: 'Claude Desktop', codex: 'Codex' } as const;

/** The names of the agents whose configuration points at this app, in the shell's order. */
export function linked_agents(agents: readonly AgentSetup[]): string[] {
  return agents.filter((setup) => setup.link === 'linked').map((setup) => AGENT_NAMES[setup.agent]);
}

/** "A", "A and B", "A, B and C". */
export function join_names(names: readonly string[]): string {
  if (names.length <= 1)
    return names[0] ?? '';
  return `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]!}`;
}
