import { Icon } from '../components/Icon';
import { use_app } from '../state/context';

/** The cog that opens the settings page at its General section. */
export function SettingsButton() {
  const app = use_app();
  return (
    <button class="tool settings-cog" title="Settings" aria-label="Settings" data-testid="settings-open"
      onClick={() => app.dialog.set({ kind: 'Settings', section: 'general' })}>
      <Icon name="cog" />
    </button>
  );
}
