// A support request that reaches this PC: refused at once when busy, unavailable or with a
// wrong password; let in without a question when the password is right and unattended access
// is on; otherwise the request dialog, which the person accepts or refuses. Accepting captures
// the main monitor and starts the host session.

const REQ_WAIT_MS = 58000;
const ACCEPT_DELAY_MS = 1200;
const CAPTURE_WAIT_MS = 25000;

function answerReq(sid, ok, reason) {
  hsend(ok ? { t: 'answer', sid, ok: true } : { t: 'answer', sid, ok: false, reason });
}

async function onRequest(m) {
  const sid = m.sid;
  const busy = () => !!HSES || !!HOST.req;
  if (busy()) return answerReq(sid, false, 'busy');
  if (!yes(AJ.recibir.disponible)) return answerReq(sid, false, 'unavailable');
  const req = { sid, name: String(m.name ?? ''), until: 0, ice: Array.isArray(m.iceServers) ? m.iceServers : [], allMons: [], picking: false };
  const pass = String(m.pass ?? '').trim();
  if (pass) {
    const r = await postOrNull('/api/verificar', { clave: pass });
    if (!r || r.ok !== true) {
      answerReq(sid, false, 'badkey');
      toast(t('badKeyTry'), 6000);
      return;
    }
    // Another request may have come in while the password was being checked.
    if (busy()) return answerReq(sid, false, 'busy');
    if (yes(AJ.recibir.desatendido)) return unattendedAccept(req);
  }
  req.until = Date.now() + REQ_WAIT_MS;
  HOST.req = req;
  req.allMons = await monitorList();
  if (HOST.req !== req) return;
  postOrNull('/api/aviso', { titulo: 'Vantri Support', texto: t('reqWho', req.name) });
  get('/api/show').catch(() => {});
  if (yes(AJ.recibir.sonido)) beep();
  showRequest(req);
}

// The request dialog: who asks, what they may do, which monitors; reject has the focus and
// accept is enabled only after a moment, so a key or a click meant for something else cannot
// accept.
function showRequest(req) {
  const r = AJ.recibir;
  const check = (id, key, on) => {
    const box = el('input', { type: 'checkbox', id });
    box.checked = on;
    return el('label', { class: 'chk' }, box, el('span', { text: t(key) }));
  };
  const parts = [
    el('img', { src: '/img/emblema.png', alt: '', width: '64', height: '64' }),
    el('span', { class: 'lbl', text: t('reqTitle') }),
    el('h3', { text: t('reqWho', req.name) }),
    el('p', { id: 'reqLeftTxt', class: 'hint' }),
    el('p', { class: 'note warn', text: t('reqWarn') }),
    check('rqCtl', 'reqCtl', yes(r.permitir_control)),
    check('rqAud', 'reqAudio', yes(r.compartir_audio)),
    check('rqCall', 'reqCall', false),
  ];
  if (req.allMons.length > 1) {
    parts.push(el('span', { class: 'lbl', text: t('reqMons') }));
    req.allMons.forEach((m, i) => {
      const box = el('input', { type: 'checkbox', class: 'rqMon' });
      box.value = String(m.name ?? '');
      box.checked = true;
      parts.push(el('label', { class: 'chk' }, box, el('span', { text: monitorLabel(m, i) })));
    });
  }
  const reject = el('button', { id: 'reqReject', class: 'btn', text: t('reject'), onclick: () => rejectReq() });
  const accept = el('button', { id: 'reqAccept', class: 'btn pri', text: t('accept'), onclick: () => acceptReq() });
  accept.disabled = true;
  parts.push(el('p', { class: 'tip', text: t('reqPicker') }), el('div', { class: 'btnrow' }, reject, accept));
  $('#reqBox').replaceChildren(...parts);
  $('#reqModal').classList.add('on');
  reject.focus();
  req.acceptTimer = setTimeout(() => (accept.disabled = false), ACCEPT_DELAY_MS);
  req.countdown = setInterval(() => requestTick(req), 500);
}

function requestTick(req) {
  if (HOST.req !== req || req.picking) {
    clearInterval(req.countdown);
    return;
  }
  const left = Math.ceil((req.until - Date.now()) / 1000);
  if (left <= 0) {
    answerReq(req.sid, false, 'timeout');
    dropRequest();
    return;
  }
  const line = $('#reqLeftTxt');
  if (line) line.textContent = t('reqLeft', left);
}

