// The end of a support session: what the other side is told, the diagnostic line of a session
// that never connected, everything the session held let go, and the toast that says why.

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
