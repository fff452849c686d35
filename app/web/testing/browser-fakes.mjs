// Stand-ins for the browser's sockets, peer connections and media in the page sandbox. Each
// records what the page does with it and lets a test play the other side: open or close a
// socket and deliver frames, move a peer connection through its states, deliver its data
// channels and candidates, end a captured track.

export class FakeWebSocket {
  constructor(world, url) {
    if (world.refuseSockets) throw new Error('refused');
    this.url = url;
    this.readyState = 0;
    this.sent = [];
    this.closed = false;
    world.sockets.push(this);
  }
  send(text) {
    if (this.readyState !== 1) throw new Error('not open');
    this.sent.push(JSON.parse(text));
  }
  close() {
    if (this.readyState === 3) return;
    this.closed = true;
    this.readyState = 3;
    // A socket that the page closes reports it later, as a browser does.
    queueMicrotask(() => this.onclose?.({}));
  }
  // The test's side.
  open() {
    this.readyState = 1;
    this.onopen?.({});
  }
  receive(message) {
    this.onmessage?.({ data: typeof message === 'string' ? message : JSON.stringify(message) });
  }
  drop() {
    this.readyState = 3;
    this.onclose?.({});
  }
  fail() {
    this.onerror?.({});
    this.drop();
  }
  types() {
    return this.sent.map((m) => m.t);
  }
}

export class FakeTrack {
  constructor(kind = 'video', label = 'screen:0:0') {
    this.kind = kind;
    this.label = label;
    this.readyState = 'live';
    this.enabled = true;
    this.muted = false;
    this.onended = null;
    this.endedListeners = [];
    this.stopped = false;
    this.contentHint = '';
    this.constraints = [];
  }
  async applyConstraints(constraints) {
    this.constraints.push(constraints);
  }
  addEventListener(type, fn) {
    if (type === 'ended') this.endedListeners.push(fn);
  }
  stop() {
    this.stopped = true;
    this.readyState = 'ended';
  }
  getSettings() {
    return { width: 1920, height: 1080 };
  }
  // The test's side: the capture ends by itself.
  end() {
    this.readyState = 'ended';
    this.onended?.();
    for (const fn of this.endedListeners) fn();
  }
}

let streamCount = 0;

export class FakeMediaStream {
  constructor(tracks = []) {
    this.tracks = [...tracks];
    this.id = 'stream' + ++streamCount;
  }
  getTracks() {
    return [...this.tracks];
  }
  getVideoTracks() {
    return this.tracks.filter((t) => t.kind === 'video');
  }
  getAudioTracks() {
    return this.tracks.filter((t) => t.kind === 'audio');
  }
}

export class FakeAudio {
  constructor(world) {
    this.world = world;
    this.srcObject = null;
    this.muted = false;
    this.volume = 1;
    this.sinkId = '';
    this.removed = false;
    world.audios.push(this);
  }
  play() {
    return Promise.resolve();
  }
  remove() {
    this.removed = true;
  }
  // An output the world says is gone is refused, as a browser refuses an unknown device.
  async setSinkId(id) {
    if (this.world.badSinks.has(id)) throw Object.assign(new Error('device not found'), { name: 'NotFoundError' });
    this.sinkId = id;
  }
}

// An automation parameter of an audio node: its value and every change scheduled on it.
function audioParam(value) {
  const events = [];
  const param = { value, events };
  for (const name of ['setValueAtTime', 'linearRampToValueAtTime', 'exponentialRampToValueAtTime']) {
    param[name] = (v, at) => (events.push([name, v, at]), param);
  }
  return param;
}

function audioNode(ctx, kind, fields = {}) {
  const node = {
    kind, ctx, outs: [],
    connect(to) {
      node.outs.push(to);
      return to;
    },
    disconnect() {
      node.outs = [];
    },
    ...fields,
  };
  ctx.nodes.push(node);
  return node;
}

// An audio context that records the graph the page builds. An analyser fed by a stream reads
// the stream's `level` (a square wave of that amplitude, so its root mean square is the level).
export class FakeAudioContext {
  constructor(world, options = {}) {
    this.options = options;
    this.sampleRate = options.sampleRate || 48000;
    this.state = 'running';
    this.currentTime = 0;
    this.sinkId = '';
    this.nodes = [];
    this.destination = audioNode(this, 'destination');
    this.audioWorklet = { modules: [], addModule: async (url) => void this.audioWorklet.modules.push(url) };
    world.audioContexts.push(this);
  }
  createMediaStreamSource(stream) {
    return audioNode(this, 'source', { stream });
  }
  createMediaStreamDestination() {
    return audioNode(this, 'streamDestination', { stream: new FakeMediaStream([new FakeTrack('audio', 'mix')]) });
  }
  createAnalyser() {
    const ctx = this;
    return audioNode(this, 'analyser', {
      fftSize: 2048,
      getFloatTimeDomainData(samples) {
        const source = ctx.nodes.find((n) => n.kind === 'source' && n.outs.includes(this));
        const level = Number(source?.stream?.level) || 0;
        for (let i = 0; i < samples.length; i++) samples[i] = i % 2 ? -level : level;
      },
    });
  }
  createGain() {
    return audioNode(this, 'gain', { gain: audioParam(1) });
  }
  createOscillator() {
    const node = audioNode(this, 'oscillator', { type: 'sine', frequency: audioParam(440), started: null, stopped: null });
    node.start = (at = 0) => (node.started = at);
    node.stop = (at = 0) => (node.stopped = at);
    return node;
  }
  async setSinkId(id) {
    this.sinkId = id;
  }
  async resume() {
    this.state = 'running';
  }
  async close() {
    this.state = 'closed';
  }
}

