// Support sessions and their peer connections: the records, the ICE servers and policies, the
// signalling glue with its queues of early messages, the data channels, the connection timers
// with the one retry through the TURN relay, the diagnostic lines and the end of a session.
//
// Only the host PC offers; the technician answers. Every asynchronous step may interleave with
// incoming messages, so every handler first checks that the session is not dead and still owns
// the same peer connection; signalling that arrives before the peer connection exists waits in
// `sigq`, candidates that arrive before the remote description in `iceq`.

let HSES = null;                              // the session in which this PC gets support
let TS = new Map();                           // sessions in which this PC gives support, by key
let CUR = null;                               // key of the session shown in the viewer
let SESN = 0;                                 // numbers the session keys of both roles
const MAX_TS = 8;

const CONNECT_MS = 18000;                     // before the relay is tried (when there is one)
const CONNECT_ALONE_MS = 35000;               // without a relay to try, or after trying it
const RELAY_MS = 30000;
const LOST_GRACE_MS = 12000;

function anySes() {
  return !!HSES || TS.size > 0;
}

function curS() {
  return TS.get(CUR) || null;
}

function sesByK(k) {
  if (HSES && HSES.k === k) return HSES;
  return TS.get(k) || null;
}

function newSession(role, fields) {
  SESN++;
  return {
    k: (role === 'host' ? 'h' : 't') + SESN, role, sid: null, peer: '', peerId: '', ice: [],
    pc: null, dc: {}, ws: null, accepted: false, connected: false, started: 0, relayTried: false, relayRetry: false, dead: false,
    sigq: [], iceq: [], signals: Promise.resolve(),
    connTimer: null, lostT: null, waitT: null, statT: null, ping: null,
    screen: null, vtx: null, atx: null, voice: null, vid: null, aud: null, vaud: null, audioPipe: null, line: null,
    ...fields,
  };
}

// Reports a session to the program, which allows input only while a host session reports
// control.
function sessionNote(s) {
  return postOrNull('/api/sesion', {
    k: s.k, activa: true, rol: s.role, control: s.role === 'host' ? !!s.control : false, con: s.peer, id: s.peerId || '',
  });
}

function diag(text) {
  return postOrNull('/api/diag', { texto: text });
}

// Whether an ICE list names a TURN relay (turn: or turns:).
function hasTurnList(list) {
  if (!Array.isArray(list)) return false;
  return list.some((server) => [].concat((server && server.urls) || []).some((url) => /^turns?:/i.test(String(url))));
}

// Only the list that came with the request or the acceptance counts for relay decisions.
function hasTurn(s) {
  return hasTurnList(s.ice);
}

async function newPC(s) {
  const list = Array.isArray(s.ice) && s.ice.length ? s.ice : await iceServers();
  if (s.dead) return null;
  const relayOnly = AJ.general.conexion === 'relevo' && hasTurnList(list);
  const pc = new RTCPeerConnection({ iceServers: list, bundlePolicy: 'max-bundle', iceTransportPolicy: relayOnly ? 'relay' : 'all' });
  if (relayOnly) s.relayTried = true;
  s.pc = pc;
  pc.onicecandidate = (ev) => {
    if (ev.candidate && ev.candidate.candidate) sig(s, { ice: ev.candidate.toJSON ? ev.candidate.toJSON() : ev.candidate });
  };
  pc.onconnectionstatechange = () => onPcState(s, pc);
  if (s.role === 'tech') pc.ondatachannel = (ev) => wireDC(s, ev.channel);
  armConnTimer(s, pc, hasTurn(s) && !s.relayTried ? CONNECT_MS : CONNECT_ALONE_MS);
  return pc;
}

function onPcState(s, pc) {
  if (s.dead || s.pc !== pc) return;
  const state = pc.connectionState;
  if (state === 'connected') {
    s.connected = true;
    if (!s.started) s.started = Date.now();
    clearTimeout(s.lostT);
    clearTimeout(s.connTimer);
    if (s.relayTried) diag(`[CONEXION] conectado por el relevo TURN (rol ${s.role})`);
    sessionsChanged();
    if (s.role === 'tech') vwait(s);
  } else if (state === 'failed') {
    // While a retry through the relay runs, a failure (often the first attempt's, arriving
    // just after the other side started the retry) is left to the retry's timer.
    if (s.connected) endSession(s, 'lost');
    else if (!s.relayRetry && !tryRelay(s, 'falló la directa')) endSession(s, 'lost');
  } else if (state === 'disconnected') {
    clearTimeout(s.lostT);
    s.lostT = setTimeout(() => {
      if (!s.dead && s.pc === pc && pc.connectionState !== 'connected') endSession(s, 'lost');
    }, LOST_GRACE_MS);
  }
}

