import { Show } from 'solid-js';
import { use_app } from '../state/context';

/** Says so while the open project's folder is gone, over what was last shown of it. */
export function FolderGoneView() {
  const app = use_app();
  return (
    <Show when={app.project_missing() && app.project()}>
      {(project) => (
        <div class="folder-gone" role="alert" data-testid="folder-gone">
          The folder of this project is gone: {project().root}. Its files show again once a folder is back at that place.
        </div>
      )}
    </Show>
  );
}