function closeReq() {
  $('#reqModal').classList.remove('on');
  const req = HOST.req;
  if (req) {
    clearInterval(req.countdown);
    clearTimeout(req.acceptTimer);
  }
}

// Closes the dialog and forgets the pending request.
function dropRequest() {
  closeReq();
  HOST.req = null;
}

function rejectReq() {
  if (!HOST.req || HOST.req.picking) return;
  answerReq(HOST.req.sid, false, 'denied');
  dropRequest();
}

async function acceptReq() {
  const req = HOST.req;
  if (!req || req.picking) return;
  const boxes = [...$('#reqBox').querySelectorAll('.rqMon')];
  const ticked = boxes.filter((b) => b.checked).map((b) => b.value);
  const opts = {
    control: $('#rqCtl').checked,
    audio: $('#rqAud').checked,
    call: $('#rqCall').checked,
    mons: ticked.length ? ticked : null,
    unattended: false,
  };
  closeReq();
  req.picking = true;
  const stream = await captureFor(req, () => toast(t('pickerCancelled'), 6000));
  if (stream) startHostSession(req, stream, opts);
}

// Captures the main monitor for an accepted request and answers it: "cancelled" when the
// capture fails (then `onFail` with the error), ok once it is there. A request withdrawn
// meanwhile gets no answer, and its capture is stopped. The stream, or null.
async function captureFor(req, onFail) {
  let stream;
  try {
    stream = await captureMain();
  } catch (e) {
    if (HOST.req === req) {
      answerReq(req.sid, false, 'cancelled');
      HOST.req = null;
    }
    onFail(e);
    return null;
  }
  if (HOST.req !== req) {
    stopTracks(stream);
    return null;
  }
  HOST.req = null;
  answerReq(req.sid, true);
  return stream;
}

// The right password with unattended access on: no dialog, the settings choose.
async function unattendedAccept(req) {
  const r = AJ.recibir;
  req.until = Date.now() + REQ_WAIT_MS;
  req.picking = true;
  HOST.req = req;
  const mons = String(r.monitores ?? 'todos') === 'todos' ? [] : String(r.monitores).split(',').map((n) => n.trim()).filter(Boolean);
  const opts = { control: yes(r.permitir_control), audio: yes(r.compartir_audio), call: false, mons: mons.length ? mons : null, unattended: true };
  const stream = await captureFor(req, (e) => diag(`[SESION] acceso desatendido: no se pudo capturar la pantalla (${e && e.message})`));
  if (!stream) return;
  postOrNull('/api/aviso', { titulo: 'Vantri Support', texto: t('uaHost', req.name) });
  toast(t('uaHost', req.name), 8000);
  diag('[SESION] acceso desatendido de ' + req.name);
  startHostSession(req, stream, opts);
}

// What the main monitor is captured with: the app window's browser picks the screen by itself.
function displayOpts() {
  const fps = Number(AJ.recibir.fps);
  const rate = fps > 0 ? fps : 30;
  return {
    video: { displaySurface: 'monitor', frameRate: { ideal: rate, max: rate }, cursor: 'always' },
    audio: false,
    selfBrowserSurface: 'exclude',
    monitorTypeSurfaces: 'include',
    preferCurrentTab: false,
  };
}

// The main monitor's picture, or a failure after 25 s. A capture that arrives after the time
// ran out is stopped at once, so the screen is never left shared without a session. A browser
// without display capture fails as a refused capture does: the technician must never be let in
// to something that is not this PC's screen.
function captureMain() {
  const media = navigator.mediaDevices;
  if (!media || typeof media.getDisplayMedia !== 'function') {
    return Promise.reject(Object.assign(new Error('display capture is not available'), { name: 'NotSupportedError' }));
  }
  const capture = media.getDisplayMedia(displayOpts());
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => {
      capture.then(stopTracks, () => {});
      reject(new Error('timeout'));
    }, CAPTURE_WAIT_MS);
  });
  return Promise.race([capture, late]).finally(() => clearTimeout(timer));
}

function stopTracks(stream) {
  if (!stream) return;
  for (const track of stream.getTracks()) {
    track.onended = null;
    track.stop();
  }
}
