import { fireEvent, render, screen } from '@solidjs/testing-library';
import { createRoot } from 'solid-js';
import { afterEach, describe, expect, test } from 'vitest';
import type { AgentSetup, ProjectInfo } from '../host/types';
import { type App, create_app } from '../state/app';
import { AppContext } from '../state/context';
import { entry, project, settle, use_mock_host } from '../test/mock_host';
import { ProjectOverview } from './ProjectOverview';
import { Sidebar } from './Sidebar';
import { WelcomePage } from './WelcomePage';
import { join_names, linked_agents, open_project_label, project_sections, relative_time, section_heading } from './sections';
import { ChromeContext, Chrome } from '../chrome/chrome';

const info = (root: string, extra: Partial<ProjectInfo> = {}): ProjectInfo =>
  ({ name: root.slice(1), root, setUp: true, updated: false, pinned: false, done: false, ...extra });

const headed = (sections: ReturnType<typeof project_sections>) =>
  sections.map((section) => [section_heading(section.key), section.rows.map((row) => row.root)]);

describe('project sections', () => {
  test.each([
    ['pinned first, then by activity, then label, then root', false, [
      info('/b', { activity: 5 }), info('/old', { activity: 1 }), info('/none'), info('/pin', { pinned: true }),
      info('/a', { activity: 5, title: 'Alpha' }), info('/c', { activity: 5, title: 'alpha' }),
    ], [['Pinned', ['/pin']], ['Recent', ['/a', '/c', '/b', '/old', '/none']]]],
    ['no pinned project: one Recent section', false, [info('/x'), info('/y')], [['Recent', ['/x', '/y']]]],
    ['only pinned projects: no Recent section', false, [info('/x', { pinned: true })], [['Pinned', ['/x']]]],
    ['nothing at all', true, [], []],
    ['groups merge without regard to case and keep the first spelling', true, [
      info('/1', { group: 'History', activity: 9 }), info('/2', { group: ' history ', activity: 8 }),
      info('/3', { group: 'HISTORY', activity: 7 }), info('/4', { group: 'Art', activity: 6 }),
      info('/5', { group: '   ', activity: 5 }), info('/6', { activity: 4 }),
    ], [['Art', ['/4']], ['History', ['/1', '/2', '/3']], ['Other projects', ['/5', '/6']]]],
    ['ungrouped alone is headed Projects', true, [info('/1', { group: ' ' }), info('/2')], [['Projects', ['/1', '/2']]]],
    ['the first spelling met in sorted order wins', true, [
      info('/late', { group: 'video', activity: 1 }), info('/early', { group: 'Video', activity: 2 }),
    ], [['Video', ['/early', '/late']]]],
  ])('%s', (_name, grouped, projects, sections) => expect(headed(project_sections(projects, grouped))).toEqual(sections));

  test('a project without activity comes after every project with one', () => {
    const rows = project_sections([info('/a', { title: 'A' }), info('/z', { title: 'Z', activity: 0 })], false)[0]!.rows;
    expect(rows.map((row) => row.root)).toEqual(['/z', '/a']);
  });
});

describe('open project label', () => {
  test.each([
    ['none open', undefined, [], ''],
    ['its own title', info('/Coast', { title: 'Coast trip' }), [], 'Coast trip'],
    ['its name without a title', info('/Coast'), [], 'Coast'],
    ['its row\'s title, retitled since it opened', info('/Coast', { title: 'Coast trip' }),
      [info('/Dunes', { title: 'Dune walk' }), info('/Coast', { title: 'Coast and cliffs' })], 'Coast and cliffs'],
  ])('%s', (_name, open, listed, label) => expect(open_project_label(open, listed)).toBe(label));
});

const MINUTE = 60000;
describe('relative_time', () => {
  test.each([
    [30 * 1000, 'now'], [59 * MINUTE, '59m'], [60 * MINUTE, '1h'], [(23 * 60 + 59) * MINUTE, '23h'],
    [6 * 1440 * MINUTE, '6d'], [7 * 1440 * MINUTE, '1w'], [364 * 1440 * MINUTE, '52w'], [365 * 1440 * MINUTE, '1y'],
    [-5 * MINUTE, 'now'],
  ])('%s ms ago reads %s', (ago, text) => expect(relative_time(1_700_000_000_000 - ago, 1_700_000_000_000)).toBe(text));

  test('no activity reads nothing', () => expect(relative_time(undefined, 5)).toBe(''));
});

