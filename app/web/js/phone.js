// Phone calls between IDs: the outgoing call on a "/ring/" socket of its own, the incoming one
// offered through the registration socket with its ring dialog, and the tones of both. Once
// answered, a call goes on directly between the two PCs (phonepc.js).
//
// The caller's name and ID come from the other PC through the server: they are placed as text.

let RINGIN = null;                             // the incoming call offered: cid, name, from, ice, until
const RING_OFFER_MS = 44000;
const RING_DEFAULT_S = 45;
const RING_GRACE_S = 3;

// Toasts of a declined call, by the reason the server gives.
const RING_DECLINED = { busy: 'phBusy', limit: 'phLimit', offline: 'phOffline', timeout: 'phNoAnswer', unavailable: 'phUnavailable' };

function lineByCid(cid) {
  if (typeof cid !== 'string' || !cid) return null;
  return [...LINES.values()].find((line) => line.kind === 'phone' && line.cid === cid) || null;
}

function phoneCallFromForm() {
  return phoneCall($('#ringId').value);
}

// A phone line to that ID is put on the air instead of a new call; whether there was one.
function phoneDup(id) {
  const dup = [...LINES.values()].find((line) => line.kind === 'phone' && line.peerId === id);
  if (!dup) return false;
  lineFocus(dup.k);
  dockOpen();
  toast(t('lnDup'));
  return true;
}

// Calls an ID. An ID already on a phone line puts that line on the air.
async function phoneCall(text) {
  const id = String(text ?? '').replace(/\D/g, '');
  if (id.length !== 9 || id[0] === '0') return toast(t('badId'));
  if (ID && id === ID.id) return toast(t('selfId'));
  if (phoneDup(id)) return;
  if (LINES.size >= MAX_LINES) return toast(t('lnMax', MAX_LINES));
  if (!(await mixMic())) return;
  // The same ID dialled twice while the microphone opened makes one call.
  if (phoneDup(id)) return;
  if (LINES.size >= MAX_LINES) return toast(t('lnMax', MAX_LINES));
  const line = newLine({ kind: 'phone', role: 'caller', peerId: id, peer: prettyId(id), state: 'calling' });
  DOCKMIN = false;
  lineFocus(line.k);
  callReport(line, true, 'telefono', id);
  let ws;
  try {
    ws = new WebSocket(wsUrl('/ring/' + id));
  } catch {
    toast(t('srvDown'), 6000);
    lineEnd(line, 'server', false);
    return;
  }
  line.ws = ws;
  const ringing = () => lineAlive(line) && (line.state === 'calling' || line.state === 'ringing');
  ws.onopen = () => wsSend(ws, { t: 'ring', name: ID.nombre, from: ID.id });
  ws.onmessage = (ev) => {
    const m = readFrame(ev.data);
    if (m && lineAlive(line)) ringMsg(line, m);
  };
  ws.onerror = () => {
    if (!ringing()) return;
    toast(t('srvDown'), 6000);
    lineEnd(line, 'server', false);
  };
  ws.onclose = () => {
    if (ringing()) lineEnd(line, 'closed', false);
  };
  line.ping = setInterval(() => wsSend(ws, { t: 'ping' }), PING_MS);
}

// Messages of an outgoing call's socket.
function ringMsg(line, m) {
  switch (m.t) {
    case 'ringing': {
      line.state = 'ringing';
      const secs = Number(m.timeout) > 0 ? Number(m.timeout) : RING_DEFAULT_S;
      clearTimeout(line.ringT);
      line.ringT = setTimeout(() => {
        if (!lineAlive(line) || line.state !== 'ringing') return;
        toast(t('phNoAnswer', line.peer), 6000);
        lineEnd(line, 'timeout');
      }, (secs + RING_GRACE_S) * 1000);
      linesChanged();
      return;
    }
    case 'answered':
      if (line.state !== 'calling' && line.state !== 'ringing') return;
      clearTimeout(line.ringT);
      line.state = 'connecting';
      if (typeof m.name === 'string' && m.name.trim()) line.peer = m.name;
      line.ice = Array.isArray(m.iceServers) ? m.iceServers : [];
      phonePC(line, true);
      postOrNull('/api/recientes/agregar', { id: line.peerId, nombre: line.peer }).then((list) => {
        if (!Array.isArray(list)) return;
        S.recientes = list;
        renderRecents();
      });
      linesChanged();
      return;
    case 'signal':
      phoneSignal(line, m.data);
      return;
    case 'hangup':
      lineEnd(line, 'peer', false);
      return;
    case 'offline':
      toast(t('phOffline'), 7000);
      lineEnd(line, 'offline', false);
      return;
    case 'declined': {
      const key = Object.hasOwn(RING_DECLINED, m.reason) ? RING_DECLINED[m.reason] : 'phDeclined';
      toast(t(key, line.peer), 7000);
      lineEnd(line, 'declined', false);
    }
  }
}

