// A pass-through worklet: loading it checks that module scripts are served
// with a script content type to the audio worklet as well.
class TakeProcessor extends AudioWorkletProcessor {
  process() {
    return true;
  }
}
registerProcessor("take-processor", TakeProcessor);
