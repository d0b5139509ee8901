// What a page draws inside its video and scenes blocks.
import type { TimelineBlocks } from '../components/PageElements';
import './timeline.css';
import { ScenesBlock } from './ScenesBlock';
import { VideoBlock } from './VideoBlock';

export const timeline_blocks: TimelineBlocks = {
  video: (path, repeat) => <VideoBlock path={path} repeat={repeat} />,
  scenes: (path) => <ScenesBlock path={path} />,
};
