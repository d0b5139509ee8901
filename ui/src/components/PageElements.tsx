// A page's element list drawn in its document column, keyed so that an
// element that did not change keeps its DOM (a playing video, a loaded
// picture, an open sound player).
import { Key } from '@solid-primitives/keyed';
import { createMemo, createRenderEffect, type JSX } from 'solid-js';
import type { SharedCore } from '../lib/core';
import { follow_markdown_link } from '../markdown/follow';
import type { KeyedElement, PageElement } from '../marks/page_elements';
import type { App } from '../state/app';
import { ComponentView } from './ComponentView';
import { patch_html, patch_parts } from './html_patch';

/** What the timeline views draw inside a video or scenes block. */
export interface TimelineBlocks {
  video?: (path: string, repeat: boolean) => JSX.Element;
  scenes?: (path: string) => JSX.Element;
}

type HtmlElement = Extract<PageElement, { kind: 'Html' }>;

function MarkdownView(props: { app: App; core: SharedCore; folder: string; html: () => HtmlElement }) {
  let article!: HTMLElement;
  const view = <article class="markdown" ref={article} onClick={follow_markdown_link(props.app, props.core, props.folder)} /> as HTMLElement;
  createRenderEffect(() => {
    const given = props.html();
    if (given.parts)
      patch_parts(article, given.parts);
    else
      patch_html(article, given.html);
    article.hidden = !article.firstChild;
  });
  return view;
}

function ElementView(props: { app: App; core: SharedCore; folder: string; element: PageElement; blocks?: TimelineBlocks }) {
  const element = props.element;
  switch (element.kind) {
    case 'Html':
      return <MarkdownView app={props.app} core={props.core} folder={props.folder} html={() => props.element as HtmlElement} />;
    case 'Video':
      return <div class="video-block" data-testid="video-block" data-timeline-path={element.path}>{props.blocks?.video?.(element.path, element.repeat)}</div>;
    case 'Scenes':
      return <div class="scenes-block" data-testid="timeline" data-timeline-path={element.path}>{props.blocks?.scenes?.(element.path)}</div>;
    case 'Component':
      return <ComponentView app={props.app} core={props.core} folder={props.folder} component={element.component} />;
  }
}

// The HTML fragments keep their place's view when their text changes, and
// bring its content up to date in place; the other elements keep their
// view only while they are unchanged.
function by_place(elements: readonly KeyedElement[]): { place: string; item: KeyedElement }[] {
  let fragments = 0;
  return elements.map((item) => ({ place: item.element.kind === 'Html' ? `html#${(fragments += 1)}` : item.key, item }));
}

export function PageElements(props: { app: App; core: SharedCore; folder: string; elements: KeyedElement[]; blocks?: TimelineBlocks }) {
  const places = createMemo(() => by_place(props.elements));
  return (
    <Key each={places()} by={(entry) => entry.place}>
      {(entry) => <ElementView app={props.app} core={props.core} folder={props.folder} element={entry().item.element} blocks={props.blocks} />}
    </Key>
  );
}
