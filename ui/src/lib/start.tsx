// The page's start: every page-wide listener, the subscriptions to the
// shell's events and the first loads, then the root element. Nothing here
// is ever torn down; it all lives as long as the page.

import { createRoot } from 'solid-js';
import { render } from 'solid-js/web';
import { install_sound_players } from '../audio/player';
import { detect_chrome } from '../chrome/chrome';
import { full_screen_click } from '../full_screen/open';
import { commands, connect_host, host_platform, listen_event, type HostPort } from '../host/mod';
import { type ShellEvent, page_events, shell_event_names } from '../host/page_table';
import { install_window_size } from '../resize/window_size';
import { create_settings_sync } from '../settings/settings_sync';
import { type App, create_app } from '../state/app';
import { drag_pointer_move, drag_pointer_up } from '../tree/drag';
import { load_core } from './core';
import { event_handlers, handle_file_drop } from './events';
import { Root, type RootViews } from './Root';
import { handle_key } from './shortcuts';

export const PROJECT_LIST_TICK_MS = 30000;

function install_panic_report(): void {
  window.addEventListener('error', (event) => console.error('Tarnwick Ossel:', event.error ?? event.message));
  window.addEventListener('unhandledrejection', (event) => console.error('Tarnwick Ossel:', event.reason));
}

export interface Started {
  app: App;
  dispose: () => void;
}

// The shell's events the page listens to before it asks for the open project.
const subscribed_first: readonly ShellEvent[] = [page_events.settings, page_events.projects_changed];

/** Starts the front end in `mount` (the body); `port` replaces the injected host (tests, benches). */
export function start(options: { mount?: HTMLElement; port?: HostPort; views?: RootViews } = {}): Started {
  connect_host(options.port);
  install_panic_report();
  install_sound_players();
  void load_core().catch((error: unknown) => console.error('Tarnwick Ossel:', error));
  install_window_size();
  return createRoot((dispose) => {
    const app = create_app();
    const chrome = detect_chrome(navigator.userAgent, host_platform());
    const sync = create_settings_sync(app);
    const handlers = event_handlers(app, sync);
    listen_event(page_events.settings, handlers[page_events.settings]);
    sync.watch();
    void sync.load();

    void app.load_mcp_status();
    void app.load_projects();
    void app.load_agents();
    setInterval(() => {
      app.now.set(Date.now());
      void app.load_projects();
    }, PROJECT_LIST_TICK_MS);
    window.addEventListener('focus', () => {
      app.now.set(Date.now());
      void app.load_projects();
      void app.load_agents();
    });
    listen_event(page_events.projects_changed, handlers[page_events.projects_changed]);
    void app.act(commands.project_current(), (info) => (info ? app.project_opened(info) : undefined));
    // The rest of the shell's events, once the page has asked for the open project.
    for (const name of shell_event_names.filter((name) => !subscribed_first.includes(name)))
      listen_event(name, handlers[name]);
    window.addEventListener('pointermove', (event) => drag_pointer_move(app, event));
    window.addEventListener('pointerup', () => drag_pointer_up(app));
    listen_event(page_events.file_drop, (payload) => handle_file_drop(app, payload));
    window.addEventListener('click', (event) => full_screen_click(app, event), { capture: true });
    window.addEventListener('click', () => app.menu.set(undefined));
    window.addEventListener('keydown', (event) => handle_key(app, event));

    const unmount = render(() => <Root app={app} chrome={chrome} settings={{ app, sync }} views={options.views} />,
      options.mount ?? document.body);
    return { app, dispose: () => { unmount(); dispose(); } };
  });
}
