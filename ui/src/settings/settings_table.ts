// The settings page's sections and the three view settings with their
// texts, in the order the page shows them.
import type { SettingKey } from '../host/types';
import type { IconName } from '../components/Icon';
import type { SettingsSection } from '../state/types';

export const SECTIONS: { id: SettingsSection; label: string; icon: IconName }[] = [
  { id: 'general', label: 'General', icon: 'sliders' },
  { id: 'agents', label: 'Agents', icon: 'plug' },
  { id: 'about', label: 'About', icon: 'info' },
];

export interface SettingRow {
  key: SettingKey;
  label: string;
  hint: string;
  group: string;
}

export const SETTINGS: SettingRow[] = [
  { key: 'group_projects', label: 'Group projects', group: 'Project list',
    hint: 'List projects in the groups the agent gives them, such as History videos, instead of one list by recent activity.' },
  { key: 'show_hidden_files', label: 'Show hidden files', group: 'Files panel',
    hint: 'Show files and folders whose names start with a dot in the files panel.' },
  { key: 'show_archive', label: 'Show archive', group: 'Files panel',
    hint: 'Show what was archived at the bottom of the files panel, to restore it or delete it for good.' },
];

/** The groups in the order of their first setting, each with its rows. */
export function setting_groups(): { title: string; rows: SettingRow[] }[] {
  const groups: { title: string; rows: SettingRow[] }[] = [];
  for (const row of SETTINGS) {
    const group = groups.find((found) => found.title === row.group);
    if (group)
      group.rows.push(row);
    else
      groups.push({ title: row.group, rows: [row] });
  }
  return groups;
}

export function switch_test_id(key: SettingKey): string {
  return `setting-${key.replaceAll('_', '-')}`;
}
