// The host PC's own sound for a session: the program streams it from /api/audio as raw 16-bit
// stereo PCM; an audio worklet plays it into a media-stream destination whose track goes on
// the session's PC-sound sender.

// The worklet that plays the received samples. It keeps at most half a second queued (older
// arrays are dropped, the newest always kept), so the sound never lags further behind, and
// plays silence while nothing is queued.
const PCM_WORKLET = `
class VantriPcm extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.pos = 0;
    this.queued = 0;
    this.port.onmessage = (ev) => this.take(ev.data);
  }
  take(samples) {
    this.queue.push(samples);
    this.queued += samples.length;
    while (this.queued > sampleRate * 0.5 * 2 && this.queue.length > 1) {
      this.queued -= this.queue.shift().length - this.pos;
      this.pos = 0;
    }
  }
  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out[1] || left;
    for (let i = 0; i < left.length; i++) {
      const samples = this.queue[0];
      if (!samples) {
        left[i] = 0;
        right[i] = 0;
        continue;
      }
      left[i] = samples[this.pos] / 32768;
      right[i] = samples[this.pos + 1] / 32768;
      this.pos += 2;
      this.queued -= 2;
      if (this.pos >= samples.length) {
        this.queue.shift();
        this.pos = 0;
      }
    }
    return true;
  }
}
registerProcessor('vantri-pcm', VantriPcm);
`;

const PCM_FRAME_BYTES = 4;                    // one stereo frame: two 16-bit samples

// A body piece joined after the bytes the previous piece left over: the whole frames as 16-bit
// samples, and the 1 to 3 bytes that wait for the next piece (no sample is ever split).
function pcmFrames(rest, piece) {
  const all = new Uint8Array(rest.length + piece.length);
  all.set(rest);
  all.set(piece, rest.length);
  const whole = all.length - (all.length % PCM_FRAME_BYTES);
  const samples = new Int16Array(whole / 2);
  new Uint8Array(samples.buffer).set(all.subarray(0, whole));
  return { samples, rest: all.slice(whole) };
}

// Reads the body to its end and hands every whole frame to the worklet; a read error ends it
// silently.
async function pumpPcm(reader, port) {
  let rest = new Uint8Array(0);
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      const out = pcmFrames(rest, value);
      rest = out.rest;
      if (out.samples.length) port.postMessage(out.samples, [out.samples.buffer]);
    }
  } catch {}
}

// Opens the PC's sound: { track, stop }, or a failure ("sin audio" when the program sends no
// sound stream).
async function nativeAudio() {
  const abort = new AbortController();
  let context = null;
  try {
    const r = await fetch('/api/audio?t=' + encodeURIComponent(TOKEN), { cache: 'no-store', signal: abort.signal });
    if (!r.ok || !r.body || !String(r.headers.get('Content-Type') || '').includes('octet')) throw new Error('sin audio');
    const rate = Number(r.headers.get('X-Hz')) || 48000;
    context = new AudioContext({ sampleRate: rate, latencyHint: 'interactive' });
    const url = URL.createObjectURL(new Blob([PCM_WORKLET], { type: 'text/javascript' }));
    try {
      await context.audioWorklet.addModule(url);
    } finally {
      URL.revokeObjectURL(url);
    }
    const node = new AudioWorkletNode(context, 'vantri-pcm', { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
    const dest = context.createMediaStreamDestination();
    dest.channelCount = 2;
    node.connect(dest);
    pumpPcm(r.body.getReader(), node.port);
    const opened = context;
    return {
      track: dest.stream.getAudioTracks()[0],
      stop: () => {
        abort.abort();
        opened.close().catch(() => {});
      },
    };
  } catch (e) {
    abort.abort();
    if (context) context.close().catch(() => {});
    throw e;
  }
}