function armConnTimer(s, pc, ms) {
  clearTimeout(s.connTimer);
  s.connTimer = setTimeout(() => {
    if (s.dead || s.pc !== pc || s.connected) return;
    if (!tryRelay(s, 'sin respuesta')) endSession(s, 'lost');
  }, ms);
}

// The direct path did not work: once per session, switch to the relay only. The host offers
// again with an ICE restart; the technician asks the host to.
function tryRelay(s, reason) {
  const pc = s.pc;
  if (s.dead || !pc || s.connected || s.relayTried || !hasTurn(s)) return false;
  s.relayTried = true;
  s.relayRetry = true;
  diag(`[CONEXION] la conexión directa no se logró (${reason}, rol ${s.role}): reintento por el relevo TURN`);
  setRelayPolicy(pc);
  if (s.role === 'host') {
    relayOffer(s, pc);
    toast(t('tryRelay'), 6000);
  } else {
    sig(s, { relay: 1 });
    vwait(s, t('tryRelay'));
  }
  armConnTimer(s, pc, RELAY_MS);
  return true;
}

function setRelayPolicy(pc) {
  try {
    pc.setConfiguration({ ...pc.getConfiguration(), iceTransportPolicy: 'relay' });
  } catch (e) {
    console.warn('relay policy refused', e);
  }
}

async function relayOffer(s, pc) {
  try {
    await sendOffer(s, pc, { iceRestart: true });
  } catch (e) {
    console.warn('relay offer failed', e);
  }
}

// The host's offer, with the Opus parameters written in, set and sent.
async function sendOffer(s, pc, options) {
  const offer = await pc.createOffer(options);
  if (s.dead || s.pc !== pc) return;
  await pc.setLocalDescription({ type: 'offer', sdp: mungeOpus(offer.sdp) });
  if (s.dead || s.pc !== pc) return;
  sig(s, { sdp: { type: 'offer', sdp: pc.localDescription.sdp } });
}

// Sends a signalling payload: a host session on the registration socket, a technician session
// on its own.
function sig(s, payload) {
  if (s.dead) return;
  if (s.role === 'host') hsend({ t: 'signal', sid: s.sid, data: payload });
  else wsSend(s.ws, { t: 'signal', data: payload });
}

// A received signalling payload. Before the peer connection exists it waits in `sigq` (and so
// does anything that comes while earlier payloads still wait there); after, payloads are
// applied one at a time, in the order they came.
function onSignal(s, data) {
  if (!s || s.dead || !data || typeof data !== 'object') return;
  if (!s.pc || s.sigq.length) {
    s.sigq.push(data);
    return;
  }
  return signalInTurn(s, data);
}

function signalInTurn(s, data) {
  s.signals = s.signals.then(() => applySignal(s, data));
  return s.signals;
}

// The payloads that came before the peer connection, in order.
function applyEarlySignals(s) {
  for (const data of s.sigq.splice(0)) signalInTurn(s, data);
  return s.signals;
}

async function applySignal(s, data) {
  const pc = s.pc;
  if (s.dead || !pc) return;
  try {
    if (data.relay) {
      if (s.role === 'host') tryRelay(s, 'lo pidió la otra PC');
    } else if (data.sdp) {
      await applyDescription(s, pc, data.sdp);
    } else if (data.ice) {
      if (!pc.remoteDescription) s.iceq.push(data.ice);
      else await pc.addIceCandidate(data.ice).catch(() => {});
    }
  } catch (e) {
    console.warn('signalling failed', e);
  }
}

async function applyDescription(s, pc, desc) {
  const offer = desc.type === 'offer';
  if (s.role === 'host' && offer) return;
  // A second offer before the connection is the host's retry through the relay.
  if (s.role === 'tech' && offer && pc.remoteDescription && !s.connected && !s.relayTried && hasTurn(s)) {
    s.relayTried = true;
    s.relayRetry = true;
    setRelayPolicy(pc);
    vwait(s, t('tryRelay'));
    armConnTimer(s, pc, RELAY_MS);
  }
  await pc.setRemoteDescription(desc);
  if (s.dead || s.pc !== pc) return;
  for (const candidate of s.iceq.splice(0)) await pc.addIceCandidate(candidate).catch(() => {});
  if (!offer) return;
  techAttachTracks(s);
  const answer = await pc.createAnswer();
  if (s.dead || s.pc !== pc) return;
  await pc.setLocalDescription({ type: 'answer', sdp: mungeOpus(answer.sdp) });
  if (s.dead || s.pc !== pc) return;
  sig(s, { sdp: { type: 'answer', sdp: pc.localDescription.sdp } });
}

// Sends one message on the session's "ctl" channel when it is open.
function ctl(s, message) {
  const dc = s.dc.ctl;
  if (!dc || dc.readyState !== 'open') return;
  try {
    dc.send(JSON.stringify(message));
  } catch {}
}