class FakeDataChannel {
  constructor(label, options = {}) {
    this.label = label;
    this.options = options;
    this.readyState = 'connecting';
    this.sent = [];
    this.bufferedAmount = 0;
    this.bufferedAmountLowThreshold = 0;
    this.listeners = {};
  }
  addEventListener(type, fn) {
    (this.listeners[type] ||= []).push(fn);
  }
  removeEventListener(type, fn) {
    this.listeners[type] = (this.listeners[type] || []).filter((f) => f !== fn);
  }
  // The test's side: the queue drained to its low mark.
  drained() {
    this.bufferedAmount = 0;
    for (const fn of [...(this.listeners.bufferedamountlow || [])]) fn({});
  }
  send(text) {
    if (this.readyState !== 'open') throw new Error('not open');
    this.sent.push(typeof text === 'string' ? JSON.parse(text) : text);
  }
  close() {
    this.readyState = 'closed';
  }
  // The test's side.
  open() {
    this.readyState = 'open';
    this.onopen?.({});
  }
  receive(message) {
    this.onmessage?.({ data: typeof message === 'string' ? message : JSON.stringify(message) });
  }
}

function transceiver(kind, init = {}, track = null) {
  return {
    kind,
    direction: init.direction || 'sendrecv',
    streams: init.streams || [],
    sender: {
      track,
      params: { encodings: [] },
      async replaceTrack(t) {
        this.track = t;
      },
      getParameters() {
        return JSON.parse(JSON.stringify(this.params));
      },
      async setParameters(params) {
        this.params = params;
      },
    },
    receiver: { track: new FakeTrack(kind, 'remote ' + kind) },
    codecs: null,
    setCodecPreferences(list) {
      this.codecs = list;
    },
  };
}

// An offer as a browser makes it for a session: video, the PC's sound, the voice.
export const SESSION_SDP = ['v=0', 'o=- 1 2 IN IP4 127.0.0.1', 's=-', 't=0 0', 'a=group:BUNDLE 0 1 2',
  'm=video 9 UDP/TLS/RTP/SAVPF 96', 'a=mid:0', 'a=rtpmap:96 VP8/90000',
  'm=audio 9 UDP/TLS/RTP/SAVPF 111', 'a=mid:1', 'a=rtpmap:111 opus/48000/2', 'a=fmtp:111 minptime=10;useinbandfec=1',
  'm=audio 9 UDP/TLS/RTP/SAVPF 111', 'a=mid:2', 'a=rtpmap:111 opus/48000/2', 'a=fmtp:111 minptime=10;useinbandfec=1',
  'm=application 9 UDP/DTLS/SCTP webrtc-datachannel', 'a=mid:3', ''].join('\r\n');

export class FakePeerConnection {
  constructor(world, config) {
    this.world = world;
    this.config = { ...config };
    this.transceivers = [];
    this.channels = [];
    this.candidates = [];
    this.localDescription = null;
    this.remoteDescription = null;
    this.connectionState = 'new';
    this.iceConnectionState = 'new';
    this.closed = false;
    this.offers = [];
    this.stats = [];
    this.added = [];
    world.pcs.push(this);
  }
  getConfiguration() {
    return { ...this.config };
  }
  setConfiguration(config) {
    this.config = { ...config };
  }
  addTransceiver(trackOrKind, init) {
    const track = typeof trackOrKind === 'string' ? null : trackOrKind;
    const tx = transceiver(track ? track.kind : trackOrKind, init, track);
    this.transceivers.push(tx);
    return tx;
  }
  getTransceivers() {
    return [...this.transceivers];
  }
  addTrack(track, ...streams) {
    const tx = transceiver(track.kind, { direction: 'sendrecv', streams }, track);
    this.transceivers.push(tx);
    return tx.sender;
  }
  getSenders() {
    return this.transceivers.map((tx) => tx.sender);
  }
  createDataChannel(label, options) {
    const dc = new FakeDataChannel(label, options);
    this.channels.push(dc);
    return dc;
  }
  async createOffer(options = {}) {
    this.offers.push(options);
    return { type: 'offer', sdp: SESSION_SDP };
  }
  async createAnswer() {
    return { type: 'answer', sdp: SESSION_SDP };
  }
  async setLocalDescription(desc) {
    this.localDescription = { type: desc.type, sdp: desc.sdp };
  }
  async setRemoteDescription(desc) {
    await null;
    if (desc.type === 'offer' && !this.transceivers.length) {
      for (const kind of ['video', 'audio', 'audio']) this.transceivers.push(transceiver(kind, { direction: 'recvonly' }));
    }
    this.remoteDescription = { type: desc.type, sdp: desc.sdp };
  }
  async addIceCandidate(candidate) {
    if (!this.remoteDescription) throw new Error('no remote description');
    this.candidates.push(candidate);
  }
  // The test's side: a track arrives from the other end.
  receiveTrack(track) {
    this.ontrack?.({ track });
  }
  async getStats() {
    return new Map(this.stats.map((r, i) => [String(i), r]));
  }
  close() {
    this.closed = true;
    this.connectionState = 'closed';
  }
  // The test's side.
  setState(state) {
    this.connectionState = state;
    this.onconnectionstatechange?.({});
  }
  gather(candidate) {
    this.onicecandidate?.({ candidate });
  }
  offerChannel(label) {
    const dc = new FakeDataChannel(label);
    this.ondatachannel?.({ channel: dc });
    return dc;
  }
}