// An incoming call ("ring" on the registration socket): refused at once when calls are off or
// this PC cannot take one more, else offered in the ring dialog for 44 s.
function onRing(m) {
  const cid = typeof m.cid === 'string' ? m.cid : '';
  if (!cid) return;
  if (!yes((AJ.recibir || {}).llamadas)) return hsend({ t: 'ringans', cid, ok: false, reason: 'unavailable' });
  if (RINGIN || LINES.size >= MAX_LINES || lineByCid(cid)) return hsend({ t: 'ringans', cid, ok: false, reason: 'busy' });
  const name = typeof m.name === 'string' && m.name.trim() ? m.name.trim() : 'Vantri Support';
  const from = typeof m.from === 'string' && /^\d{9}$/.test(m.from) ? m.from : '';
  RINGIN = { cid, name, from, ice: Array.isArray(m.iceServers) ? m.iceServers : [], until: Date.now() + RING_OFFER_MS, timer: null };
  ringRefresh();
  postOrNull('/api/aviso', { titulo: 'Vantri Support', texto: t('phFrom', name) });
  get('/api/show').catch(() => {});
  drawRing();
  RINGIN.timer = setInterval(ringTick, 500);
}

// The ring dialog. With lines active it offers to hold them or to merge the caller in.
function drawRing() {
  const r = RINGIN;
  const lines = LINES.size;
  const busy = [...LINES.values()].some((line) => line.state === 'active');
  const answers = busy
    ? [el('button', { id: 'ringHold', class: 'btn pri', text: t('lnAnsHold'), onclick: () => answerRing(false) }),
      el('button', { id: 'ringMerge', class: 'btn', text: t('lnAnsMerge'), onclick: () => answerRing(true) })]
    : [el('button', { id: 'ringAnswer', class: 'btn pri', text: t('phAnswer'), onclick: () => answerRing(false) })];
  $('#ringBox').replaceChildren(...[
    el('img', { src: '/img/emblema.png', alt: '', width: '64', height: '64' }),
    el('h3', { text: t('phIncoming') }),
    el('p', {}, el('b', { id: 'ringName', text: r.name })),
    r.from ? el('p', { id: 'ringFrom', class: 'mono', text: 'ID ' + prettyId(r.from) }) : null,
    el('p', { id: 'ringLeft', class: 'hint', text: t('reqLeft', Math.ceil((r.until - Date.now()) / 1000)) }),
    busy ? el('p', { class: 'note warn', text: t('lnRingBusy', lines) }) : null,
    el('div', { class: 'btnrow' }, el('button', { id: 'ringDecline', class: 'btn red', text: t('phDecline'), onclick: () => declineRing() }), ...answers),
    el('p', { class: 'hint', text: t('phOnlyVoice') })].filter(Boolean));
  $('#ringModal').classList.add('on');
}

function ringTick() {
  const r = RINGIN;
  if (!r) return;
  const left = Math.ceil((r.until - Date.now()) / 1000);
  if (left > 0) {
    const line = $('#ringLeft');
    if (line) line.textContent = t('reqLeft', left);
    return;
  }
  hsend({ t: 'ringans', cid: r.cid, ok: false, reason: 'timeout' });
  closeRing();
  toast(t('phMissed', r.name), 8000);
}

// Closes the ring dialog and forgets the offered call (also when the registration socket
// closes).
function closeRing() {
  if (RINGIN) clearInterval(RINGIN.timer);
  RINGIN = null;
  $('#ringModal').classList.remove('on');
  $('#ringBox').replaceChildren();
  ringRefresh();
}

function declineRing() {
  const r = RINGIN;
  if (!r) return;
  hsend({ t: 'ringans', cid: r.cid, ok: false, reason: 'declined' });
  closeRing();
}

// Answers the offered call, holding the other lines or (`merge`) merging the caller into the
// lines on the air.
async function answerRing(merge) {
  const r = RINGIN;
  if (!r) return;
  closeRing();
  if (!(await mixMic())) {
    hsend({ t: 'ringans', cid: r.cid, ok: false, reason: 'declined' });
    return;
  }
  if (LINES.size >= MAX_LINES) {
    hsend({ t: 'ringans', cid: r.cid, ok: false, reason: 'busy' });
    return;
  }
  const live = merge ? [...LINES.values()].filter(onAir) : [];
  const line = newLine({ kind: 'phone', role: 'callee', cid: r.cid, peer: r.name, peerId: r.from, state: 'connecting', ice: r.ice });
  if (live.length) {
    for (const other of live) other.conf = true;
    line.conf = true;
  }
  DOCKMIN = false;
  lineFocus(line.k);
  await phonePC(line, false);
  if (!lineAlive(line)) return;
  hsend({ t: 'ringans', cid: r.cid, ok: true });
  callReport(line, true, 'telefono', r.from);
}

// The caller gave up: the dialog of that call closes as missed, or a line not yet answered ends.
function onRingCancel(m) {
  if (RINGIN && RINGIN.cid === m.cid) {
    const name = RINGIN.name;
    closeRing();
    toast(t('phMissed', name), 8000);
    return;
  }
  const line = lineByCid(m.cid);
  if (line && line.state !== 'active') lineEnd(line, 'peer', false);
}

function onPhoneSignal(m) {
  const line = lineByCid(m.cid);
  if (line) phoneSignal(line, m.data);
}

function onPhoneHangup(m) {
  const line = lineByCid(m.cid);
  if (line) lineEnd(line, 'peer', false);
}

// The tone: the ring of an offered call, else the ring-back of an outgoing call that rings and
// is not held, else none.
function ringRefresh() {
  if (RINGIN) return ringStart('in');
  const back = [...LINES.values()].some((line) => line.kind === 'phone' && line.role === 'caller' && line.state === 'ringing' && !line.held);
  if (back) ringStart('out');
  else ringStop();
}
