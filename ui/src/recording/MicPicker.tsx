// The microphone picker of the recording's toolbar: the microphone's
// state as an icon, the device list and the level meter.
import { For, createEffect, onCleanup } from 'solid-js';
import { Icon } from '../components/Icon';
import { mic_paint, mic_shows_off, mic_status_text, mic_stop_painting } from './mic';
import type { RecordingCtx } from './session';

// The chosen option carries the selected attribute as well as the property:
// the property alone leaves the markup silent on which device is chosen.
declare module 'solid-js' {
  namespace JSX {
    interface ExplicitBoolAttributes { selected: boolean }
  }
}

export function MicPicker(props: { ctx: RecordingCtx }) {
  const mic = () => props.ctx.mic;
  let meter: HTMLSpanElement | undefined;
  createEffect(() => {
    const open = mic().state().kind === 'Open';
    const handle = mic().handle();
    if (meter && open && handle !== undefined)
      mic_paint(meter, handle);
    else
      mic_stop_painting();
  });
  onCleanup(mic_stop_painting);
  return (
    <div class="mic-picker" title={mic_status_text(mic().state())}>
      <span class="mic-icon" classList={{ off: mic_shows_off(mic().state()) }}><Icon name="mic" /></span>
      <select class="mic-select" data-testid="mic-select" disabled={props.ctx.session().kind !== 'Idle'}
        onChange={(event) => mic().choose_microphone(event.currentTarget.value)}>
        <option value="" selected={mic().chosen() === ''} bool:selected={mic().chosen() === ''}>Default microphone</option>
        <For each={mic().microphones()}>
          {(device) => <option value={device.id} selected={mic().chosen() === device.id}
            bool:selected={mic().chosen() === device.id}>{device.label}</option>}
        </For>
      </select>
      <span class="meter" data-testid="meter" ref={meter}><i /></span>
    </div>
  );
}
