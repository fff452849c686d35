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
    this.onended = null;
    this.stopped = false;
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
  }
}

export class FakeMediaStream {
  constructor(tracks = []) {
    this.tracks = [...tracks];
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
  constructor() {
    this.srcObject = null;
    this.muted = false;
    this.removed = false;
  }
  play() {
    return Promise.resolve();
  }
  remove() {
    this.removed = true;
  }
}

class FakeDataChannel {
  constructor(label, options = {}) {
    this.label = label;
    this.options = options;
    this.readyState = 'connecting';
    this.sent = [];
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
      async replaceTrack(t) {
        this.track = t;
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
  return {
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
    Audio: FakeAudio,
    queueMicrotask,
    mediaDevices: {
      // The capture waits for the test: world.captures holds { options, resolve, reject }.
      getDisplayMedia: (options) => new Promise((resolve, reject) => world.captures.push({ options, resolve, reject })),
    },
  };
}
