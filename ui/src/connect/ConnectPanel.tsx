import { For, Match, Show, Switch, createSignal, onMount } from 'solid-js';
import { Icon } from '../components/Icon';
import { commands } from '../host/mod';
import type { Agent, AgentSetup } from '../host/types';
import { use_app } from '../state/context';
import { AGENT_ROWS, agent_state, snippets, status_line } from './snippets';
import './connect.css';

/** The agents' connection: one-click set-up per agent, and the entries to copy for doing it by hand. */
export function ConnectPanel() {
  const app = use_app();
  const [just_set_up, set_just_set_up] = createSignal<Agent[]>([]);
  const [busy, set_busy] = createSignal<Agent[]>([]);
  const [reveal_token, set_reveal_token] = createSignal(false);
  onMount(() => void app.load_agents());

  const setup_of = (agent: Agent) => app.agents().find((setup) => setup.agent === agent);

  async function link(row: (typeof AGENT_ROWS)[number]): Promise<void> {
    set_busy([...busy(), row.id]);
    const answer = await commands.agent_link(row.id);
    set_busy(busy().filter((agent) => agent !== row.id));
    if (!answer.ok) {
      app.show_toast(answer.error);
      return;
    }
    const setup: AgentSetup = answer.value;
    const agents = app.agents();
    app.agents.set(agents.some((found) => found.agent === row.id)
      ? agents.map((found) => (found.agent === row.id ? setup : found))
      : [...agents, setup]);
    if (!just_set_up().includes(row.id))
      set_just_set_up([...just_set_up(), row.id]);
    app.show_toast(`${row.name} is set up. ${row.after}`);
  }

  const copy = (title: string, text: string) => {
    // Not awaited: the toast shows whatever the clipboard does.
    void navigator.clipboard?.writeText(text).catch(() => undefined);
    app.show_toast(`${title} settings copied.`);
  };

  return (
    <>
      <p>Tarnwick Ossel has no AI of its own. Add it to the agent you already use, and that agent builds your projects here: it writes the pages, lays out the scenes and brings in the options you choose between.</p>
      <p class="status-line" classList={{ failed: app.mcp().error !== undefined }} data-testid="status-line">{status_line(app.mcp())}</p>
      <div class="agents" data-testid="agents">
        <For each={AGENT_ROWS}>
          {(row) => {
            const state = () => agent_state(setup_of(row.id), row.after, just_set_up().includes(row.id));
            const linked = () => setup_of(row.id)?.link === 'linked';
            return (
              <div class="agent-row" classList={{ linked: linked() }} data-testid="agent-row" data-agent={row.name}>
                <span class="dot" classList={{ on: linked() }} />
                <div class="agent-text">
                  <span>{row.name}</span>
                  <span class="muted small" data-testid="agent-status">{state().text}</span>
                </div>
                <Switch>
                  <Match when={state().action === 'add' || state().action === 'repoint'}>
                    <button class="button small" data-testid="agent-add" disabled={busy().includes(row.id)}
                      onClick={() => void link(row)}>
                      <Show when={state().action === 'add'} fallback="Point it here">
                        <Icon name="plus" />
                        Add
                      </Show>
                    </button>
                  </Match>
                  <Match when={state().action === 'added'}>
                    <span class="agent-done"><Icon name="check" />Added</span>
                  </Match>
                </Switch>
              </div>
            );
          }}
        </For>
      </div>
      <details class="by-hand">
        <summary>Set it up by hand</summary>
        <div class="by-hand-body">
          <For each={snippets(app.mcp())}>
            {(snippet) => (
              <div class="snippet" data-testid="snippet">
                <div class="snippet-head">
                  <span>{snippet.title}</span>
                  <span class="snippet-tools">
                    <Show when={snippet.masked !== undefined}>
                      <button class="button small quiet" data-testid="token-reveal" onClick={() => set_reveal_token(!reveal_token())}>
                        <Icon name="eye" />
                        {reveal_token() ? 'Hide token' : 'Show token'}
                      </button>
                    </Show>
                    <button class="button small" data-testid="snippet-copy" onClick={() => copy(snippet.title, snippet.text)}>
                      <Icon name="copy" />
                      Copy
                    </button>
                  </span>
                </div>
                <p class="muted small">{snippet.hint}</p>
                <pre>{reveal_token() ? snippet.text : snippet.masked ?? snippet.text}</pre>
              </div>
            )}
          </For>
        </div>
      </details>
    </>
  );
}
