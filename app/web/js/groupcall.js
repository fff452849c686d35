// The group call: a voice call of up to 8 people who meet by a six-character code. The
// signalling server's "/call/" + code socket introduces the members and carries their
// signalling; the voices go directly between every two members (a full mesh), each pair with a
// peer connection of its own. The member who arrives offers to everyone already there.

let CALLX = null;                             // the group call, with its microphone and members
let CALL_OPENING = false;                     // a call is being started (microphone, socket)
let CALL_UNLOAD = false;                      // the page's unload ends the call

const CODE_CHARS = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
const CALL_METER_MS = 120;
const CALL_TALK_RMS = 0.02;
const CALL_NOTICE_MS = 6000;

// A new code: six characters from the browser's random source.
function randCode() {
  return Array.from(crypto.getRandomValues(new Uint32Array(6)), (n) => CODE_CHARS[n % 32]).join('');
}

// A typed code, trimmed and in capitals, when it is six letters or digits; else null.
function callCodeOk(text) {
  const code = String(text ?? '').trim().toUpperCase();
  return /^[A-Z0-9]{6}$/.test(code) ? code : null;
}

function callCreate() {
  return callStart(randCode(), true);
}

function callJoin() {
  const code = callCodeOk($('#callCode').value);
  if (!code) {
    toast(t('callBadCode'));
    return;
  }
  $('#callCode').value = code;
  return callStart(code, false);
}

async function callStart(code, create) {
  if (CALLX || CALL_OPENING) return;
  CALL_OPENING = true;
  let mic;
  try {
    mic = await getMic();
  } finally {
    CALL_OPENING = false;
  }
  if (!mic) return;
  if (CALLX) {
    stopTracks(mic);
    return;
  }
  const c = {
    code, create: !!create, mic, peers: {}, me: null, host: null, ice: [], muted: false, deaf: false, talk: false,
    ws: null, ping: null, ac: null, an: null, meterT: null, opened: false,
  };
  CALLX = c;
  try {
    c.ws = new WebSocket(wsUrl('/call/' + code));
  } catch {
    toast(t('srvDown'));
    callLeave();
    return;
  }
  c.ws.onopen = () => {
    c.opened = true;
    wsSend(c.ws, { t: 'join', name: ID.nombre, create: c.create });
  };
  c.ws.onmessage = (ev) => {
    const m = readFrame(ev.data);
    if (m && CALLX === c) callMsg(m);
  };
  c.ws.onclose = () => {
    if (CALLX !== c) return;
    if (!c.opened) toast(t('srvDown'));
    callLeave();
  };
  c.ping = setInterval(() => wsSend(c.ws, { t: 'ping' }), PING_MS);
  if (!CALL_UNLOAD) {
    CALL_UNLOAD = true;
    window.addEventListener('pagehide', callUnload);
  }
  callMeter();
  postOrNull('/api/llamada', { activa: true });
  renderCall();
}

function callSend(message) {
  if (CALLX) wsSend(CALLX.ws, message);
}

// The frames of the call's socket.
function callMsg(m) {
  const c = CALLX;
  if (m.t === 'welcome') {
    c.me = String(m.id ?? '');
    c.host = String(m.host ?? '');
    c.ice = Array.isArray(m.iceServers) ? m.iceServers : [];
    for (const p of Array.isArray(m.peers) ? m.peers : []) if (p && p.id !== undefined) callPeer(String(p.id), p.name, true);
  } else if (m.t === 'peer-join') {
    const p = m.peer || {};
    if (p.id !== undefined && !c.peers[String(p.id)]) callPeer(String(p.id), p.name, false);
  } else if (m.t === 'signal') {
    callSignal(c, m);
  } else if (m.t === 'state') {
    const peer = c.peers[String(m.id ?? '')];
    if (peer) {
      peer.talk = m.talk === true;
      peer.muted = m.muted === true;
    }
  } else if (m.t === 'peer-leave') {
    callForget(c, String(m.id ?? ''));
    if (m.host !== undefined) c.host = String(m.host);
  } else if (m.t === 'notfound' || m.t === 'full' || m.t === 'kicked') {
    toast(t({ notfound: 'callNotFound', full: 'callFull', kicked: 'callKicked' }[m.t]), CALL_NOTICE_MS);
    callLeave();
    return;
  } else {
    return;
  }
  renderCall();
}

// The connection to one member; the initiator offers.
function callPeer(id, name, initiator) {
  const c = CALLX;
  if (!c || !id || id === c.me) return null;
  if (c.peers[id]) return c.peers[id];
  const pc = new RTCPeerConnection({ iceServers: c.ice.length ? c.ice : BUILTIN_ICE });
  const audio = audioOut();
  audio.muted = c.deaf;
  const peer = { id, name: String(name ?? ''), pc, talk: false, muted: false, vol: 1, audio, iceq: [], signals: Promise.resolve() };
  c.peers[id] = peer;
  for (const track of c.mic.getAudioTracks()) pc.addTrack(track, c.mic);
  pc.ontrack = (ev) => {
    audio.srcObject = (ev.streams && ev.streams[0]) || new MediaStream([ev.track]);
  };
  pc.onicecandidate = (ev) => {
    if (CALLX === c && ev.candidate && ev.candidate.candidate) {
      callSend({ t: 'signal', to: id, data: { ice: ev.candidate.toJSON ? ev.candidate.toJSON() : ev.candidate } });
    }
  };
  pc.onconnectionstatechange = () => {
    if (CALLX === c && c.peers[id] === peer) renderCall();
  };
  if (initiator) peer.signals = peer.signals.then(() => callOffer(c, peer));
  return peer;
}

