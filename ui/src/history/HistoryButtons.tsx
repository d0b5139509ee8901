import { Icon } from '../components/Icon';
import { use_app } from '../state/context';
import { redo_label, run_step_backwards, undo_label } from './steps';

/** Undo and redo of the file operations, at the end of the files panel's search row. */
export function HistoryButtons() {
  const app = use_app();
  return (
    <>
      <button class="tool" data-testid="files-undo" title={undo_label(app.undo_steps())}
        onClick={() => void run_step_backwards(app, false)}>
        <Icon name="undo" />
      </button>
      <button class="tool" data-testid="files-redo" title={redo_label(app.redo_steps())}
        onClick={() => void run_step_backwards(app, true)}>
        <Icon name="redo" />
      </button>
    </>
  );
}