const setup = (agent: AgentSetup['agent'], link: AgentSetup['link']): AgentSetup => ({ agent, link, installed: true, config: '/c' });

describe('agent summary', () => {
  test.each([
    [[], ''],
    [[setup('codex', 'linked')], 'Codex'],
    [[setup('claudeCode', 'linked'), setup('claudeDesktop', 'elsewhere'), setup('codex', 'linked')], 'Claude Code and Codex'],
    [[setup('claudeCode', 'linked'), setup('claudeDesktop', 'linked'), setup('codex', 'linked')], 'Claude Code, Claude Desktop and Codex'],
    [[setup('claudeCode', 'unreadable'), setup('codex', 'missing')], ''],
  ])('%j names %j', (agents, names) => expect(join_names(linked_agents(agents))).toBe(names));
});

let dispose: () => void = () => undefined;
afterEach(() => dispose());

function draw(view: () => ReturnType<typeof WelcomePage>, setup_app?: (app: App) => void): App {
  const app = createRoot((d) => {
    dispose = d;
    return create_app();
  });
  setup_app?.(app);
  render(() => (
    <AppContext.Provider value={app}>
      <ChromeContext.Provider value={Chrome.Native}>{view()}</ChromeContext.Provider>
    </AppContext.Provider>
  ));
  return app;
}

describe('welcome page', () => {
  test('without agents or projects it says how to start', () => {
    use_mock_host();
    draw(() => <WelcomePage />);
    const summary = screen.getByTestId('agent-summary');
    expect(summary.textContent).toBe('Claude Code, Claude Desktop or Codex, set up in one click.');
    expect(summary.querySelector('.dot')).toBeNull();
    expect(screen.getByText('None yet. Ask your agent for a video and its project shows up here.')).toBeTruthy();
  });

  test('an agent connection that could not start says so and why, before any linked agent', () => {
    use_mock_host();
    draw(() => <WelcomePage />, (a) => {
      a.agents.set([setup('codex', 'linked')]);
      a.mcp.set({ listening: false, error: 'Read-only file system (os error 30)' });
    });
    const summary = screen.getByTestId('agent-summary');
    expect(summary.querySelector('.dot.failed')).not.toBeNull();
    expect(summary.classList.contains('failed')).toBe(true);
    expect(summary.textContent).toBe('The agent connection could not start: Read-only file system (os error 30)');
  });

  test('a linked agent is named after the dot; Connect opens the dialog', () => {
    use_mock_host();
    const app = draw(() => <WelcomePage />, (a) => a.agents.set([setup('codex', 'linked')]));
    const summary = screen.getByTestId('agent-summary');
    expect(summary.querySelector('.dot.on')).not.toBeNull();
    expect(summary.textContent).toBe('Codex can use this app. Ask it for a video and the project shows up here.');
    screen.getByTestId('welcome-connect').click();
    expect(app.dialog()).toEqual({ kind: 'ConnectAgent' });
    screen.getByTestId('settings-open').click();
    expect(app.dialog()).toEqual({ kind: 'Settings', section: 'general' });
  });
});

describe('project overview', () => {
  test.each([
    [undefined, 'Pick one of the project\'s pages.'],
    [{ setUp: false, pages: [] }, "This folder isn't set up as a project yet."],
    [{ setUp: true, pages: [] }, 'Pick one of the project\'s pages.'],
  ])('pages %j: the lead', (pages, lead) => {
    use_mock_host();
    draw(() => <ProjectOverview />, (a) => {
      a.project.set(info('/p/Trip') as never);
      a.pages.set(pages as never);
    });
    expect(document.querySelector('.overview h1')!.textContent).toBe('p/Trip');
    expect(document.querySelector('.overview .lead')!.textContent!.startsWith(lead)).toBe(true);
    expect(document.querySelectorAll('.steps li')).toHaveLength(3);
  });
});