async function callOffer(c, peer) {
  try {
    const offer = await peer.pc.createOffer();
    if (!callLive(c, peer)) return;
    await peer.pc.setLocalDescription({ type: 'offer', sdp: mungeVoice(offer.sdp) });
    if (!callLive(c, peer)) return;
    callSend({ t: 'signal', to: peer.id, data: { sdp: { type: 'offer', sdp: peer.pc.localDescription.sdp } } });
  } catch (e) {
    console.warn('group call offer failed', e);
  }
}

function callLive(c, peer) {
  return CALLX === c && c.peers[peer.id] === peer;
}

// Signalling from a member, applied one payload at a time in arrival order; a member not yet
// known is connected as the answering side.
function callSignal(c, m) {
  const from = String(m.from ?? '');
  const data = m.data;
  if (!data || typeof data !== 'object') return;
  const peer = c.peers[from] || callPeer(from, m.name, false);
  if (!peer) return;
  peer.signals = peer.signals.then(() => callApply(c, peer, data));
}

async function callApply(c, peer, data) {
  if (!callLive(c, peer)) return;
  const pc = peer.pc;
  try {
    if (data.sdp) {
      await pc.setRemoteDescription(data.sdp);
      if (!callLive(c, peer)) return;
      for (const candidate of peer.iceq.splice(0)) await pc.addIceCandidate(candidate).catch(() => {});
      if (data.sdp.type !== 'offer') return;
      const answer = await pc.createAnswer();
      if (!callLive(c, peer)) return;
      await pc.setLocalDescription({ type: 'answer', sdp: mungeVoice(answer.sdp) });
      if (!callLive(c, peer)) return;
      callSend({ t: 'signal', to: peer.id, data: { sdp: { type: 'answer', sdp: pc.localDescription.sdp } } });
    } else if (data.ice) {
      if (!pc.remoteDescription) peer.iceq.push(data.ice);
      else await pc.addIceCandidate(data.ice).catch(() => {});
    }
  } catch (e) {
    console.warn('group call signalling failed', e);
  }
}

function callForget(c, id) {
  const peer = c.peers[id];
  if (!peer) return;
  delete c.peers[id];
  callHangPeer(peer);
}

function callHangPeer(peer) {
  try {
    peer.pc.close();
  } catch {}
  peer.audio.srcObject = null;
  peer.audio.remove();
}

// The microphone's level every 120 ms: the meter, and whether this member is talking, which
// the others are told when it changes. Started again when the microphone is replaced.
function callMeter() {
  const c = CALLX;
  if (!c) return;
  clearInterval(c.meterT);
  callMeterSource(c);
  c.meterT = setInterval(() => callMeterTick(c), CALL_METER_MS);
}

function callMeterSource(c) {
  try {
    if (!c.ac) c.ac = new AudioContext();
    if (c.an && c.an.stream === c.mic) return;
    if (c.an) c.an.node.disconnect();
    const node = c.ac.createAnalyser();
    node.fftSize = 512;
    c.ac.createMediaStreamSource(c.mic).connect(node);
    c.an = { node, stream: c.mic, samples: new Float32Array(512) };
  } catch {
    c.an = null;
  }
}

function callRms(c) {
  if (!c.an) return 0;
  const { node, samples } = c.an;
  node.getFloatTimeDomainData(samples);
  let sum = 0;
  for (const v of samples) sum += v * v;
  return Math.sqrt(sum / samples.length);
}

function callMeterTick(c) {
  if (CALLX !== c) return;
  const rms = c.muted ? 0 : callRms(c);
  const bar = $('#callMeter').querySelector('i');
  if (bar) bar.style.width = Math.round(Math.min(100, rms * 400)) + '%';
  const talk = !c.muted && rms > CALL_TALK_RMS;
  if (talk === c.talk) return;
  c.talk = talk;
  callSend({ t: 'state', talk, muted: c.muted });
  renderCall();
}

function callMute() {
  const c = CALLX;
  if (!c) return;
  c.muted = !c.muted;
  for (const track of c.mic.getAudioTracks()) track.enabled = !c.muted;
  c.talk = false;
  callSend({ t: 'state', talk: false, muted: c.muted });
  renderCall();
}

function callDeaf() {
  const c = CALLX;
  if (!c) return;
  c.deaf = !c.deaf;
  for (const peer of Object.values(c.peers)) peer.audio.muted = c.deaf;
  renderCall();
}

// A member's volume, from the slider's 0 to 100.
function callVol(id, v) {
  const peer = CALLX && CALLX.peers[id];
  if (!peer) return;
  peer.vol = Math.max(0, Number(v) || 0) / 100;
  peer.audio.volume = Math.min(1, peer.vol);
}

// Only the call's host may remove a member.
function callKick(id) {
  const c = CALLX;
  if (c && c.host === c.me && c.peers[id]) callSend({ t: 'kick', id });
}

function callLeave() {
  if (!callEnd()) return;
  postOrNull('/api/llamada', { activa: false });
  renderCall();
}

// The page goes away: the call ends, and the program hears of it even as the page unloads.
function callUnload() {
  if (!callEnd()) return;
  try {
    fetch('/api/llamada', {
      method: 'POST', keepalive: true, headers: { 'Content-Type': 'application/json', 'X-Token': TOKEN }, body: JSON.stringify({ activa: false }),
    }).catch(() => {});
  } catch {}
}

// Forgets the call and lets go of everything it holds; gives the call that ended, if any.
function callEnd() {
  const c = CALLX;
  if (!c) return null;
  CALLX = null;
  clearInterval(c.ping);
  clearInterval(c.meterT);
  for (const peer of Object.values(c.peers)) callHangPeer(peer);
  c.peers = {};
  stopTracks(c.mic);
  if (c.ac) c.ac.close().catch(() => {});
  try {
    if (c.ws) c.ws.close();
  } catch {}
  return c;
}
