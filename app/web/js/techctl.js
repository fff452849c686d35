// What the host PC tells a technician's session on its "ctl" channel: who it is and what it
// allows (control, sound, monitors), the answers about the clipboard and the remote
// resolution, chat, voice and the end. Any other message is ignored.

const ADAPT_AFTER_MS = 1500;                   // a stored adaptive choice is taken up after this

function techCtl(s, m) {
  switch (m.t) {
    case 'hello':
      return techHello(s, m);
    case 'perm':
      return techPerm(s, m);
    case 'clip':
      return techClip(s, m);
    case 'res-info':
      s.resInfo = m.r;
      if (CUR === s.k && s.resMenuEv && !$('#menu').classList.contains('hide')) openScreenMenu();
      return;
    case 'res-ok':
      return techResOk(s, m.r);
    case 'clip-ok':
      toast(t(m.ok === true ? 'clipSent' : 'copyFail'));
      return;
    case 'chat':
      if (typeof m.text === 'string') chatAdd(s, s.peer, m.text, false);
      return;
    case 'call':
      voicePeer(s, m.on === true);
      return;
    case 'hold':
      s.peerHold = m.on === true;
      renderDock();
      return;
    case 'bye':
      endSession(s, 'peer', false);
  }
}

// What the host allows about monitors and sound, from "hello" and "perm".
function takeHostState(s, m) {
  s.canControl = m.control === true;
  s.hostAudio = m.hasAudio === true && m.audio === true;
  if (Array.isArray(m.mons)) s.mons = m.mons.filter((mon) => mon && typeof mon === 'object');
  if (m.mon !== undefined) s.mon = Number(m.mon) || 0;
  if (typeof m.surface === 'string') s.surface = m.surface;
}

function techHello(s, m) {
  if (typeof m.name === 'string' && m.name.trim()) s.peer = m.name;
  takeHostState(s, m);
  s.monsw = m.monsw === true;
  s.quality = typeof m.quality === 'string' && m.quality ? m.quality : 'auto';
  s.fps = Number(m.fps) || 30;
  if (s.withPass && !s.uaAsked) {
    s.uaAsked = true;
    setTimeout(() => {
      if (!s.dead) uaPrompt(s.k);
    }, 400);
  }
  s.control = s.canControl && s.wantControl;
  if (s.wantControl && !s.canControl) toast(s.peer + ': ' + t('ctlDenied'), 5000);
  sessionsChanged();
  if (s.control && CUR === s.k) setTimeout(() => focusLayer(s), 300);
  if (localStorage.getItem('vts_adapt') === '1' && s.canControl) {
    setTimeout(() => {
      if (!s.dead && CUR === s.k && !s.adaptive) resAdaptive(true);
    }, ADAPT_AFTER_MS);
  }
}

function techPerm(s, m) {
  takeHostState(s, m);
  if (m.monsw === true) s.monsw = true;
  if (!s.canControl && s.control) {
    s.control = false;
    toast(s.peer + ': ' + t('ctlDenied'), 5000);
  } else if (s.canControl && s.wantControl && !s.control) {
    s.control = true;
  }
  renderViewer();
  renderSessions();
}

// The host's clipboard, when this side asked for it.
async function techClip(s, m) {
  if (!s.clipWait) return;
  s.clipWait = false;
  if (m.ok !== true || typeof m.text !== 'string' || !m.text) {
    toast(t('clipEmpty'));
    return;
  }
  const answer = await postOrNull('/api/portapapeles/escribir_local', { texto: m.text });
  toast(t(answer && answer.ok === true ? 'clipGot' : 'copyFail'));
}

// The answer to a change of the remote resolution. While adaptive, the automatic resizes stay
// quiet about a refusal for lack of control.
function techResOk(s, r) {
  const answer = r && typeof r === 'object' ? r : null;
  if (!answer || answer.ok !== true) {
    const control = answer && answer.msg === 'control';
    if (!(s.adaptive && (!answer || control))) {
      const why = answer && typeof answer.msg === 'string' && answer.msg ? ' · ' + answer.msg : '';
      toast(control ? t('ctlDenied') : t('resFail') + why, 6000);
    }
  } else if (answer.actual && typeof answer.actual === 'object' && !s.adaptive) {
    toast(t('resNow', `${answer.actual.w}×${answer.actual.h}`));
  }
  ctl(s, { t: 'res-get' });
}
