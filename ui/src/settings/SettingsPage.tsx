import { For, Match, Switch } from 'solid-js';
import { WindowStrip } from '../chrome/WindowStrip';
import { Icon } from '../components/Icon';
import { ConnectPanel } from '../connect/ConnectPanel';
import type { McpStatus } from '../host/types';
import { use_app } from '../state/context';
import type { SettingsSection } from '../state/types';
import { use_settings } from './context';
import { SECTIONS, type SettingRow, setting_groups, switch_test_id } from './settings_table';
import { bound } from './settings_sync';
import './settings.css';

export const APP_VERSION = '0.1.0';

/** The About section's address line. */
export function connection_value(mcp: McpStatus): string {
  if (mcp.listening)
    return mcp.url ?? '';
  if (mcp.error !== undefined)
    return `Not running: ${mcp.error}`;
  return 'Starting…';
}

function SettingSwitch(props: { row: SettingRow }) {
  const settings = use_settings();
  const field = bound(settings.app)[props.row.key];
  return (
    <button type="button" class="switch" classList={{ on: field() }} role="switch" aria-checked={field() ? 'true' : 'false'}
      aria-label={props.row.label} data-testid={switch_test_id(props.row.key)} onClick={() => field.set(!field())}>
      <span class="switch-knob" />
    </button>
  );
}

function General() {
  return (
    <>
      <For each={setting_groups()}>
        {(group) => (
          <section class="setting-group">
            <h3>{group.title}</h3>
            <For each={group.rows}>
              {(row) => (
                <div class="setting-row">
                  <div class="setting-text">
                    <span class="setting-label">{row.label}</span>
                    <span class="setting-hint">{row.hint}</span>
                  </div>
                  <div class="setting-control"><SettingSwitch row={row} /></div>
                </div>
              )}
            </For>
          </section>
        )}
      </For>
      <p class="setting-note">Your agent can read and change these settings too, when you ask it.</p>
    </>
  );
}

function About() {
  const app = use_app();
  return (
    <>
      <div class="about-head">
        <img class="about-logo" src="logo.png" alt="" />
        <div>
          <div class="about-name">Tarnwick Ossel</div>
          <div class="muted small" data-testid="app-version">Version {APP_VERSION}</div>
        </div>
      </div>
      <section class="setting-group">
        <div class="setting-row">
          <div class="setting-text">
            <span class="setting-label">Agent connection</span>
            <span class="setting-hint">The local address agents reach the app at. Only this computer can use it.</span>
          </div>
          <div class="setting-control">
            <span class="setting-value mono" data-testid="mcp-address">{connection_value(app.mcp())}</span>
          </div>
        </div>
      </section>
      <p class="setting-note">Everything stays in your project folders on this computer. Tarnwick Ossel generates nothing and never touches git: your agent makes the media, and you choose.</p>
    </>
  );
}

/** The settings over the whole window; what is open beneath stays mounted. */
export function SettingsPage() {
  const app = use_app();
  const section = (): SettingsSection => {
    const dialog = app.dialog();
    return dialog?.kind === 'Settings' ? dialog.section : 'general';
  };
  const heading = () => SECTIONS.find((found) => found.id === section())?.label ?? '';
  return (
    <div class="settings-page" role="dialog" aria-label="Settings" data-testid="settings">
      <nav class="settings-nav">
        <WindowStrip place="side" />
        <div class="settings-nav-head">
          <button class="settings-back" data-testid="settings-back" title="Back (Esc)" onClick={() => app.dialog.set(undefined)}>
            <Icon name="back" />
            <span>Back</span>
          </button>
          <h1>Settings</h1>
        </div>
        <div class="settings-sections">
          <For each={SECTIONS}>
            {(entry) => (
              <button class="settings-section" classList={{ active: section() === entry.id }}
                aria-current={section() === entry.id ? 'page' : undefined} data-testid={`settings-section-${entry.id}`}
                onClick={() => app.dialog.set({ kind: 'Settings', section: entry.id })}>
                <Icon name={entry.icon} />
                <span>{entry.label}</span>
              </button>
            )}
          </For>
        </div>
      </nav>
      <div class="settings-main">
        <WindowStrip place="main" />
        <div class="settings-scroll">
          <div class="settings-content" data-testid="settings-content">
            <h2 class="settings-heading">{heading()}</h2>
            <Switch>
              <Match when={section() === 'general'}><General /></Match>
              <Match when={section() === 'agents'}>
                <div class="settings-connect"><ConnectPanel /></div>
              </Match>
              <Match when={section() === 'about'}><About /></Match>
            </Switch>
          </div>
        </div>
      </div>
    </div>
  );
}

