import { Icon } from '../components/Icon';
import { shortcut_label } from '../lib/keys';
import { use_app } from '../state/context';

/** The button at the top right of the main content that shows and hides the files panel. */
export function FilesToggle() {
  const app = use_app();
  const toggle = () => (app.files_open() ? app.close_files() : app.files_open.set(true));
  return (
    <button class="files-toggle tool" classList={{ active: app.files_open() }} data-testid="files-toggle"
      title={app.files_open() ? "Hide the project's files" : `Show the project's files (${shortcut_label('F', false)})`}
      onClick={toggle}>
      <Icon name="folder" />
    </button>
  );
}
