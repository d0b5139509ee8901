// What the pages of the suites that test one view share in front of the
// mock host (mock_host.js): a suite answers some of the shell's project
// requests and commands itself, and every other call goes on to the mock
// host as it came. Each suite adds only its own answers.
import type { InjectedHost } from '../src/host/bridge';

/** The mock host's record of calls, and its events. */
export interface Mock {
  calls: { command: string; args: string }[];
  emit(event: string, payload: unknown): void;
}

/**
 * A suite's answer to a call: the answer's value, or undefined to pass the
 * call on. A throw rejects the call with what was thrown, as the shell's
 * message.
 */
export type Answer = (args: Record<string, unknown>) => unknown;

export interface StandIn {
  /** Answers to `project_request` by the request's kind; they get the request. */
  requests?: Record<string, Answer>;
  /** Answers to other commands by name; they get the command's arguments. */
  commands?: Record<string, Answer>;
  /** Given, what the stand-in answers goes into the mock's list of calls. */
  mock?: Mock;
  /** The media address of a path, in place of the host's. */
  convertFileSrc?: (path: string) => string;
}

export function install_stand_in(host: InjectedHost, stand_in: StandIn): void {
  const original = host.invokeText.bind(host);
  host.invokeText = async (command, args_json) => {
    const args = JSON.parse(args_json) as Record<string, unknown>;
    const request = args['request'] as Record<string, unknown> | undefined;
    const given = command === 'project_request'
      ? request && stand_in.requests?.[String(request['request'])]
      : stand_in.commands?.[command];
    const value = given ? await given(command === 'project_request' ? request! : args) : undefined;
    if (value === undefined)
      return original(command, args_json);
    stand_in.mock?.calls.push({ command, args: args_json });
    return JSON.stringify(value);
  };
  if (stand_in.convertFileSrc)
    host.convertFileSrc = stand_in.convertFileSrc;
}
