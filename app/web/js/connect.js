// Connecting to another PC to give it support: the checks of the connect form, the session's
// own socket to the signalling server, the wait for the person at the other PC, and, once they
// accept, the peer connection.

const GIVE_UP_AFTER_S = -3;                   // the wait counter's last value: 3 s past the time

// Why the other PC refused, by the reason the server gives.
const DENIED = { badkey: 'denBadKey', denied: 'denDenied', timeout: 'denTimeout', cancelled: 'denCancelled', busy: 'denBusy', unavailable: 'denUnavailable' };
// How a session that had not connected ends when the server says it ended.
const ENDED = { hostgone: 'lost', failed: 'failed', stopped: 'stopped' };

function connectTo() {
  const id = $('#tId').value.replace(/\D/g, '');
  const pass = $('#tKey').value.trim();
  if (!/^[1-9]\d{8}$/.test(id)) {
    toast(t('badId'));
    $('#tId').focus();
    return;
  }
  // Without this PC's identity there is no server to ask.
  if (!ID) {
    toast(t('srvDown'));
    return;
  }
  if (id === ID.id) {
    toast(t('selfId'));
    return;
  }
  const same = [...TS.values()].find((s) => s.peerId === id);
  if (same) {
    showSes(same.k);
    toast(t('sesDup'));
    return;
  }
  if (TS.size >= MAX_TS) {
    toast(t('sesMax', MAX_TS));
    return;
  }
  const s = newSession('tech', { peerId: id, peer: prettyId(id), wantControl: $('#tCtl').checked, withPass: !!pass });
  TS.set(s.k, s);
  makeViewerEls(s);
  const shown = curS();
  if (shown && shown.control) release(shown);
  CUR = s.k;
  openViewer();
  vwait(s, t('connecting'));
  iceServers();
  let ws;
  try {
    ws = new WebSocket(wsUrl('/join/' + id));
  } catch {
    toast(t('srvDown'));
    endSession(s, 'local', false);
    return;
  }
  s.ws = ws;
  s.ping = setInterval(() => wsSend(ws, { t: 'ping' }), PING_MS);
  ws.onopen = () => wsSend(ws, { t: 'join', name: ID.nombre, pass });
  ws.onmessage = (ev) => {
    const m = readFrame(ev.data);
    if (m) joinMsg(s, m);
  };
  ws.onerror = () => {
    if (s.dead || s.accepted) return;
    toast(t('srvDown'), 6000);
    endSession(s, 'local', false);
  };
  ws.onclose = () => {
    if (!s.dead && !s.connected && !s.accepted) endSession(s, 'local', false);
  };
}

// Messages of a technician's socket. Once the host PC accepted, only "signal" matters, and once
// connected the session no longer depends on the server.
function joinMsg(s, m) {
  if (s.dead) return;
  if (m.t === 'signal') {
    onSignal(s, m.data);
    return;
  }
  if (m.t === 'ended') {
    if (!s.connected) endSession(s, ENDED[m.reason] || 'peer', false);
    return;
  }
  if (s.accepted) return;
  switch (m.t) {
    case 'waiting':
      startWaiting(s, Number(m.timeout) || 60);
      break;
    case 'accepted':
      onAccepted(s, m);
      break;
    case 'denied': {
      let key = DENIED[m.reason] || 'denDenied';
      if (m.reason === 'badkey' && !s.withPass) {
        key = 'denNeedPass';
        setTimeout(() => $('#tKey').focus(), 300);
      }
      refused(s, t(key), 7000);
      break;
    }
    case 'offline':
      refused(s, t('denOffline'), 7000);
      break;
    case 'busy':
      refused(s, t('denBusy'), 6000);
      break;
    case 'locked':
      refused(s, t('denLocked', m.mins), 7000);
      break;
  }
}

function refused(s, text, ms) {
  toast(text, ms);
  endSession(s, 'local', false);
}

// The host PC shows the request: count the seconds down, and give up 3 s after they ran out.
function startWaiting(s, seconds) {
  s.left = seconds;
  const show = () => vwait(s, t('waitAccept', s.peer) + ' ' + t('waitSecs', Math.max(0, s.left)));
  clearInterval(s.waitT);
  show();
  s.waitT = setInterval(() => {
    if (s.dead || s.accepted) return clearInterval(s.waitT);
    s.left--;
    if (s.left <= GIVE_UP_AFTER_S) {
      toast(t('denTimeout'), 6000);
      endSession(s, 'local', false);
      return;
    }
    show();
  }, 1000);
}

async function onAccepted(s, m) {
  s.accepted = true;
  clearInterval(s.waitT);
  s.waitT = null;
  if (typeof m.name === 'string' && m.name) s.peer = m.name;
  s.ice = Array.isArray(m.iceServers) ? m.iceServers : [];
  vwait(s, t('connectingPeer'));
  postOrNull('/api/recientes/agregar', { id: s.peerId, nombre: s.peer }).then((list) => {
    if (!Array.isArray(list)) return;
    S.recientes = list;
    renderRecents();
  });
  $('#tKey').value = '';
  sessionsChanged();
  const pc = await newPC(s);
  if (!pc || s.dead) return;
  applyEarlySignals(s);
  sessionNote(s);
  startStats(s);
  chatSys(s);
}
