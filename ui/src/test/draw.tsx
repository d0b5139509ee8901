// Draws a view inside the contexts the root provides, over an application
// state the test sets up; `dispose_drawn` ends the state's root.
import { render } from '@solidjs/testing-library';
import { type JSX, createRoot } from 'solid-js';
import { Chrome, ChromeContext } from '../chrome/chrome';
import { SettingsContext } from '../settings/context';
import { type SettingsSync, create_settings_sync } from '../settings/settings_sync';
import { type App, create_app } from '../state/app';
import { AppContext } from '../state/context';

let dispose: () => void = () => undefined;

export function dispose_drawn(): void {
  dispose();
  dispose = () => undefined;
}

export function draw(view: () => JSX.Element, setup?: (app: App) => void, chrome = Chrome.Native): { app: App; sync: SettingsSync } {
  const made = createRoot((d) => {
    dispose = d;
    const app = create_app();
    return { app, sync: create_settings_sync(app) };
  });
  setup?.(made.app);
  render(() => (
    <AppContext.Provider value={made.app}>
      <ChromeContext.Provider value={chrome}>
        <SettingsContext.Provider value={made}>{view()}</SettingsContext.Provider>
      </ChromeContext.Provider>
    </AppContext.Provider>
  ));
  return made;
}
