// What every stand-in for the window's object shares, in the unit tests
// (src/test/mock_host.ts) and in the browser suites (mock_host.ts, which
// serve.mjs bundles in front of the page, and the pages of one view): the
// table of answers, the record of calls, the events and the refusals. The
// window's own commands answer as the window does; the shell's commands
// answer from the table, a project request by its kind.

/** An answer: its value (or a promise of it), or a function of the call's arguments giving that. */
export type Reply = unknown | ((args: Record<string, unknown>) => unknown);

/** An answer that refuses the call with `reason`, as the shell's message. */
export class Rejection {
  constructor(readonly reason: unknown) {}
}

export interface Call {
  command: string;
  args: Record<string, unknown>;
  /** The argument text exactly as sent. */
  text: string;
}

/** Delivered to a listener: the event's name and its payload. */
export interface Delivery {
  event?: string;
  payload?: unknown;
}

/**
 * Answers in front of the table: a project request by its kind (the
 * function gets the request), another command by its name (it gets the
 * arguments). An answer of undefined leaves the call to the table.
 */
export interface StandIn {
  requests?: Record<string, (request: Record<string, unknown>) => unknown>;
  commands?: Record<string, (args: Record<string, unknown>) => unknown>;
}

export class HostDouble {
  calls: Call[] = [];
  replies = new Map<string, Reply>();
  /** Answers to `project_request` by the request's kind; a function gets the request. */
  requests = new Map<string, Reply>();
  listeners = new Map<string, ((delivery: Delivery) => void)[]>();
  maximized = false;
  /** Given, every call of the shell goes here instead of to the table. */
  forward?: (command: string, args_json: string) => Promise<unknown>;
  platform: string | undefined;
  private stand_ins: StandIn[] = [];

  constructor(platform?: string) {
    this.platform = platform;
  }

  reply(command: string, reply: Reply): this {
    this.replies.set(command, reply);
    return this;
  }

  request(kind: string, reply: Reply): this {
    this.requests.set(kind, reply);
    return this;
  }

  /** Answers first from `stand_in`, the last given first. */
  stand_in(stand_in: StandIn): this {
    this.stand_ins.unshift(stand_in);
    return this;
  }

  /** The answer to a call, through JSON text as the window passes answers; a refusal rejects with its reason. */
  async answer(command: string, args_json: string): Promise<unknown> {
    const args = JSON.parse(args_json) as Record<string, unknown>;
    this.calls.push({ command, args, text: args_json });
    if (command === 'window:is_maximized')
      return this.maximized;
    if (command.startsWith('window:'))
      return null;
    const value = await this.shell_answer(command, args, args_json);
    if (value instanceof Rejection)
      throw value.reason;
    return value === undefined ? null : JSON.parse(JSON.stringify(value)) as unknown;
  }

  listen(event: string, deliver: (delivery: Delivery) => void): void {
    const list = this.listeners.get(event) ?? [];
    list.push(deliver);
    this.listeners.set(event, list);
  }

  /** Delivers an event; `without_payload` sends an object with no payload property. */
  emit(event: string, payload?: unknown, without_payload = false): void {
    for (const deliver of this.listeners.get(event) ?? [])
      deliver(without_payload ? { event } : { event, payload });
  }

  commands(): string[] {
    return this.calls.map((call) => call.command);
  }

  private async shell_answer(command: string, args: Record<string, unknown>, args_json: string): Promise<unknown> {
    const request = command === 'project_request' ? args['request'] as Record<string, unknown> : undefined;
    const given = request ?? args;
    const key = request ? String(request['request']) : command;
    for (const stand_in of this.stand_ins) {
      const answer = (request ? stand_in.requests : stand_in.commands)?.[key];
      const value: unknown = answer ? await answer(given) : undefined;
      if (value !== undefined)
        return value;
    }
    if (this.forward)
      return this.forward(command, args_json);
    const table = request ? this.requests : this.replies;
    if (!table.has(key))
      throw `no answer for ${key}`;
    const reply = table.get(key);
    return typeof reply === 'function' ? await (reply as (given: Record<string, unknown>) => unknown)(given) : await reply;
  }
}

/** The double that mock_host.ts put in front of a page served by the browser suites. */
export function page_double(): HostDouble {
  return (window as unknown as { __mock: HostDouble }).__mock;
}
