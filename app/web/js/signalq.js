// The signalling of a support session: sending, the queues of what comes early (signalling
// before the peer connection exists waits in `sigq`, candidates before the remote description
// in `iceq`), applying descriptions and candidates in the order they came, and the one retry
// through the TURN relay that either side may start.

const RELAY_MS = 30000;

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
