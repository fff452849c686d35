// Showing a monitor other than the main one. The app window's browser captures only the screen
// it picked by itself; any other monitor comes from the capture window, a second browser window
// kept off screen that the program starts on a screen number ("Screen N") and that sends its
// picture to this page over a local peer connection. The two pages meet only through the
// program's mailbox: box "main" for this page, box "cap" for the capture page.
//
// Which screen number shows which monitor is learnt from the labels the capture page reports
// (`CAPN`); a number that turns out to show another monitor is remembered and the next free
// one is tried.

let CAPN = new Map();                          // monitor name -> the screen number that shows it
let CAPREAD = false;                           // the reader of box "main" is running
let CAPPOSTS = Promise.resolve();              // this page's mailbox and capture posts, in order

const CAP_TRY_MS = 15000;
const CAP_RETRY_MS = 1000;                     // after a failed read of the mailbox

// The posts of this page reach the program one after the other, in the order they were made:
// an answer before its candidates, a "stop" before the capture window is closed, and the close
// before the next window is started.
function capPost(path, body) {
  const sent = CAPPOSTS.then(() => postOrNull(path, body));
  CAPPOSTS = sent;
  return sent;
}

function boxPost(box, message) {
  return capPost('/api/buzon/poner', { a: box, m: message });
}

// Shows monitor i of the host session: the main one from the session's own capture, any other
// through the capture window. At most one switch runs; a failure leaves the picture as it was.
async function hostShowMon(s, i) {
  if (!s || s.dead || s.capBusy) return;
  const mon = s.allMons[i];
  if (!mon || !s.mons.includes(mon)) return;
  if (i === s.mon && (i === s.mainMon || (s.cap && s.cap.alive))) return;
  s.capBusy = true;
  try {
    let track;
    if (i === s.mainMon) {
      capStop(s);
      track = s.screen.getVideoTracks()[0];
    } else {
      track = await capOpen(s, mon);
    }
    if (s.dead) return;
    await s.vtx.sender.replaceTrack(track);
    s.mon = i;
    clearInput();
    applyQuality(s);
    sendPerm(s);
    renderHostbar();
  } catch (e) {
    // A failed attempt leaves no capture window running for nothing.
    capStop(s);
    if (s.dead) return;
    toast(t('monFail'), 7000);
    diag(`[CAPTURA] no se pudo mostrar el monitor ${mon.name}: ${e && e.message}`);
    sendPerm(s);
  } finally {
    s.capBusy = false;
  }
}

// The screen numbers to try for a monitor: the one known to show it, else every number not
// known to show another monitor.
function capNumbers(mon, count) {
  const known = CAPN.get(mon.name);
  if (known) return [known];
  const taken = new Set([...CAPN].filter(([name]) => name !== mon.name).map(([, n]) => n));
  const numbers = [];
  for (let n = 1; n <= Math.max(1, count); n++) if (!taken.has(n)) numbers.push(n);
  return numbers;
}

// Opens a monitor through the capture window: its video track, or a failure.
async function capOpen(s, mon) {
  for (const n of capNumbers(mon, s.allMons.length)) {
    const result = await capTry(s, n, mon);
    if (!result.wrong) return result.track;
  }
  throw new Error('monitor');
}

// One start of the capture window on screen number n. Resolves to { track } once the picture
// arrives or to { wrong: true } when the window shows another monitor; fails with the capture
// page's or the program's message, or "timeout".
function capTry(s, n, mon) {
  capStop(s);
  const lpc = new RTCPeerConnection({ iceServers: [] });
  return new Promise((resolve, reject) => {
    const link = { lpc, n, mon, alive: true, done: false };
    const timer = setTimeout(() => link.end(reject, new Error('timeout')), CAP_TRY_MS);
    link.end = (settle, value) => {
      if (link.done) return;
      link.done = true;
      clearTimeout(timer);
      settle(value);
    };
    link.resolve = (value) => link.end(resolve, value);
    link.reject = (error) => link.end(reject, error);
    s.cap = link;
    lpc.onicecandidate = (ev) => {
      const c = ev.candidate;
      if (link.alive && c && c.candidate) boxPost('cap', { t: 'ice', c: c.toJSON ? c.toJSON() : c });
    };
    lpc.ontrack = (ev) => {
      ev.track.contentHint = 'detail';
      link.resolve({ track: ev.track });
    };
    capStart(s, link);
  });
}

async function capStart(s, link) {
  const r = await capPost('/api/captura', { pantalla: link.n });
  if (!r || r.ok !== true) {
    link.reject(new Error((r && r.msg) || 'captura'));
    return;
  }
  capRead();
}

// Reads box "main" while the host session has a live capture link, and hands each message to
// the link that is current when it arrives (a read begun for an earlier link may bring the
// next one's messages).
async function capRead() {
  if (CAPREAD) return;
  CAPREAD = true;
  try {
    while (HSES && HSES.cap && HSES.cap.alive) {
      const r = await postOrNull('/api/buzon/leer', { de: 'main' });
      if (!r || !Array.isArray(r.m)) {
        await sleep(CAP_RETRY_MS);
        continue;
      }
      for (const m of r.m) {
        const s = HSES;
        if (s && s.cap && s.cap.alive && m && typeof m === 'object') await capMessage(s, s.cap, m);
      }
    }
  } finally {
    CAPREAD = false;
  }
}

async function capMessage(s, link, m) {
  const lpc = link.lpc;
  // An offer or error of an earlier capture window names another screen number.
  if ((m.t === 'offer' || m.t === 'error') && m.n !== undefined && Number(m.n) !== link.n) return;
  if (m.t === 'offer') {
    const k = monFromLabel(m.label, s.allMons);
    if (k >= 0) {
      CAPN.set(s.allMons[k].name, link.n);
      if (s.allMons[k] !== link.mon) {
        link.resolve({ wrong: true });
        return;
      }
    }
    try {
      await lpc.setRemoteDescription(m.sdp);
      const answer = await lpc.createAnswer();
      await lpc.setLocalDescription(answer);
      const local = lpc.localDescription;
      if (link.alive) boxPost('cap', { t: 'answer', sdp: { type: local.type, sdp: local.sdp } });
    } catch (e) {
      link.reject(e);
    }
  } else if (m.t === 'ice') {
    await lpc.addIceCandidate(m.c).catch(() => {});
  } else if (m.t === 'error') {
    link.reject(new Error(String(m.msg || 'captura')));
  }
}

// Ends the session's capture link, if any: its connection, the capture page's work and the
// capture window. Failures are ignored.
function capStop(s) {
  const link = s && s.cap;
  if (!link) return;
  s.cap = null;
  link.alive = false;
  link.reject(new Error('stopped'));
  try {
    link.lpc.close();
  } catch {}
  boxPost('cap', { t: 'stop' });
  capPost('/api/captura', { off: true });
}
