import { createContext, useContext } from 'solid-js';
import type { SettingsControl } from './settings_sync';

export const SettingsContext = createContext<SettingsControl>();

export function use_settings(): SettingsControl {
  const settings = useContext(SettingsContext);
  if (!settings)
    throw new Error('use_settings outside the root view');
  return settings;
}
