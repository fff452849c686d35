// The technician's viewer: a full-window overlay with one tab per session, the remote picture
// and the text shown over it while the session waits or connects; and the list of open
// sessions on the connect tab.
//
// Not in this version yet: control, sound, full screen and the bar's other controls (they say
// so), input and the statistics line.

// A session's media elements: its picture in the viewer, the host PC's sound and the voice.
function makeViewerEls(s) {
  const video = document.createElement('video');
  video.autoplay = true;
  video.muted = true;
  video.playsInline = true;
  video.className = 'rv';
  video.dataset.k = s.k;
  video.onresize = () => vwait(s);
  $('#vbox').insertBefore(video, $('#vlayer'));
  s.vid = video;
  s.aud = new Audio();
  s.aud.autoplay = true;
  s.vaud = new Audio();
  s.vaud.autoplay = true;
}

// The host's media, by their position in the offer: the picture, the PC's sound, the voice.
function techAttachTracks(s) {
  const [video, sound, voice] = s.pc.getTransceivers();
  if (video) s.vid.srcObject = new MediaStream([video.receiver.track]);
  if (sound) {
    s.aud.srcObject = new MediaStream([sound.receiver.track]);
    s.aud.muted = CUR !== s.k;
  }
  if (voice) {
    voice.direction = 'sendrecv';
    s.voice = voice;
    s.vaud.srcObject = new MediaStream([voice.receiver.track]);
  }
}

// Messages from the host on "ctl".
function techCtl(s, m) {
  if (m.t === 'hello' && typeof m.name === 'string' && m.name) {
    s.peer = m.name;
    sessionsChanged();
  } else if (m.t === 'bye') {
    endSession(s, 'peer', false);
  }
}

// The text over a session's picture: the one given, else none once the picture has come, else
// "waiting for the picture" once connected. Only the current session's text shows.
function vwait(s, text) {
  if (text !== undefined) s.waitTxt = text;
  else if (s.connected) s.waitTxt = s.vid && s.vid.videoWidth ? '' : t('waitScreen');
  if (CUR !== s.k) return;
  $('#vWaitTxt').textContent = s.waitTxt || '';
  $('#vwait').classList.toggle('hide', !s.waitTxt);
}

function openViewer() {
  if (!CUR && TS.size) CUR = [...TS.keys()][0];
  $('#viewer').classList.remove('hide');
  renderViewer();
  renderSessions();
}

function minViewer() {
  $('#viewer').classList.add('hide');
  renderSessions();
}

function showSes(k) {
  if (!TS.has(k)) return;
  CUR = k;
  openViewer();
}

function endSesAsk(k) {
  const s = sesByK(k);
  if (s) endSession(s, 'local');
}

// The tabs, the picture of the current session and its waiting text; the viewer closes with
// its last session.
function renderViewer() {
  if (!TS.size) {
    $('#viewer').classList.add('hide');
    return;
  }
  if (!TS.has(CUR)) CUR = [...TS.keys()].at(-1);
  const tabs = [...TS.values()].map((s) => el('button', { class: 'btn sm vt' + (s.k === CUR ? ' on' : ''), onclick: () => showSes(s.k) },
    el('i', { class: 'dot ' + sessionDot(s) }), el('span', { text: s.peer }),
    el('span', { class: 'x', text: ' ✕', onclick: (ev) => {
      ev.stopPropagation();
      endSession(s, 'local');
    } })));
  $('#vtabs').replaceChildren(...tabs,
    el('button', { class: 'btn sm', text: t('vtNew'), onclick: () => newConn() }),
    el('div', { class: 'grow' }),
    el('button', { class: 'btn sm', text: t('vtMin'), onclick: () => minViewer() }));
  for (const s of TS.values()) if (s.vid) s.vid.classList.toggle('hide', s.k !== CUR);
  const s = curS();
  $('#vWho').textContent = s.peer + ' · ' + prettyId(s.peerId);
  vwait(s);
}

function sessionDot(s) {
  return s.connected ? 'ok' : s.accepted ? 'warn' : 'wait';
}

function newConn() {
  minViewer();
  showTab('conectar');
  $('#tId').value = '';
  $('#tKey').value = '';
  setTimeout(() => $('#tId').focus(), 50);
  toast(t('sesNewHint'), 5000);
}

// The open sessions on the connect tab, and the chip that opens the viewer.
function renderSessions() {
  const list = [...(HSES ? [HSES] : []), ...TS.values()];
  $('#sesCard').classList.toggle('hide', !list.length);
  $('#sesList').replaceChildren(...list.map((s) => {
    const state = s.connected ? '' : t(s.accepted || s.role === 'host' ? 'sesConnecting' : 'sesWaiting');
    const detail = s.role === 'host' ? t('sesHost') : prettyId(s.peerId);
    const row = el('div', { class: 'sesrow' }, el('i', { class: 'dot ' + sessionDot(s) }), el('b', { text: s.peer }),
      el('span', { class: 'hint grow', text: detail }), el('span', { class: 'hint', text: state }));
    if (s.role === 'tech') row.append(el('button', { class: 'btn sm', text: t('sesView'), onclick: () => showSes(s.k) }));
    row.append(el('button', { class: 'btn sm red', text: t('sesEnd'), onclick: () => endSession(s, 'local') }));
    return row;
  }));
  const chip = $('#sesChip');
  const hidden = $('#viewer').classList.contains('hide');
  chip.classList.toggle('hide', !TS.size || !hidden);
  chip.textContent = TS.size === 1 ? t('sesChip1') : t('sesChip', TS.size);
}

// The time since each session connected, refreshed every second.
function renderClocks() {
  const since = (s) => (s && s.started ? mmss((Date.now() - s.started) / 1000) : '…');
  const hostClock = $('#hbT');
  if (hostClock) hostClock.textContent = since(HSES);
  const viewerClock = $('#vT');
  if (viewerClock) viewerClock.textContent = since(curS());
}

// The statistics line of a session.
function startStats() {}

function techToggleCtl() {
  notYet();
}

function techToggleAudio() {
  notYet();
}

function techVol() {
  notYet();
}

function techFull() {
  notYet();
}
