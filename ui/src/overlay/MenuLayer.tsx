import { For, Show } from 'solid-js';
import { window_size } from '../resize/window_size';
import { use_app } from '../state/context';
import { menu_items, menu_position, run_menu_action } from './menu_items';

export function MenuLayer() {
  const app = use_app();
  return (
    <Show when={app.menu()}>
      {(menu) => {
        const items = () => menu_items(menu().target, app.project()?.root);
        const place = () => menu_position(menu().x, menu().y, items().length, window_size().width, window_size().height);
        return (
          <div class="menu" data-testid="menu" style={{ left: `${place().left}px`, top: `${place().top}px` }}
            onClick={(event) => event.stopPropagation()} onContextMenu={(event) => event.preventDefault()}>
            <For each={items()}>
              {(item) => (
                <button class="menu-item" classList={{ danger: item.danger }}
                  onClick={() => run_menu_action(app, item.action)}>{item.label}</button>
              )}
            </For>
          </div>
        );
      }}
    </Show>
  );
}
