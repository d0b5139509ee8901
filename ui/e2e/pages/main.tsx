// The front end as the window starts it, with a stand-in for the viewer
// that mounts the text view for an open text file the way the viewer does.
import '../../src/styles/theme.css';
import '../../src/overlay/overlay.css';
import { Show } from 'solid-js';
import { attribute_selector } from '../../src/lib/selector';
import { start } from '../../src/lib/start';
import { use_app } from '../../src/state/context';
import { TextView } from '../../src/text/TextView';

function StandInViewer() {
  const app = use_app();
  return (
    <Show when={app.selected()} keyed>
      {(entry) => (entry.media === 'text' ? <TextView entry={entry} /> : <div />)}
    </Show>
  );
}

// The suite checks the selector helper in the engine itself.
(window as unknown as { attribute_selector: typeof attribute_selector }).attribute_selector = attribute_selector;

start({ views: { view: () => <StandInViewer /> } });
