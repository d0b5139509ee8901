// The recording worklet: runs on the audio thread, reports the loudest
// sample about 30 times a second for the meter and, while a take records,
// hands the samples to the page in blocks of 4096.
const BLOCK = 4096;

class TakeCapture extends AudioWorkletProcessor {
  constructor() {
    super();
    this.recording = false;
    this.block = new Float32Array(BLOCK);
    this.filled = 0;
    this.peak = 0;
    this.since = 0;
    this.port.onmessage = (event) => {
      if (event.data === 'start') {
        this.filled = 0;
        this.recording = true;
      } else if (event.data === 'stop') {
        if (this.filled > 0)
          this.port.postMessage({ samples: this.block.slice(0, this.filled) });
        this.filled = 0;
        this.recording = false;
        this.port.postMessage({ stopped: true });
      }
    };
  }

  process(inputs) {
    const channel = inputs[0] && inputs[0][0];
    if (channel) {
      for (let i = 0; i < channel.length; i += 1) {
        const sample = channel[i];
        const loudness = Math.abs(sample);
        if (loudness > this.peak)
          this.peak = loudness;
        if (!this.recording)
          continue;
        this.block[this.filled] = sample;
        this.filled += 1;
        if (this.filled === BLOCK) {
          this.port.postMessage({ samples: this.block.slice(0, BLOCK) });
          this.filled = 0;
        }
      }
    }
    this.since += 128;
    if (this.since >= sampleRate / 30) {
      this.port.postMessage({ level: this.peak });
      this.peak = 0;
      this.since = 0;
    }
    return true;
  }
}

registerProcessor('take-capture', TakeCapture);
