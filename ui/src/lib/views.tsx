// The views the page draws in the root's and the workspace's places. What
// other modules draw in the main column (the recording view; the timeline
// views in the video and scenes blocks of a page, which the page views
// take by default) goes into `viewer_slots`.

import { PagesPanel } from '../panel/PagesPanel';
import { Sidebar } from '../projects/Sidebar';
import { WelcomePage } from '../projects/WelcomePage';
import { SettingsPage } from '../settings/SettingsPage';
import { ConnectPanel } from '../connect/ConnectPanel';
import { FullScreenView } from '../full_screen/FullScreenView';
import { RecordingView } from '../recording/RecordingView';
import { DragGhost } from '../tree/DragGhost';
import { FilesPanel } from '../tree/FilesPanel';
import { Viewer, type ViewerSlots } from '../viewer/Viewer';
import type { RootViews } from './Root';

export const viewer_slots: ViewerSlots = { recording: (path) => <RecordingView path={path} /> };

export function app_views(slots: ViewerSlots = viewer_slots): RootViews {
  return {
    welcome: () => <WelcomePage />,
    sidebar: () => <Sidebar />,
    panel: () => <PagesPanel />,
    view: () => <Viewer slots={slots} />,
    files: () => <FilesPanel />,
    settings_page: () => <SettingsPage />,
    drag_ghost: () => <DragGhost />,
    connect_panel: () => <ConnectPanel />,
    full_screen: () => <FullScreenView />,
  };
}
