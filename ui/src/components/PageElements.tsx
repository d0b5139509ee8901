// A page's element list drawn in its document column, keyed so that an
// element that did not change keeps its DOM (a playing video, a loaded
// picture, an open sound player).
import { Key } from '@solid-primitives/keyed';
import type { JSX } from 'solid-js';
import type { SharedCore } from '../lib/core';
import { follow_markdown_link } from '../markdown/follow';
import type { KeyedElement, PageElement } from '../marks/page_elements';
import type { App } from '../state/app';
import { ComponentView } from './ComponentView';

/** What the timeline views draw inside a video or scenes block. */
export interface TimelineBlocks {
  video?: (path: string, repeat: boolean) => JSX.Element;
  scenes?: (path: string) => JSX.Element;
}

function ElementView(props: { app: App; core: SharedCore; folder: string; element: PageElement; blocks?: TimelineBlocks }) {
  const element = props.element;
  switch (element.kind) {
    case 'Html':
      return <article class="markdown" innerHTML={element.html} onClick={follow_markdown_link(props.app, props.core, props.folder)} />;
    case 'Video':
      return <div class="video-block" data-testid="video-block" data-timeline-path={element.path}>{props.blocks?.video?.(element.path, element.repeat)}</div>;
    case 'Scenes':
      return <div class="scenes-block" data-testid="timeline" data-timeline-path={element.path}>{props.blocks?.scenes?.(element.path)}</div>;
    case 'Component':
      return <ComponentView app={props.app} core={props.core} folder={props.folder} component={element.component} />;
  }
}

export function PageElements(props: { app: App; core: SharedCore; folder: string; elements: KeyedElement[]; blocks?: TimelineBlocks }) {
  return (
    <Key each={props.elements} by={(item) => item.key}>
      {(item) => <ElementView app={props.app} core={props.core} folder={props.folder} element={item().element} blocks={props.blocks} />}
    </Key>
  );
}