// The worklet node of the page's PC sound: what the page posts to its port is kept.
export function FakeAudioWorkletNode(context, name, options) {
  const received = [];
  return audioNode(context, 'worklet', {
    name, options, received,
    port: { postMessage: (data, transfer) => received.push({ data, transfer }) },
  });
}

// The video codecs a browser offers, in its own order.
export const VIDEO_CODECS = [
  { mimeType: 'video/VP8', clockRate: 90000 },
  { mimeType: 'video/rtx', clockRate: 90000, sdpFmtpLine: 'apt=96' },
  { mimeType: 'video/VP9', clockRate: 90000, sdpFmtpLine: 'profile-id=0' },
  { mimeType: 'video/H264', clockRate: 90000, sdpFmtpLine: 'level-asymmetry-allowed=1;packetization-mode=0;profile-level-id=42001f' },
  { mimeType: 'video/H264', clockRate: 90000, sdpFmtpLine: 'level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42001f' },
  { mimeType: 'video/AV1', clockRate: 90000 },
  { mimeType: 'video/red', clockRate: 90000 },
  { mimeType: 'video/ulpfec', clockRate: 90000 },
  { mimeType: 'video/H264', clockRate: 90000, sdpFmtpLine: 'level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=640034' },
];

// The globals a page sees, sharing one record of what was made: `world`.
export function browserFakes(world) {
  world.sockets = [];
  world.pcs = [];
  world.captures = [];
  world.refuseSockets = false;
  world.audios = [];
  world.audioContexts = [];
  world.badSinks = new Set();
  // The devices the browser lists, and what opening a microphone does: `world.openMic(constraints)`
  // returns a stream or throws (by default a stream with one live track of the chosen device).
  world.devices = [];
  world.micCalls = [];
  world.openMic = (constraints) => {
    const exact = constraints.audio && constraints.audio.deviceId && constraints.audio.deviceId.exact;
    const device = world.devices.find((d) => d.kind === 'audioinput' && d.deviceId === (exact || 'default'));
    return new FakeMediaStream([new FakeTrack('audio', device ? device.label : 'Micrófono')]);
  };
  world.deviceListeners = [];
  world.keyboardLocks = [];
  // Elements watched for their size: world.resized(element) runs the callbacks watching it.
  world.sizeWatchers = [];
  world.resized = (element) => {
    for (const w of world.sizeWatchers) if (w.targets.includes(element)) w.callback([{ target: element }]);
  };
  return {
    ResizeObserver: class {
      constructor(callback) {
        this.callback = callback;
        this.targets = [];
        world.sizeWatchers.push(this);
      }
      observe(element) {
        this.targets.push(element);
      }
    },
    AudioWorkletNode: FakeAudioWorkletNode,
    WebSocket: class extends FakeWebSocket {
      constructor(url) {
        super(world, url);
      }
    },
    RTCPeerConnection: class extends FakePeerConnection {
      constructor(config) {
        super(world, config);
      }
    },
    RTCRtpReceiver: { getCapabilities: (kind) => (kind === 'video' ? { codecs: VIDEO_CODECS } : null) },
    MediaStream: FakeMediaStream,
    Audio: class extends FakeAudio {
      constructor() {
        super(world);
      }
    },
    AudioContext: class extends FakeAudioContext {
      constructor(options) {
        super(world, options);
      }
    },
    queueMicrotask,
    keyboard: {
      lock: async () => world.keyboardLocks.push('lock'),
      unlock: () => world.keyboardLocks.push('unlock'),
    },
    mediaDevices: {
      // The capture waits for the test: world.captures holds { options, resolve, reject }.
      getDisplayMedia: (options) => new Promise((resolve, reject) => world.captures.push({ options, resolve, reject })),
      enumerateDevices: async () => world.devices.map((d) => ({ ...d })),
      getUserMedia: async (constraints) => {
        world.micCalls.push(constraints);
        return world.openMic(constraints);
      },
      addEventListener: (type, fn) => {
        if (type === 'devicechange') world.deviceListeners.push(fn);
      },
    },
  };
}
