// The technician's viewer: a full-window overlay with one tab per session, the remote picture
// with the text shown over it while the session waits or connects, the bar of the session in
// view (who, time, statistics, control, sound, monitors), the unattended prompt, full screen,
// and which session is heard.

// A session's media elements: its picture in the viewer, the host PC's sound and the voice,
// both on the chosen speaker.
function makeViewerEls(s) {
  const video = document.createElement('video');
  video.autoplay = true;
  video.muted = true;
  video.playsInline = true;
  video.className = 'rv';
  video.dataset.k = s.k;
  video.onresize = () => {
    vwait(s);
    if (CUR === s.k) applyScale();
  };
  $('#vbox').insertBefore(video, $('#vlayer'));
  s.vid = video;
  s.aud = audioOut();
  s.vaud = audioOut();
}

// The host's media, by their position in the offer: the picture, the PC's sound, the voice.
function techAttachTracks(s) {
  const [video, sound, voice] = s.pc.getTransceivers();
  if (video) s.vid.srcObject = new MediaStream([video.receiver.track]);
  if (sound) {
    s.aud.srcObject = new MediaStream([sound.receiver.track]);
    applyAudioFocus();
  }
  if (voice) {
    voice.direction = 'sendrecv';
    s.voice = voice;
    const stream = new MediaStream([voice.receiver.track]);
    s.vaud.srcObject = stream;
    if (s.line) {
      voice.sender.replaceTrack(s.line.track).catch(() => {});
      lineRemote(s.line, stream);
    }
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

function viewerShown() {
  return !$('#viewer').classList.contains('hide');
}

function openViewer() {
  const wasHidden = !viewerShown();
  if (!TS.has(CUR) && TS.size) CUR = [...TS.keys()][0];
  $('#viewer').classList.remove('hide');
  if (wasHidden && LINES.size) dockMinimize();
  renderViewer();
  renderSessions();
}

// Hides the viewer; every session keeps running.
function minViewer() {
  leaveFull();
  const s = curS();
  if (s && s.control) release(s);
  $('#viewer').classList.add('hide');
  $('#menu').classList.add('hide');
  renderChat();
  renderSessions();
}

function showSes(k) {
  const s = TS.get(k);
  if (!s) return;
  const before = curS();
  if (before && before !== s && before.control) release(before);
  CUR = k;
  s.unread = 0;
  openViewer();
  vwait(s);
  applyScale();
  applyAudioFocus();
  renderChat();
  if (s.control) setTimeout(() => focusLayer(s), 60);
}

// Ends a session from its tab or the bar, without asking.
function endSesAsk(k) {
  const s = sesByK(k);
  if (s) endSession(s, 'local');
}

function newConn() {
  minViewer();
  showTab('conectar');
  $('#tId').value = '';
  $('#tKey').value = '';
  setTimeout(() => $('#tId').focus(), 50);
  toast(t('sesNewHint'), 5000);
}

// The tabs and the picture of the current session; the viewer closes with its last session.
function renderViewer() {
  // The prompt of a session that ended meanwhile has nothing left to ask.
  if (UAK && !TS.has(UAK)) closeModal();
  if (!TS.size) {
    if (viewerShown()) {
      leaveFull();
      $('#viewer').classList.add('hide');
      $('#chat').classList.add('hide');
    }
    return;
  }
  if (!TS.has(CUR)) CUR = [...TS.keys()].at(-1);
  const tabs = [...TS.values()].map((s) => el('button', { class: 'btn sm vt' + (s.k === CUR ? ' on' : ''), onclick: () => showSes(s.k) },
    el('i', { class: 'dot ' + sessionDot(s) }),
    el('span', { text: s.peer }),
    s.line ? el('span', { text: s.line.held ? ' ⏸' : ' 📞' }) : null,
    s.unread ? el('span', { class: 'badge', text: String(s.unread) }) : null,
    el('span', { class: 'x', text: ' ✕', title: t('end'), onclick: (ev) => {
      ev.stopPropagation();
      endSession(s, 'local');
    } })));
  $('#vtabs').replaceChildren(...tabs,
    el('button', { class: 'btn sm', text: t('vtNew'), onclick: () => newConn() }),
    el('div', { class: 'grow' }),
    el('button', { class: 'btn sm', text: t('vtMin'), onclick: () => minViewer() }));
  for (const s of TS.values()) if (s.vid) s.vid.classList.toggle('hide', s.k !== CUR);
  renderViewerBar();
  vwait(curS());
}

function sessionDot(s) {
  return s.connected ? 'ok' : s.accepted ? 'warn' : 'wait';
}

// The bar of the session in view.
function renderViewerBar() {
  const s = curS();
  if (!s) return;
  const id = prettyId(s.peerId);
  $('#vWho').textContent = s.peer === id ? s.peer : s.peer + ' · ' + id;
  $('#vT').textContent = s.started ? mmss((Date.now() - s.started) / 1000) : '…';
  $('#vStat').textContent = s.statTxt || '';
  const ctlBtn = $('#vCtl');
  ctlBtn.textContent = t(s.control ? 'ctlOn' : 'ctlOff');
  ctlBtn.className = 'btn sm ' + (s.control ? 'on' : 'off');
  ctlBtn.disabled = !s.canControl;
  ctlBtn.title = s.canControl ? '' : t('ctlDenied');
  const audBtn = $('#vAud');
  audBtn.textContent = t(s.audioOn ? 'audOn' : 'audOff');
  audBtn.className = 'btn sm ' + (s.audioOn ? 'on' : 'off');
  $('#vVol').value = String(Math.round(s.vol * 100));
  $('#vCall').textContent = voiceBtnTxt(s);
  $('#vChat').replaceChildren('💬 Chat', s.unread ? el('span', { class: 'badge', text: String(s.unread) }) : '');
  $('#vlayer').classList.toggle('ctl', !!s.control);
  const mons = Array.isArray(s.mons) ? s.mons : [];
  const buttons = s.monsw && mons.length > 1 ? mons.map((m, i) => el('button', {
    class: 'btn sm' + (Number(m.i) === s.mon ? ' on' : ''),
    title: `${t('monTip')} · ${m.w}×${m.h}${m.primary ? ' · ' + t('monMain') : ''}`,
    text: '🖥 ' + (i + 1),
    onclick: () => techMon(Number(m.i)),
  })) : [];
  $('#vMons').replaceChildren(...buttons);
}

let UAK = null;                                // the session whose unattended prompt shows

// Asked once after an unattended access: full screen, and whether to hear the PC.
function uaPrompt(k) {
  const s = TS.get(k);
  if (!s) return;
  UAK = k;
  const full = el('input', { type: 'checkbox', id: 'uaFull' });
  const sound = el('input', { type: 'checkbox', id: 'uaAud' });
  full.checked = true;
  sound.checked = true;
  modal(el('div', {},
    el('h3', { text: t('uaTitle') }),
    el('p', { text: t('uaTxt', s.peer) }),
    el('label', { class: 'chk' }, full, el('span', { text: t('uaFull') })),
    el('label', { class: 'chk' }, sound, el('span', { text: t('uaAud') })),
    el('div', { class: 'btnrow' }, el('button', { id: 'uaGo', class: 'btn pri', text: t('uaGo'), onclick: () => uaGo(k) }))),
  () => (UAK = null));
}

function uaGo(k) {
  const full = $('#uaFull').checked;
  const sound = $('#uaAud').checked;
  closeModal();
  const s = TS.get(k);
  if (!s) return;
  s.audioOn = sound;
  showSes(k);
  renderViewerBar();
  if (full && !document.fullscreenElement) enterFull();
}

function techMon(i) {
  const s = curS();
  if (!s || i === s.mon) return;
  ctl(s, { t: 'mon', i });
  toast(t('monSwitching'), 2500);
}

function techToggleCtl() {
  const s = curS();
  if (!s || !s.canControl) return;
  s.control = !s.control;
  s.wantControl = s.control;
  if (s.control) focusLayer(s);
  else release(s);
  renderViewerBar();
  renderSessions();
}

function techToggleAudio() {
  const s = curS();
  if (!s) return;
  s.audioOn = !s.audioOn;
  applyAudioFocus();
  renderViewerBar();
}

function techVol(v) {
  const s = curS();
  if (!s) return;
  s.vol = Math.min(1, Math.max(0, Number(v) / 100 || 0));
  if (s.vol > 0) s.audioOn = true;
  applyAudioFocus();
  renderViewerBar();
}

// Full screen for the whole viewer, with the keyboard locked where the browser offers it, so
// that system keys (Alt+Tab, the Windows key) reach the host.
function techFull() {
  if (document.fullscreenElement) leaveFull();
  else enterFull();
}

function enterFull() {
  const viewer = $('#viewer');
  if (!viewer.requestFullscreen) return;
  viewer.requestFullscreen().then(() => {
    if (navigator.keyboard && navigator.keyboard.lock) return navigator.keyboard.lock();
  }).catch(() => {});
}

function leaveFull() {
  if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
}

// Leaving full screen, by the page or by the browser's own key, lets the keyboard go.
function onFullChange() {
  if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
}

// The next (1) or previous (-1) session in the order they were opened, round the end.
function sesStep(d) {
  const keys = [...TS.keys()];
  if (keys.length < 2) return;
  const at = keys.indexOf(CUR);
  showSes(keys[(at + d + keys.length) % keys.length]);
}

// Only the session in view is heard, at its own volume, when its sound is on.
function applyAudioFocus() {
  for (const s of TS.values()) {
    if (!s.aud) continue;
    s.aud.muted = !(s.k === CUR && s.audioOn);
    s.aud.volume = s.vol;
  }
}