describe('projects sidebar', () => {
  test('rows: label, status, age, done; the open row and its news follow the pages panel', () => {
    use_mock_host();
    draw(() => <Sidebar />, (a) => {
      a.now.set(10 * MINUTE);
      a.projects.set([
        info('/open', { title: 'Open one', updated: false, activity: 9 * MINUTE }),
        info('/other', { updated: true, done: true, status: 'Cutting', activity: 5 * MINUTE }),
      ]);
      a.project.set(info('/open'));
      a.pages.set({ setUp: true, pages: [
        { entry: entry('tarnwick/Video.md') as never, title: 'Video', updated: true },
      ] });
      a.selected.set(entry('tarnwick/Video.md') as never);
    });
    const rows = screen.getAllByTestId('project');
    expect(rows.map((row) => row.getAttribute('data-root'))).toEqual(['/open', '/other']);
    expect(rows[0]!.className).toBe('project-row open');
    expect(rows[0]!.querySelector('.update-dot')).toBeNull();
    expect(rows[1]!.className).toBe('project-row done');
    expect(rows[1]!.title).toBe('/other (done)');
    expect(rows[1]!.querySelector('.update-dot')).not.toBeNull();
    expect(rows[1]!.querySelector('[data-testid=project-status]')!.textContent).toBe('Cutting');
    expect(rows.map((row) => row.querySelector('[data-testid=project-time]')!.textContent)).toEqual(['1m', '5m']);
    expect(screen.getAllByTestId('project-section').map((s) => s.querySelector('h2')!.textContent)).toEqual(['Recent']);
  });

  test('the open project shows news for a changed page that is not the one shown', () => {
    use_mock_host();
    const app = draw(() => <Sidebar />, (a) => {
      a.projects.set([info('/open')]);
      a.project.set(info('/open'));
      a.pages.set({ setUp: true, pages: [{ entry: entry('tarnwick/Script.md') as never, title: 'Script', updated: true }] });
    });
    expect(screen.getByTestId('project').querySelector('.update-dot')).not.toBeNull();
    app.selected.set(entry('tarnwick/Script.md') as never);
    expect(screen.getByTestId('project').querySelector('.update-dot')).toBeNull();
  });

  test('clicking the open row sends nothing; another row opens it; the menu button does not', async () => {
    const host = use_mock_host().reply('project_open', project('/b')).reply('project_list', [])
      .request('pages', { setUp: true, pages: [] }).request('list', []);
    const app = draw(() => <Sidebar />, (a) => {
      a.projects.set([info('/a'), info('/b')]);
      a.project.set(info('/a'));
    });
    const [open, other] = screen.getAllByTestId('project');
    open!.click();
    other!.querySelector<HTMLElement>('[data-testid=project-more]')!.click();
    expect(host.calls).toEqual([]);
    expect(app.menu()?.target).toMatchObject({ kind: 'Project', project: { root: '/b' } });
    other!.click();
    await settle();
    expect(host.calls[0]).toMatchObject({ command: 'project_open', text: '{"path":"/b"}' });
    expect(app.project()?.root).toBe('/b');
  });

  test('a right click opens the row menu and stops the browser menu', () => {
    use_mock_host();
    const app = draw(() => <Sidebar />, (a) => a.projects.set([info('/a')]));
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 30, clientY: 40 });
    screen.getByTestId('project').dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(app.menu()).toMatchObject({ x: 30, y: 40, target: { kind: 'Project' } });
  });

  test.each([
    [{ listening: true }, 'Agent connection on', 'dot on', undefined],
    [{ listening: false }, 'Agent connection starting', 'dot', undefined],
    [{ listening: false, error: 'port taken' }, 'Agent connection failed', 'dot failed', 'port taken'],
  ])('the foot with %j', (mcp, text, dot, why) => {
    use_mock_host();
    const app = draw(() => <Sidebar />, (a) => a.mcp.set(mcp));
    const connect = screen.getByTestId('connect');
    expect(connect.textContent).toBe(text + (why ?? ''));
    expect(screen.queryByTestId('connect-why')?.textContent).toBe(why);
    expect(connect.querySelector('span')!.className).toBe(dot);
    connect.click();
    expect(app.dialog()).toEqual({ kind: 'Settings', section: 'agents' });
  });

  test('the group button flips grouping and its title', () => {
    use_mock_host();
    const app = draw(() => <Sidebar />);
    const button = screen.getByTestId('group-toggle');
    expect(button.title).toBe("Group projects by the agent's groups");
    fireEvent.click(button);
    expect(app.projects_by_group()).toBe(true);
    expect(button.title).toBe('Listed in groups: list by recent activity');
    expect(button.classList.contains('active')).toBe(true);
  });

  test('no projects: the empty text', () => {
    use_mock_host();
    draw(() => <Sidebar />);
    expect(screen.getByTestId('projects').textContent).toBe('No projects yet. Ask your agent for a video and its project shows up here.');
  });
});
