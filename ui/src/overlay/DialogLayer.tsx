import { type JSX, Match, Switch, onMount } from 'solid-js';
import { last_segment } from '../lib/paths';
import type { App } from '../state/app';
import { use_app } from '../state/context';
import type { Dialog } from '../state/types';

function items(count: number): string {
  return count === 1 ? 'item' : 'items';
}

function Frame(props: { title: string; children: JSX.Element }) {
  const app = use_app();
  return (
    <div class="scrim" onClick={() => app.dialog.set(undefined)}>
      <div class="dialog" role="dialog" onClick={(event) => event.stopPropagation()}>
        <h2>{props.title}</h2>
        {props.children}
      </div>
    </div>
  );
}

function Cancel(props: { label?: string }) {
  const app = use_app();
  return <button class="button" onClick={() => app.dialog.set(undefined)}>{props.label ?? 'Cancel'}</button>;
}

function NewFolderDialog(props: { parent: string }) {
  const app = use_app();
  let field!: HTMLInputElement;
  onMount(() => {
    field.focus();
    field.select();
  });
  const create = () => add_folder_from_dialog(app, props.parent, field.value);
  const where = () => (props.parent === '' ? 'the project' : `"${last_segment(props.parent)}"`);
  return (
    <Frame title="New Folder">
      <p>In {where()}.</p>
      <input ref={field} class="field" data-testid="name" value="New folder"
        onKeyDown={(event) => { if (event.key === 'Enter') create(); }} />
      <div class="dialog-actions">
        <Cancel />
        <button class="button primary" data-testid="create" onClick={create}>Create</button>
      </div>
    </Frame>
  );
}

/** Reads the name as typed (the shell judges it), closes the dialog and creates the folder. */
export function add_folder_from_dialog(app: App, parent: string, name: string): void {
  app.dialog.set(undefined);
  void app.add_folder(parent, name);
}

/** The dialogs of the overlay layer; the settings page and the full screen are drawn by their own views. */
export function DialogLayer(props: { connect_panel?: () => JSX.Element }) {
  const app = use_app();
  const as = <K extends Dialog['kind']>(kind: K) => () => {
    const dialog = app.dialog();
    return dialog?.kind === kind ? (dialog as Extract<Dialog, { kind: K }>) : undefined;
  };
  return (
    <Switch>
      <Match when={as('NewFolder')()} keyed>
        {(dialog) => <NewFolderDialog parent={dialog.parent} />}
      </Match>
      <Match when={as('DeletePermanently')()}>
        {(dialog) => (
          <Frame title={`Delete "${last_segment(dialog().path)}" permanently?`}>
            <p>This deletes {dialog().count === 1 ? '1 item' : `${dialog().count} items`} from the disk. This cannot be undone.</p>
            <div class="dialog-actions">
              <Cancel />
              <button class="button danger" data-testid="confirm"
                onClick={() => {
                  const path = dialog().path;
                  app.dialog.set(undefined);
                  void app.delete_permanently(path);
                }}>Delete permanently</button>
            </div>
          </Frame>
        )}
      </Match>
      <Match when={as('EmptyArchive')()}>
        {(dialog) => (
          <Frame title="Empty the archive?">
            <p>This deletes {dialog().count} archived {items(dialog().count)} from the disk. This cannot be undone.</p>
            <div class="dialog-actions">
              <Cancel />
              <button class="button danger" data-testid="confirm"
                onClick={() => {
                  app.dialog.set(undefined);
                  void app.empty_archive();
                }}>Empty archive</button>
            </div>
          </Frame>
        )}
      </Match>
      <Match when={as('ConnectAgent')()}>
        <Frame title="Connect an agent">
          {props.connect_panel?.()}
          <div class="dialog-actions">
            <Cancel label="Done" />
          </div>
        </Frame>
      </Match>
    </Switch>
  );
}
