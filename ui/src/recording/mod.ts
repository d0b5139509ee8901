// The recording view and what it is made of, for the viewer to mount.
export { RecordingView } from './RecordingView';
export { type TakePlayback, use_take_playback } from './playback';
