import { For, Show, createMemo } from 'solid-js';
import { use_app } from '../state/context';
import { ProjectRow } from './ProjectRow';
import { project_sections, section_heading } from './sections';

/** The project list of the sidebar and the welcome page. */
export function ProjectList() {
  const app = use_app();
  const sections = createMemo(() => project_sections(app.projects(), app.projects_by_group()));
  return (
    <nav class="projects" data-testid="projects">
      <Show when={sections().length > 0}
        fallback={<p class="muted small empty">No projects yet. Ask your agent for a video and its project shows up here.</p>}>
        <For each={sections()}>
          {(section) => (
            <section class="project-group" data-testid="project-section">
              <h2 class="group-name">{section_heading(section.key)}</h2>
              <For each={section.rows}>{(project) => <ProjectRow project={project} />}</For>
            </section>
          )}
        </For>
      </Show>
    </nav>
  );
}
