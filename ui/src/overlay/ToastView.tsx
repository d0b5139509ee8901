import { Show } from 'solid-js';
import { Icon } from '../components/Icon';
import { use_app } from '../state/context';

export function ToastView() {
  const app = use_app();
  return (
    <Show when={app.toast()}>
      {(toast) => (
        <div class="toast" role="status" data-testid="toast">
          <span class="toast-text">{toast().text}</span>
          <button class="tool" title="Dismiss" onClick={() => app.toast.set(undefined)}>
            <Icon name="close" />
          </button>
        </div>
      )}
    </Show>
  );
}
