// The peer connection of a support session: made with the session's ICE servers and transport
// policy, its connection states with the connection timer and the grace of a lost connection,
// and its data channels.
//
// Only the host PC offers; the technician answers. Every asynchronous step may interleave with
// incoming messages, so every handler first checks that the session is not dead and still owns
// the same peer connection.

const CONNECT_MS = 18000;                     // before the relay is tried (when there is one)
const CONNECT_ALONE_MS = 35000;               // without a relay to try, or after trying it
const LOST_GRACE_MS = 12000;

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
