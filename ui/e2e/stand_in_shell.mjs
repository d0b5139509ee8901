// The shell's commands as the browser suites need them, over real project
// folders on disk: project requests go to the project model itself (the
// project_host program), the few shell commands are kept here in memory.
// Each answer carries the events the shell would send after it.
import { spawn } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { createInterface } from 'node:readline';

const project_host = () => process.env.TARNWICK_PROJECT_HOST;

export function project_host_missing() {
  if (!project_host() || !existsSync(project_host()))
    return 'the project_host program (TARNWICK_PROJECT_HOST; ctest sets it)';
  return undefined;
}

const CLOSED = { error: 'the project host has closed' };

class ProjectHost {
  constructor() {
    this.config = mkdtempSync(join(tmpdir(), 'tarnwick-e2e-config-'));
    this.child = spawn(project_host(), [join(this.config, 'reviews')], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.waiting = [];
    createInterface({ input: this.child.stdout }).on('line', (line) => this.waiting.shift()?.(JSON.parse(line)));
    // A page of a finished case can still ask after the host is closed; its
    // request is answered with an error instead of writing to a closed pipe.
    this.closed = false;
    this.child.stdin.on('error', () => this.refuse_waiting());
    this.child.on('exit', () => this.refuse_waiting());
    this.queue = Promise.resolve();
  }

  refuse_waiting() {
    this.closed = true;
    for (const resolve of this.waiting.splice(0))
      resolve(CLOSED);
  }

  // One line in, one line out, in order.
  ask(line) {
    const asked = this.queue.then(() => new Promise((resolve) => {
      if (this.closed) {
        resolve(CLOSED);
        return;
      }
      this.waiting.push(resolve);
      this.child.stdin.write(line.replaceAll('\n', ' ') + '\n');
    }));
    this.queue = asked.catch(() => undefined);
    return asked;
  }

  close() {
    this.closed = true;
    this.child.stdin.end();
    this.child.kill();
    rmSync(this.config, { recursive: true, force: true });
  }
}

function info_of(root, marks) {
  const name = basename(root);
  const set_up = existsSync(join(root, 'tarnwick', 'project.json'));
  return { name, root, setUp: set_up, pinned: marks.pinned ?? false, done: marks.done ?? false, ...(marks.activity ? { activity: marks.activity } : {}) };
}

// The next free name for a copy, as the shell numbers them: "a.png", "a 2.png".
function free_name(folder, name) {
  if (!existsSync(join(folder, name)))
    return name;
  const dot = name.lastIndexOf('.');
  const [stem, ext] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ''];
  for (let n = 2; ; n += 1) {
    const candidate = `${stem} ${n}${ext}`;
    if (!existsSync(join(folder, candidate)))
      return candidate;
  }
}

/**
 * A stand-in shell over `roots` (project folders). `hold` lets a test keep
 * a command's answer back: hold(name, fn) calls fn(args, answer) instead.
 */
export function stand_in_shell({ roots, mcp = { listening: false }, agents = [], settings = null }) {
  const host = new ProjectHost();
  const marks = new Map(roots.map((root, index) => [root, { activity: Date.now() - index * 3600_000 }]));
  let current;
  let stored = settings;
  let revision = 0;
  const holds = new Map();
  const log = [];

  const ok = (value, events = []) => ({ value, events });

  const commands = {
    mcp_status: () => ok(mcp),
    agent_setups: () => ok(agents),
    project_list: () => ok([...marks.keys()].map((root) => info_of(root, marks.get(root)))),
    project_current: () => ok(current ? info_of(current, marks.get(current) ?? {}) : null),
    async project_open({ path }) {
      const opened = await host.ask(`open ${path}`);
      if ('error' in opened)
        return opened;
      current = path;
      if (!marks.has(path))
        marks.set(path, {});
      const info = info_of(path, marks.get(path));
      return ok(info, [{ name: 'project-opened', payload: info }, { name: 'projects-changed', payload: null }]);
    },
    project_mark({ path, pinned, done }) {
      const mark = marks.get(path);
      if (!mark)
        return { error: `"${path}" is not in the project list` };
      if (pinned !== null)
        mark.pinned = pinned;
      if (done !== null)
        mark.done = done;
      return ok(null, [{ name: 'projects-changed', payload: null }]);
    },
    project_forget({ path }) {
      marks.delete(path);
      return ok(null, [{ name: 'projects-changed', payload: null }]);
    },
    settings: () => ok(stored),
    settings_change({ change }) {
      for (const key of Object.keys(change)) {
        if (!['group_projects', 'show_hidden_files', 'show_archive'].includes(key))
          return { error: `unknown setting "${key}": the settings are group_projects, show_hidden_files and show_archive` };
      }
      revision += 1;
      stored = { group_projects: false, show_hidden_files: false, show_archive: false, ...stored, ...change };
      const saved = { settings: stored, revision };
      return ok(saved, [{ name: 'settings', payload: saved }]);
    },
    fs_reveal: () => ok(null),
    fs_import({ sources, folder }) {
      if (!current)
        return { error: 'no project is open' };
      const into = join(current, folder);
      const created = [];
      for (const source of sources) {
        const name = free_name(into, basename(source));
        cpSync(source, join(into, name), { recursive: statSync(source).isDirectory() });
        created.push(folder === '' ? name : `${folder}/${name}`);
      }
      return ok(created, [{ name: 'fs-changed', payload: { paths: created } }]);
    },
    async project_request({ request }) {
      if (!current)
        return { error: 'no project is open' };
      const answer = await host.ask(JSON.stringify(request));
      if ('error' in answer)
        return answer;
      // The watcher of the open project reports what a change touched.
      const changes = ['createFolder', 'rename', 'move', 'duplicate', 'archive', 'restore', 'deletePermanently', 'emptyArchive'];
      return ok(answer.ok, changes.includes(request.request) ? [{ name: 'fs-changed', payload: { paths: [] } }] : []);
    },
  };

  return {
    log,
    hold(name, fn) {
      holds.set(name, fn);
    },
    release(name) {
      holds.delete(name);
    },
    /** What the shell stores, as an agent's settings tool would change it. */
    agent_changes_settings(change) {
      return commands.settings_change({ change });
    },
    async call(command, args_json) {
      const args = JSON.parse(args_json);
      log.push({ command, args });
      const held = holds.get(command);
      const run = commands[command];
      if (!run)
        return { error: `command "${command}" not found` };
      if (held)
        return await held(args, () => run(args));
      return await run(args);
    },
    close: () => host.close(),
  };
}
