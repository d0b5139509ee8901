// Clicks on links inside rendered Markdown (and the links and upload
// components): web addresses open in the system's browser, project paths
// are revealed in the files tree, anything else does nothing. The page
// itself never navigates.

import type { SharedCore } from '../lib/core';
import type { App } from '../state/app';
import { scheme_of } from './scheme';

export function follow_markdown_link(app: App, core: SharedCore, folder: string): (event: MouseEvent) => void {
  return (event) => {
    const target = event.target;
    const link = target instanceof Element ? target.closest('a') : null;
    if (!link)
      return;
    event.preventDefault();
    const href = link.getAttribute('href') ?? '';
    const scheme = scheme_of(href);
    if (scheme === 'http' || scheme === 'https') {
      void app.open_web_link(href);
      return;
    }
    if (scheme !== undefined)
      return;
    const path = core.resolve_page_link(folder, href);
    if (path !== undefined)
      void app.reveal_path(path);
  };
}
