// The page body: one scrolling column of the page's elements with the
// minimap down its right.
import './page.css';
import { onCleanup, onMount } from 'solid-js';
import { PageElements, type TimelineBlocks } from '../components/PageElements';
import type { SharedCore } from '../lib/core';
import type { KeyedElement } from '../marks/page_elements';
import { mount_minimap } from '../minimap/minimap';
import { load_media_near } from './near_media';
import type { App } from '../state/app';

export function PageBody(props: { app: App; core: SharedCore; folder: string; elements: KeyedElement[]; blocks?: TimelineBlocks }) {
  let scroller!: HTMLDivElement;
  let page!: HTMLDivElement;
  let minimap!: HTMLDivElement;
  let drawing!: HTMLDivElement;
  let holder!: HTMLDivElement;
  let box!: HTMLDivElement;
  onMount(() => {
    const dispose = mount_minimap({ scroller, page, minimap, drawing, holder, box });
    const stop_media = load_media_near(scroller, page);
    onCleanup(() => {
      stop_media();
      dispose();
    });
  });
  return (
    <div class="page-body" data-testid="page">
      <div class="page-scroll" ref={scroller}>
        <div class="page-doc" data-full-group="" ref={page}>
          <PageElements app={props.app} core={props.core} folder={props.folder} elements={props.elements} blocks={props.blocks} />
        </div>
      </div>
      <div class="minimap" data-testid="minimap" aria-hidden="true" ref={minimap}>
        <div class="minimap-drawing" ref={drawing}>
          <div class="minimap-page" inert ref={holder} />
        </div>
        <div class="minimap-box" ref={box} />
      </div>
    </div>
  );
}
