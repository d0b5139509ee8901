// The flows against real project folders, every step checked on the disk
// itself: the files panel's (disk_tests, settings_race_test) and the pages'
// (page_flows). A session says how the page reaches the folders: in the
// browser suites through the stand-in shell, whose project requests run the
// project model (stand_in_session); on the real program through its own
// shell (app/app.test.mjs).
import { existsSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { ENGINE } from './browser.mjs';
import { make_fixture } from './fixture.mjs';
import { assert } from './helpers.mjs';
import { project_host_missing, stand_in_shell } from './stand_in_shell.mjs';

/** The browser suites' session: the stand-in shell over the fixture, the drop sent as the window's event. */
export function stand_in_session({ h, server, set_stand_in }) {
  return {
    missing: project_host_missing,
    async start(fixture, { settings = null } = {}) {
      const shell = stand_in_shell({ roots: [fixture.trip, fixture.loose], settings });
      set_stand_in(shell);
      await h.open_page({ disk: true });
      return shell;
    },
    async drop(driver, paths, at) {
      await driver.executeScript((dropped, position) => window.__mock.emit('file-drop', { paths: dropped, position }), paths, at);
    },
    // A file written behind the page's back: the shell's watcher would report it.
    async changed(driver, paths) {
      await driver.executeScript((changed) => window.__mock.emit('fs-changed', { paths: changed }), paths);
    },
    // Chromium asks for byte ranges; WebKit's player reads the whole small file and seeks in it.
    video_served: (name) => server.media_log.some((entry) => entry.path.endsWith(name)
      && (entry.status === 206 || (ENGINE === 'webkit' && entry.status === 200))),
  };
}

/** What the flows share: the rows, the keys, the menu, and a project opened fresh for each flow. */
function project_flows({ driver, h, session }) {
  const { until_page, until_here, find } = h;
  const row = (path) => find(`.row[data-path="${path}"]`);
  const key = (...keys) => driver.findElement(By.css('body')).sendKeys(Key.chord(...keys));
  const menu_item = async (label) => (await driver.findElement(By.xpath(`//button[contains(@class,'menu-item')][text()='${label}']`))).click();
  const undo_title = () => driver.executeScript(() => document.querySelector('[data-testid=files-undo]').title);

  /**
   * A fresh fixture and shell, the page on it with the project opened from
   * its list and the files panel open; answers what the body answers (a skip).
   */
  async function with_project(body, { settings = null, open_files = true } = {}) {
    const missing = await session.missing();
    if (missing)
      return { skip: missing };
    const fixture = make_fixture();
    try {
      const shell = await session.start(fixture, { settings });
      await until_page(() => document.querySelectorAll('[data-testid=project]').length === 2, 'the project list');
      await (await find(`[data-testid=project][data-root="${fixture.trip}"]`)).click();
      await until_page(() => document.querySelectorAll('[data-testid=page-row]').length === 2, 'the project\'s pages');
      if (open_files) {
        await (await find('[data-testid=files-toggle]')).click();
        await until_page(() => !!document.querySelector('.row[data-path="media"]'), 'the root listing');
      }
      const on_disk = (path) => existsSync(join(fixture.trip, path));
      const disk_is = async (present, absent, message) => until_here(() => present.every(on_disk) && absent.every((p) => !on_disk(p)),
        `${message}: on disk ${present.join(', ')}; gone ${absent.join(', ')}`);
      const rows_shown = (present, absent) => until_page((want, gone) => want.every((p) => document.querySelector(`.row[data-path="${p}"]`))
        && gone.every((p) => !document.querySelector(`.row[data-path="${p}"]`)), `rows ${present} shown and ${absent} gone`, 5000, present, absent);
      // Undo with the keys, the disk checked; then redo, the disk checked again.
      const undo_then_redo = async (undone, redone) => {
        await key(Key.CONTROL, 'z');
        await disk_is(...undone, 'undone');
        await key(Key.CONTROL, Key.SHIFT, 'z');
        await disk_is(...redone, 'redone');
      };
      return await body({ fixture, shell, on_disk, disk_is, rows_shown, undo_then_redo });
    } finally {
      fixture.cleanup();
      await session.stop?.();
    }
  }

  return { row, key, menu_item, undo_title, with_project };
}

export function disk_tests({ driver, h, session }) {
  const { until_page, until_here, find, context_click, text_of } = h;
  const { row, key, menu_item, undo_title, with_project } = project_flows({ driver, h, session });

  return {
    async 'a project opens from the list; its pages and files show; a picture opens in the viewer (screenshots)'() {
      return with_project(async ({ fixture, rows_shown }) => {
        assert((await text_of('[data-testid=panel-title]')) === 'Coast trip', 'the pages panel names the project');
        const pages = await driver.executeScript(() => [...document.querySelectorAll('[data-testid=page-row]')].map((r) => r.textContent));
        assert(JSON.stringify(pages) === '["Script","Video"]' || JSON.stringify(pages) === '["Video","Script"]', `pages ${pages}`);
        const open_row = await find(`[data-testid=project][data-root="${fixture.trip}"]`);
        assert((await open_row.getAttribute('class')).includes('open'), 'the open project\'s row is marked');
        await rows_shown(['media', 'clips', 'docs', 'tarnwick', 'notes.md'], ['.env', '.archive']);
        await (await row('media')).click();
        await rows_shown(['media/photo.png'], []);
        await (await row('media/photo.png')).click();
        const width = await until_page(() => document.querySelector('img.viewer-media')?.naturalWidth, 'the picture loads from the media server');
        assert(width === 640 || width === 4, `the picture is ${width} wide`);
        assert((await text_of('.viewer .pane-head p')).startsWith('media/photo.png · '), 'the head names path and size');
        await h.at_both_sizes('project-files', '.workspace');
      });
    },

    async 'a search finds a file and opens it; Escape clears the search'() {
      return with_project(async () => {
        const search = await find('[data-testid=search]');
        await search.sendKeys('take.fin');
        await until_page(() => document.querySelectorAll('[data-testid=search-results] .row').length === 1, 'one hit');
        assert((await text_of('[data-testid=search-results] .where')) === 'clips', 'the hit names its folder');
        await (await find('[data-testid=search-results] .row')).click();
        await until_page(() => document.querySelector('.row.focused')?.dataset.path === 'clips/take.final.txt', 'revealed in the tree');
        await search.sendKeys('x');
        await search.sendKeys(Key.ESCAPE);
        await until_page(() => document.querySelector('[data-testid=search]').value === '' && !!document.querySelector('[data-testid=tree]'), 'cleared');
      });
    },

    async 'rename in place, then undo and redo, with the disk checked after each'() {
      return with_project(async ({ disk_is, undo_then_redo }) => {
        await context_click(await row('notes.md'));
        await menu_item('Rename');
        const field = await find('[data-testid=rename]');
        const selected = await driver.executeScript((f) => f.value.slice(f.selectionStart, f.selectionEnd), field);
        assert(selected === 'notes', `the stem is selected: ${selected}`);
        await field.sendKeys('journal', Key.ENTER);
        await disk_is(['journal.md'], ['notes.md'], 'renamed');
        await until_here(async () => (await undo_title()) === 'Undo rename of "journal.md" (Ctrl+Z)', 'the undo button says Undo rename of "journal.md" (Ctrl+Z)');
        await undo_then_redo([['notes.md'], ['journal.md']], [['journal.md'], ['notes.md']]);
      });
    },

    async 'a drag of 5 px or less is a click; past it the row moves into the folder under the pointer; undo and redo'() {
      return with_project(async ({ disk_is, rows_shown, undo_then_redo }) => {
        const notes = await row('notes.md');
        await driver.actions().move({ origin: notes }).press().move({ origin: notes, x: 4, y: 0 }).release().perform();
        await until_page(() => document.querySelector('.row.focused')?.dataset.path === 'notes.md', 'a short drag is a click');
        await disk_is(['notes.md'], ['clips/notes.md'], 'nothing moved');
        const clips = await row('clips');
        await driver.actions().move({ origin: notes }).press().move({ origin: notes, x: 8, y: 0 }).move({ origin: clips }).perform();
        await until_page(() => document.querySelector('.row.drop-target')?.dataset.path === 'clips'
          && document.querySelector('[data-testid=drag-ghost]')?.textContent === 'notes.md', 'the folder is the target, the ghost follows');
        await driver.actions().release().perform();
        await disk_is(['clips/notes.md'], ['notes.md'], 'moved');
        await rows_shown(['clips/notes.md'], ['notes.md']);
        await undo_then_redo([['notes.md'], ['clips/notes.md']], [['clips/notes.md'], ['notes.md']]);
      });
    },

    async 'files dropped from another program are imported into the folder under the drop; undo archives them, redo restores'() {
      return with_project(async ({ fixture, disk_is, on_disk, undo_then_redo }) => {
        const at = await driver.executeScript(() => {
          const rect = document.querySelector('.row[data-path="clips"]').getBoundingClientRect();
          return { x: (rect.left + rect.width / 2) * devicePixelRatio, y: (rect.top + rect.height / 2) * devicePixelRatio };
        });
        await session.drop(driver, [join(fixture.outside, 'dropped.txt')], at);
        await disk_is(['clips/dropped.txt'], [], 'imported into the folder');
        await until_page(() => document.querySelector('[data-testid=toast]')?.firstChild?.textContent === 'Copied 1 item into "clips".', 'the toast');
        await until_here(async () => (await undo_title()) === 'Undo adding "dropped.txt" (Ctrl+Z)', 'the undo button says Undo adding "dropped.txt" (Ctrl+Z)');
        await undo_then_redo([['.archive'], ['clips/dropped.txt']], [['clips/dropped.txt'], []]);
        assert(on_disk('.archive'), 'undoing archived it rather than deleting it');
      });
    },

    async 'archive from the menu, its toast, then undo and redo'() {
      return with_project(async ({ disk_is, undo_then_redo }) => {
        await context_click(await row('docs'));
        await menu_item('Archive');
        await disk_is(['.archive/docs/old/draft.md'], ['docs'], 'archived');
        await until_page(() => document.querySelector('[data-testid=toast]')?.firstChild?.textContent === 'Archived "docs". Ctrl+Z undoes it.', 'the toast');
        await undo_then_redo([['docs/old/draft.md'], ['.archive/docs']], [['.archive/docs'], ['docs']]);
      });
    },

    async 'New folder and Delete permanently dialogs; show hidden and show archive'() {
      return with_project(async ({ disk_is, rows_shown, fixture }) => {
        await (await find('[data-testid=new-folder]')).click();
        const name = await find('[data-testid=name]');
        assert((await text_of('.dialog p')) === 'In the project.', 'the dialog says where');
        await name.sendKeys('Scenes', Key.ENTER);
        await disk_is(['Scenes'], [], 'the folder is made');
        await until_page(() => document.querySelector('.row.focused')?.dataset.path === 'Scenes', 'and highlighted');
        await context_click(await row('notes.md'));
        await menu_item('Archive');
        await disk_is(['.archive/notes.md'], ['notes.md'], 'archived');
        await (await find('[data-testid=view-options]')).click();
        await (await find('[data-testid=show-hidden]')).click();
        await rows_shown(['.env'], ['.archive']);
        await (await find('[data-testid=show-archive]')).click();
        await rows_shown(['.env', '.archive'], []);
        const last = await driver.executeScript(() => [...document.querySelectorAll('[data-testid=tree] > .row')].pop().dataset.path);
        assert(last === '.archive', `the archive is listed last, not ${last}`);
        await (await row('.archive')).click();
        await rows_shown(['.archive/notes.md'], []);
        await context_click(await row('.archive/notes.md'));
        await menu_item('Delete permanently…');
        await until_page(() => document.querySelector('.dialog h2')?.textContent === 'Delete "notes.md" permanently?', 'the dialog');
        assert((await text_of('.dialog p')) === 'This deletes 1 item from the disk. This cannot be undone.', await text_of('.dialog p'));
        await (await find('[data-testid=confirm]')).click();
        await disk_is([], ['.archive/notes.md'], 'deleted for good');
        assert(readdirSync(fixture.trip).includes('.archive'), 'the archive folder itself stays');
        await (await find('[data-testid=show-hidden]')).click();
        await rows_shown([], ['.env']);
      });
    },

    async 'the viewer plays a WAV in the sound player (Space and arrows) and seeks in an MP4 through the media server'() {
      return with_project(async ({ fixture, rows_shown }) => {
        if (fixture.media_missing)
          return { skip: fixture.media_missing };
        await (await row('media')).click();
        await rows_shown(['media/tone.wav', 'media/clip.mp4'], []);
        await (await row('media/tone.wav')).click();
        await until_page(() => document.querySelector('[data-ap-total]')?.getAttribute('data-t') === '0:20', 'the sound\'s length shows');
        const play = await find('[data-ap=play]');
        await play.click();
        await until_page(() => document.querySelector('.viewer-audio audio').currentTime > 0.3
          && document.querySelector('[data-audio-player]').hasAttribute('data-playing'), 'it plays', 10000);
        await play.sendKeys(Key.SPACE);
        await until_page(() => document.querySelector('.viewer-audio audio').paused, 'Space pauses it');
        const before = await driver.executeScript(() => document.querySelector('.viewer-audio audio').currentTime);
        await play.sendKeys(Key.ARROW_RIGHT);
        const after = await until_page(() => document.querySelector('.viewer-audio audio').currentTime, 'an arrow moves it');
        assert(Math.abs(after - before - 5) < 0.5, `ArrowRight moved from ${before} to ${after}`);
        await until_page(() => document.querySelector('[data-ap-now]').getAttribute('data-t') === `0:0${Math.floor(document.querySelector('.viewer-audio audio').currentTime)}`, 'the time follows');
        await (await row('media/clip.mp4')).click();
        await until_page(() => document.querySelector('video.viewer-media')?.readyState >= 1, 'the video loads', 10000);
        await driver.executeScript(() => { document.querySelector('video.viewer-media').currentTime = 4; });
        const at = await until_page(() => {
          const video = document.querySelector('video.viewer-media');
          return !video.seeking && Math.abs(video.currentTime - 4) < 0.5 && video.currentTime;
        }, 'the video seeks', 10000);
        assert(at > 3.5, `at ${at}`);
        assert(session.video_served?.('clip.mp4') ?? true, 'the video came from the media server');
        return undefined;
      });
    },
  };
}

/**
 * The stand-in shell holds back the window's own settings change while an
 * agent changes the same setting: the answer then arrives after the
 * agent's newer event.
 */
export function settings_race_test({ driver, h, session }) {
  const { until_page, until_here, find } = h;
  const { with_project } = project_flows({ driver, h, session });
  return {
    async 'a settings switch round-trips through settings_change and the "settings" event, also against an agent\'s change at the same time'() {
      return with_project(async ({ shell }) => {
        await (await find('[data-testid=settings-open]')).click();
        await (await find('[data-testid=setting-show-archive]')).click();
        await until_here(async () => shell.log.some((c) => c.command === 'settings_change'), 'the change is sent');
        await (await find('[data-testid=settings-back]')).click();
        await (await find('[data-testid=view-options]')).click();
        assert(await driver.executeScript(() => document.querySelector('[data-testid=show-archive]').checked), 'the files panel follows');
        // The agent sets the same setting back while the window's own change is on its way: the
        // shell applies the window's change, then the agent's, whose event arrives first.
        let release;
        shell.hold('settings_change', (_args, run) => new Promise((resolve) => {
          const mine = run();
          release = () => resolve(mine);
        }));
        await (await find('[data-testid=show-hidden]')).click();
        await until_here(async () => release !== undefined, 'the change reaches the shell');
        const agent = shell.agent_changes_settings({ show_hidden_files: false });
        await driver.executeScript((payload) => window.__mock.emit('settings', payload), agent.events[0].payload);
        release();
        await until_page(() => !document.querySelector('[data-testid=show-hidden]').checked
          && !document.querySelector('.row[data-path=".env"]'), 'the newer revision, the agent\'s, wins');
        await (await find('[data-testid=settings-open]')).click();
        assert((await (await find('[data-testid=setting-show-hidden-files]')).getAttribute('aria-checked')) === 'false', 'the page agrees');
        assert((await (await find('[data-testid=setting-show-archive]')).getAttribute('aria-checked')) === 'true', 'and keeps the other');
        assert(shell.log.filter((c) => c.command === 'settings_change').length === 2, 'nothing more is sent');
      }, { settings: { group_projects: false, show_hidden_files: false, show_archive: false } });
    },

  };
}

/**
 * The two halves of the front end together: a page that the agent changed
 * carries the pages panel's update dot, opened from there it shows its marks
 * against the text last seen, and its visit clears the dot and becomes the
 * text the next marks compare with; a sound in a page plays through the
 * sound player.
 */
export function page_flows({ driver, h, session }) {
  const { until_page, until_here, find, text_of } = h;
  const { with_project } = project_flows({ driver, h, session });
  const script = 'tarnwick/Script.md';
  const video = 'tarnwick/Video.md';
  const has_dot = (path) => driver.executeScript((at) => !!document.querySelector(`[data-testid=page-row][data-path="${at}"] .update-dot`), path);
  const dot_shown = (path) => until_page((at) => !!document.querySelector(`[data-testid=page-row][data-path="${at}"] .update-dot`),
    `the update dot on ${path}`, 10000, path);

  /**
   * Opens a page from the pages panel and waits until the main column reads
   * it. A reload of the pages list may draw the row again between finding
   * and pressing it; then it is found again.
   */
  async function open_from_panel(path, heading) {
    for (let attempt = 1; ; attempt += 1) {
      try {
        await (await find(`[data-testid=page-row][data-path="${path}"]`)).click();
        break;
      } catch (error) {
        if (error.name !== 'StaleElementReferenceError' || attempt === 3)
          throw error;
      }
    }
    await until_page((at, words) => document.querySelector('.viewer.text-file .pane-head p')?.textContent === at
      && document.querySelector('.page-scroll .markdown h1')?.textContent === words, `the page ${path} on screen`, 10000, path, heading);
  }

  /** The agent writes a page: on disk, then as the shell reports it. */
  async function agent_writes(fixture, path, text) {
    writeFileSync(join(fixture.trip, path), text);
    await session.changed(driver, [path]);
  }

  const word_marks = () => driver.executeScript(() => [...document.querySelectorAll('.page-scroll .markdown mark.added, .page-scroll .markdown del.removed')]
    .map((mark) => `${mark.tagName === 'MARK' ? '+' : '-'}${mark.textContent}`));

  return {
    async 'a page the agent changed: its dot, opened from the pages panel its marks against the text last seen; the visit clears the dot and is what the next marks compare with'() {
      return with_project(async ({ fixture }) => {
        await open_from_panel(script, 'Script');
        assert(!(await driver.executeScript(() => !!document.querySelector('[data-testid=marks-nav]'))), 'a page as it was last seen has no marks');
        await open_from_panel(video, 'Video');
        await agent_writes(fixture, script, '# Script\n\nA walk along the beach.\n');
        await dot_shown(script);
        assert(!(await has_dot(video)), 'the page on screen shows no dot');
        await open_from_panel(script, 'Script');
        await until_page(() => !!document.querySelector('.page-scroll .markdown mark.added'), 'the marks');
        const marks = await word_marks();
        assert(JSON.stringify(marks) === '["-cliffs.","+beach."]', `word marks ${marks}`);
        await until_page(() => document.querySelector('[data-testid=marks-count]')?.textContent === '1 change', 'the change bar counts one change');
        await h.at_both_sizes('markdown-page-marks', '.workspace');
        // The marks stay while the visit reloads the pages; back on the other page the read one has no dot.
        assert(JSON.stringify(await word_marks()) === JSON.stringify(marks), 'the marks stay');
        await open_from_panel(video, 'Video');
        await until_here(async () => !(await has_dot(script)), 'no dot on the page just read');
        // The next change is marked against the text of that visit, not the one before.
        await agent_writes(fixture, script, '# Script\n\nA walk along the beach.\n\nThen the harbour at dusk.\n');
        await dot_shown(script);
        await open_from_panel(script, 'Script');
        const added = await until_page(() => document.querySelector('.page-scroll .markdown .changed')?.textContent.trim(), 'the mark of the next change');
        assert(added === 'Then the harbour at dusk.', `marked ${added}`);
        // The count follows on the next frame.
        await until_page(() => document.querySelector('[data-testid=marks-count]')?.textContent === '1 change'
          && !document.querySelector('.page-scroll .markdown mark.added, .page-scroll .markdown del.removed'), 'the line read before is not marked again');
      }, { open_files: false });
    },

    async 'a sound in a page plays through the sound player: its play button, Space, an arrow and the time'() {
      return with_project(async ({ fixture }) => {
        if (fixture.media_missing)
          return { skip: fixture.media_missing };
        await open_from_panel(script, 'Script');
        await agent_writes(fixture, video, '# Video\n\nThe cut of the coast trip.\n\n![The tone](/media/tone.wav)\n');
        await dot_shown(video);
        await open_from_panel(video, 'Video');
        const player = '.page-scroll .markdown .media.audio [data-audio-player]';
        await until_page((css) => document.querySelector(`${css} [data-ap-total]`)?.getAttribute('data-t') === '0:20',
          'the sound\'s length shows', 10000, player);
        assert((await text_of('.page-scroll .markdown .media.audio .media-caption')) === 'The tone', 'the caption');
        const play = await find(`${player} [data-ap=play]`);
        await play.click();
        await until_page((css) => document.querySelector(css).hasAttribute('data-playing')
          && document.querySelector(`${css} audio`).currentTime > 0.3, 'it plays', 10000, player);
        await h.screenshot('page-with-sound');
        await play.sendKeys(Key.SPACE);
        await until_page((css) => document.querySelector(`${css} audio`).paused && !document.querySelector(css).hasAttribute('data-playing'),
          'Space pauses it', 5000, player);
        await play.sendKeys(Key.ARROW_RIGHT);
        await until_page((css) => {
          const audio = document.querySelector(`${css} audio`);
          return audio.currentTime >= 5 && document.querySelector(`${css} [data-ap-now]`).getAttribute('data-t') === `0:0${Math.floor(audio.currentTime)}`;
        }, 'an arrow moves it on and the time follows', 5000, player);
        return undefined;
      }, { open_files: false });
    },
  };
}
