import { type JSX, Show } from 'solid-js';
import { CHROME_CLASS, type Chrome, ChromeContext } from '../chrome/chrome';
import { DialogLayer } from '../overlay/DialogLayer';
import { FolderGoneView } from '../overlay/FolderGoneView';
import { MenuLayer } from '../overlay/MenuLayer';
import { ToastView } from '../overlay/ToastView';
import { WelcomePage } from '../projects/WelcomePage';
import { Workspace, type WorkspaceViews } from '../resize/Workspace';
import type { App } from '../state/app';
import { AppContext } from '../state/context';
import { SettingsContext } from '../settings/context';
import type { SettingsControl } from '../settings/settings_sync';

/** The views the root places; each is drawn by the module that owns it. */
export interface RootViews extends WorkspaceViews {
  welcome?: () => JSX.Element;
  settings_page?: () => JSX.Element;
  full_screen?: () => JSX.Element;
  drag_ghost?: () => JSX.Element;
  connect_panel?: () => JSX.Element;
}

function allows_browser_menu(target: EventTarget | null): boolean {
  return target instanceof Element && (target.tagName === 'INPUT' || target.tagName === 'TEXTAREA');
}

export function Root(props: { app: App; chrome: Chrome; settings: SettingsControl; views?: RootViews }) {
  return (
    <AppContext.Provider value={props.app}>
      <ChromeContext.Provider value={props.chrome}>
        <SettingsContext.Provider value={props.settings}>
          <div class={`app ${CHROME_CLASS[props.chrome]}`} data-testid="app"
            onContextMenu={(event) => { if (!allows_browser_menu(event.target)) event.preventDefault(); }}>
            <Show when={props.app.project()} fallback={props.views?.welcome?.() ?? <WelcomePage />}>
              <Workspace views={props.views} />
            </Show>
            <Show when={props.app.dialog()?.kind === 'Settings'}>{props.views?.settings_page?.()}</Show>
            <Show when={props.app.dialog()?.kind === 'FullScreen'}>{props.views?.full_screen?.()}</Show>
            {props.views?.drag_ghost?.()}
            <MenuLayer />
            <DialogLayer connect_panel={props.views?.connect_panel} />
            <FolderGoneView />
            <ToastView />
          </div>
        </SettingsContext.Provider>
      </ChromeContext.Provider>
    </AppContext.Provider>
  );
}