function wireDC(s, dc) {
  if (s.dead) return;
  s.dc[dc.label] = dc;
  if (dc.label === 'file') {
    dc.binaryType = 'arraybuffer';
    dc.onmessage = (ev) => {
      if (!s.dead) fileMsg(s, ev.data);
    };
    return;
  }
  dc.onmessage = (ev) => {
    if (s.dead) return;
    const m = readFrame(ev.data);
    if (!m) return;
    if (s.role === 'host') hostCtl(s, m, dc.label);
    else techCtl(s, m);
  };
  if (dc.label !== 'ctl') return;
  // A voice line started before the channel opened (the host's, allowed in the request) is
  // told now, or the other side would never know.
  const opened = () => {
    if (s.dead) return;
    if (s.role === 'host') sendHello(s);
    sesVoiceTell(s);
  };
  if (dc.readyState === 'open') opened();
  else dc.onopen = opened;
}

// Why a session that never connected did not: candidates by type, pairs and the ICE state.
async function diagIce(s, reason) {
  let stats;
  try {
    stats = await s.pc.getStats();
  } catch {
    return;
  }
  const local = { host: 0, srflx: 0, relay: 0, prflx: 0 };
  const remote = { host: 0, srflx: 0, relay: 0, prflx: 0 };
  let pairs = 0;
  let failed = 0;
  stats.forEach((r) => {
    if (r.type === 'local-candidate') local[r.candidateType] = (local[r.candidateType] || 0) + 1;
    else if (r.type === 'remote-candidate') remote[r.candidateType] = (remote[r.candidateType] || 0) + 1;
    else if (r.type === 'candidate-pair') {
      pairs++;
      if (r.state === 'failed') failed++;
    }
  });
  await diag(`[CONEXION] no se logró (${reason}, rol ${s.role}) · TURN ${hasTurn(s) ? 'sí' : 'no'}` +
    `${s.relayTried ? ' (se probó el relevo)' : ''} · locales ${JSON.stringify(local)} · remotos ${JSON.stringify(remote)}` +
    ` · pares ${pairs} (fallidos ${failed}) · estado ICE ${s.pc.iceConnectionState}`);
}

// What the other side is told, by the reason a session ends here.
function byeReason(s, reason) {
  if (reason === 'lost') return s.connected ? 'closed' : 'failed';
  return reason === 'stopped' ? 'stopped' : 'bye';
}

// Ends a session: "local" (ended here), "peer" (the other side ended it), "lost" (the
// connection was not made or was lost), "failed" (the server says it failed), "stopped" (the
// screen capture stopped). `notify` tells the other side.
async function endSession(s, reason, notify = true) {
  if (!s || s.dead) return;
  s.dead = true;
  if (s.role === 'host') {
    if (HSES === s) HSES = null;
    hostStopMedia(s);
  } else {
    TS.delete(s.k);
    if (CUR === s.k) CUR = TS.size ? [...TS.keys()].at(-1) : null;
  }
  if (notify) {
    const why = byeReason(s, reason);
    ctl(s, { t: 'bye', why });
    if (s.role === 'host') hsend({ t: 'bye', sid: s.sid, why });
    else wsSend(s.ws, { t: s.accepted ? 'bye' : 'cancel', why });
  }
  if (!s.connected && s.pc) await diagIce(s, reason);
  clearInterval(s.statT);
  clearTimeout(s.lostT);
  clearInterval(s.waitT);
  clearTimeout(s.connTimer);
  clearInterval(s.ping);
  if (s.line) lineEnd(s.line, 'session', false);
  receptionEnded(s);
  try {
    if (s.pc) s.pc.close();
  } catch {}
  stopTracks(s.screen);
  try {
    if (s.ws) s.ws.close();
  } catch {}
  for (const media of [s.vid, s.aud, s.vaud]) {
    if (!media) continue;
    media.srcObject = null;
    media.remove();
  }
  if (s.role === 'host') clearInput();
  postOrNull('/api/sesion', { k: s.k, activa: false });
  sessionsChanged();
  loadState();
  if (s.role === 'tech' && s.accepted && TS.size === 0) {
    $('#tId').value = prettyId(s.peerId);
    $('#tKey').value = '';
  }
  endToast(s, reason);
}

function endToast(s, reason) {
  let text;
  let ms = 5000;
  if (!s.connected && (reason === 'lost' || reason === 'failed')) {
    text = t(hasTurn(s) ? 'connFailTurn' : 'connFail');
    ms = 14000;
  } else if (!s.connected && reason === 'local') {
    return;
  } else {
    text = t({ peer: 'endedPeer', lost: 'endedLost', stopped: 'endedStop' }[reason] || 'ended');
  }
  if (anySes() && s.peer) text = s.peer + ': ' + text;
  toast(text, ms);
}

// Everything drawn from the sessions.
function sessionsChanged() {
  renderChat();
  renderHostbar();
  renderViewer();
  renderSessions();
  renderDock();
}
