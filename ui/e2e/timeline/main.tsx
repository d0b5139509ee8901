// The front end as the window starts it, with a stand-in for the viewer
// that mounts the timeline page and the text view the way the viewer does,
// the full-screen view, and the stand-in shell's timeline requests.
import '../../src/styles/theme.css';
import '../../src/overlay/overlay.css';
import './viewer.css';
import { Match, Switch } from 'solid-js';
import { FullScreenView } from '../../src/full_screen/FullScreenView';
import { start } from '../../src/lib/start';
import { TimelinePage } from '../../src/page/TimelinePage';
import { use_app } from '../../src/state/context';
import { TextView } from '../../src/text/TextView';
import { page_double } from '../host_double';
import { install_stand_in_shell } from './stand_in_shell';

function StandInViewer() {
  const app = use_app();
  return (
    <Switch fallback={<div />}>
      <Match when={app.selected()?.kind === 'timeline' && app.selected()} keyed>{(entry) => <TimelinePage entry={entry} />}</Match>
      <Match when={app.selected()?.media === 'text' && app.selected()} keyed>{(entry) => <TextView entry={entry} />}</Match>
    </Switch>
  );
}

install_stand_in_shell(window.__TARNWICK__!, page_double(), JSON.parse(sessionStorage.getItem('mock-scenario') ?? '{}'));
start({ views: { view: () => <StandInViewer />, full_screen: () => <FullScreenView /> } });
