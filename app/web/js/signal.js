// The signalling server: this PC's registration under its ID (the socket through which
// requests, calls and the signalling of the host session arrive), its status box, the server's
// health and the ICE server list.

let SRV = {};                                 // signalling server health: turn, v
let ICE = { at: 0, list: [] };                // ICE server list and when it was fetched
let HOST = { ws: null, state: 'off', retry: 0, timer: null, ping: null, stop: false, req: null }; // registration

// The application word that this program's signalling server gives in its health answer.
const APP_ID = 'vantrisupport';
const PING_MS = 25000;
// Seconds before the next try, by the retry counter, which is raised before it is read: 3, 5,
// 8, 13, 20 and then 30 s, until "ready" starts it again.
const RETRY_WAITS_S = [2, 3, 5, 8, 13, 20, 30];
const ICE_CACHE_MS = 3600000;
// Used when the server's list cannot be had.
const BUILTIN_ICE = [{ urls: ['stun:stun.vantrisupport.net:3478', 'stun:stun2.vantrisupport.net:19302'] }];

// The socket address of a path on the signalling server: http becomes ws, https wss.
function wsUrl(path) {
  return String(ID.servidor).replace(/^http/, 'ws') + path;
}

// One frame: a JSON object, or nothing.
function readFrame(data) {
  try {
    const m = JSON.parse(data);
    return m && typeof m === 'object' && !Array.isArray(m) ? m : null;
  } catch {
    return null;
  }
}

// Sends one message on a socket that is open; anything else is dropped.
function wsSend(ws, message) {
  if (!ws || ws.readyState !== 1) return;
  try {
    ws.send(JSON.stringify(message));
  } catch {}
}

function hsend(message) {
  wsSend(HOST.ws, message);
}

function hostConnect() {
  clearTimeout(HOST.timer);
  HOST.timer = null;
  if (!ID || !yes(AJ.recibir.disponible)) {
    HOST.state = 'off';
    renderHostStatus();
    return;
  }
  if (HOST.ws && HOST.ws.readyState <= 1) return;
  HOST.stop = false;
  HOST.state = 'connecting';
  renderHostStatus();
  let ws;
  try {
    ws = new WebSocket(wsUrl('/host/' + ID.id));
  } catch {
    hostRetry();
    return;
  }
  HOST.ws = ws;
  ws.onopen = () => wsSend(ws, { t: 'hello', key: ID.llave, name: ID.nombre, ver: VER });
  ws.onmessage = (ev) => {
    const m = readFrame(ev.data);
    if (m && HOST.ws === ws) hostMsg(m);
  };
  ws.onclose = () => hostClosed(ws);
}

// The registration socket closed. A socket the page has already let go of (stopped, or
// replaced by a newer one) changes nothing, not even the keep-alive of the newer one.
function hostClosed(ws) {
  if (HOST.ws !== ws) return;
  clearInterval(HOST.ping);
  HOST.ping = null;
  HOST.ws = null;
  dropOffers();
  if (HOST.stop || HOST.state === 'taken' || HOST.state === 'replaced') {
    renderHostStatus();
    return;
  }
  HOST.state = 'error';
  renderHostStatus();
  hostRetry();
}

// A pending request and an offered call live only as long as the registration socket they came
// on: their dialogs close (and the ring stops) when it is lost or let go of.
function dropOffers() {
  dropRequest();
  closeRing();
}

function hostRetry() {
  HOST.retry = Math.min(HOST.retry + 1, RETRY_WAITS_S.length - 1);
  clearTimeout(HOST.timer);
  HOST.timer = setTimeout(hostConnect, RETRY_WAITS_S[HOST.retry] * 1000);
}

function hostDisconnect() {
  HOST.stop = true;
  clearTimeout(HOST.timer);
  HOST.timer = null;
  clearInterval(HOST.ping);
  HOST.ping = null;
  const ws = HOST.ws;
  HOST.ws = null;
  // The socket let go of here reports its close to nobody: what came on it goes now.
  dropOffers();
  try {
    if (ws) ws.close();
  } catch {}
  HOST.state = 'off';
  renderHostStatus();
}

// Messages of the registration socket.
function hostMsg(m) {
  switch (m.t) {
    case 'ready':
      HOST.state = 'online';
      HOST.retry = 0;
      renderHostStatus();
      clearInterval(HOST.ping);
      HOST.ping = setInterval(() => hsend({ t: 'ping' }), PING_MS);
      break;
    case 'taken':
    case 'replaced':
      HOST.state = m.t;
      renderHostStatus();
      break;
    case 'locked':
      toast(t('lockedMsg', m.mins), 8000);
      break;
    case 'req':
      onRequest(m);
      break;
    case 'ring':
      onRing(m);
      break;
    case 'ringcancel':
      onRingCancel(m);
      break;
    case 'csignal':
      onPhoneSignal(m);
      break;
    case 'hangup':
      onPhoneHangup(m);
      break;
    case 'cancel':
      if (HOST.req && HOST.req.sid === m.sid) {
        dropRequest();
        toast(t('reqCancelled'));
      } else if (HSES && HSES.sid === m.sid && !HSES.connected) {
        endSession(HSES, 'peer', false);
      }
      break;
    case 'signal':
      if (HSES && HSES.sid === m.sid) onSignal(HSES, m.data);
      break;
    case 'left':
    case 'ended':
      if (HSES && HSES.sid === m.sid && !HSES.connected) endSession(HSES, m.reason === 'failed' ? 'failed' : 'peer', false);
      break;
  }
}

// The registration status box: class and text by state; the switch follows the setting.
const HOST_STATES = {
  online: ['ok', 'online'],
  connecting: ['warn', 'connecting'],
  error: ['bad', 'offlineSrv'],
  off: ['', 'unavailable'],
  taken: ['bad', 'srvTaken'],
  replaced: ['bad', 'srvReplaced'],
};
function renderHostStatus() {
  const [cls, key] = HOST_STATES[HOST.state] || HOST_STATES.off;
  const box = $('#hostStatus');
  box.className = 'status' + (cls ? ' ' + cls : '');
  const parts = [el('i', { class: 'dot' }), el('span', { class: 'grow', text: t(key) })];
  if (HOST.state === 'replaced') parts.push(el('button', { class: 'btn sm', text: t('reconnect'), onclick: () => hostConnect() }));
  box.replaceChildren(...parts);
  $('#avail').checked = yes(AJ.recibir.disponible);
  renderPills();
}

// The availability switch: saved, then the registration follows it.
async function setAvail(on) {
  AJ.recibir.disponible = on ? 'si' : 'no';
  await postOrNull('/api/ajustes', { recibir: { disponible: AJ.recibir.disponible } });
  if (on) hostConnect();
  else hostDisconnect();
}

// GET on the signalling server, not cached: the parsed answer.
async function serverGet(path) {
  const r = await fetch(String(ID.servidor) + path, { cache: 'no-store' });
  return r.json();
}

async function checkServer() {
  try {
    const health = await serverGet('/health');
    SRV = { turn: health.turn ?? 'no', v: health.v };
  } catch {
    SRV = {};
  }
  renderPills();
}

// The ICE servers for a new peer connection: the server's list (with its short-lived TURN
// credentials), kept for an hour; the built-in STUN list when the server gives none.
async function iceServers() {
  if (Date.now() - ICE.at < ICE_CACHE_MS) return ICE.list;
  let list = BUILTIN_ICE;
  try {
    const answer = await serverGet('/ice');
    if (Array.isArray(answer.iceServers) && answer.iceServers.length) list = answer.iceServers;
  } catch {}
  ICE = { at: Date.now(), list };
  return list;
}
