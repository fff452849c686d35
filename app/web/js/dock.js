// The calls panel (on every tab, above the viewer) and the call tab's list: one row per line
// with its status and buttons, the offers of sessions whose other side switched its voice on,
// the microphone's level and warning, and the speaker and microphone choices.
//
// The panel is built again only when what it shows changes; in between a 200 ms timer rewrites
// the statuses, the microphone meter and who is talking. Names come from other PCs and are
// placed as text.

let DOCKMIN = null;                            // the panel is minimised (read from storage on first use)
let DOCK_KEY = '';                             // what the panel shows, but for its statuses
let DOCK_T = null;                             // the 200 ms refresh, while lines exist
let DOCK_DEVS = false;                         // the device block is open
const TALK_ABOVE = 6;

function dockMinimized() {
  if (DOCKMIN === null) {
    try {
      DOCKMIN = localStorage.getItem('vts_dockmin') === '1';
    } catch {
      DOCKMIN = false;
    }
  }
  return DOCKMIN;
}

function dockToggle() {
  DOCKMIN = !dockMinimized();
  try {
    localStorage.setItem('vts_dockmin', DOCKMIN ? '1' : '0');
  } catch {}
  renderDock(true);
}

// Made small when the viewer opens over it.
function dockMinimize() {
  DOCKMIN = true;
  renderDock();
}

function dockOpen() {
  DOCKMIN = false;
  renderDock();
}

// Connected sessions whose other side has its voice on while this side has no line.
function offerSessions() {
  return sessionRows().filter((s) => !s.dead && s.connected && s.peerCall && !s.line);
}

// Whether this PC gives support to an ID already.
function techSessionWith(id) {
  return [...TS.values()].some((s) => s.peerId === id);
}

function dockKey(offers) {
  const lines = [...LINES.values()].map((l) => [l.k, l.state, l.held, l.conf, l.peer, l.peerMuted, peerHolds(l), techSessionWith(l.peerId)]);
  return JSON.stringify([dockMinimized(), LANG, !!(MIX && MIX.muted), offers.map((s) => [s.k, s.peer]),
    DEVS.mics.length, DEVS.outs.length, micWarning(), DOCK_DEVS, lines]);
}

function renderDock(force) {
  const box = $('#dock');
  const offers = offerSessions();
  if (!LINES.size && !offers.length) {
    DOCK_KEY = '';
    box.classList.add('hide');
    box.replaceChildren();
    renderCallLines();
    return;
  }
  const key = dockKey(offers);
  if (force || key !== DOCK_KEY) {
    DOCK_KEY = key;
    box.replaceChildren(dockHead(), ...dockBody(offers));
    box.classList.remove('hide');
    renderCallLines();
  }
  refreshStatuses(box);
}

function dockHead() {
  const ringing = [...LINES.values()].some((line) => line.state !== 'active');
  const muted = !!(MIX && MIX.muted);
  const min = dockMinimized();
  return el('div', { class: 'dkhead' },
    el('i', { class: 'dot ' + (ringing ? 'ring' : 'ok') }),
    el('b', { class: 'grow', text: t('lnCalls', LINES.size) }),
    el('button', { id: 'dkMute', class: 'btn sm' + (muted ? ' red' : ''), text: t(muted ? 'dkMicOff' : 'dkMicOn'), onclick: () => micMuteAll() }),
    el('button', { id: 'dkMinBtn', class: 'icon', title: t(min ? 'dkMax' : 'dkMin'), text: min ? '▴' : '▾', onclick: () => dockToggle() }));
}

function dockBody(offers) {
  const rows = offerRows(offers);
  if (dockMinimized()) return rows;
  const warning = micWarning();
  return [
    el('span', { class: 'lbl', text: t('myMic') }),
    el('div', { id: 'dkMeter', class: 'meter' }, el('i')),
    warning ? el('div', { id: 'dkWarn', class: 'note warn' }, el('p', { text: warning }),
      el('div', { class: 'btnrow' },
        el('button', { class: 'btn sm', text: t('micPrivBtn'), onclick: () => postOrNull('/api/abrir', { what: 'privmic' }) }),
        el('button', { class: 'btn sm', text: t('micSoundBtn'), onclick: () => postOrNull('/api/abrir', { what: 'sonido' }) }))) : null,
    ...[...LINES.values()].map((line) => lineRow(line, false)),
    ...rows,
    mergeControls(),
    dockDevices(),
  ].filter(Boolean);
}

// The merge-all button while some active lines are not merged, or the note of a conference
// that holds them all.
function mergeControls() {
  const active = [...LINES.values()].filter((line) => line.state === 'active');
  if (active.length < 2) return null;
  if (active.every((line) => line.conf)) return el('p', { class: 'hint', text: t('lnConfInfo') });
  return el('button', { class: 'btn sm lnmergeall', text: t('lnMergeAll'), onclick: () => lineMergeAll() });
}

function dockDevices() {
  const spk = el('select', { onchange: (ev) => setSpeaker(ev.target.value) });
  fillChoice(spk, DEVS.outs, 'spk');
  const mic = el('select', { onchange: (ev) => setMicDev(ev.target.value) });
  fillChoice(mic, DEVS.mics, 'mic');
  const block = el('details', { class: 'dkdevs', open: DOCK_DEVS, ontoggle: () => (DOCK_DEVS = block.open) },
    el('summary', { text: t('lnDevs') }),
    el('span', { class: 'lbl', text: t('dkSpk') }), spk,
    el('span', { class: 'lbl', text: t('dkMic') }), mic);
  return block;
}

function offerRows(offers) {
  return offers.map((s) => el('div', { class: 'lnrow offer' },
    el('div', { class: 'grow' }, el('b', { text: s.peer }), el('div', { class: 'hint', text: t('lnOffer', s.peer) })),
    el('button', { class: 'btn sm pri', text: t('lnTake'), onclick: () => lineSesStart(s) })));
}

// One line: its dot, who, its status and its buttons; the full row (the call tab's) also has
// the volume and the way to a support session.
function lineRow(line, big) {
  const active = line.state === 'active';
  const id = prettyId(line.peerId);
  const k = line.k;
  const others = [...LINES.values()].some((other) => other !== line && onAir(other));
  const buttons = [];
  if (active) {
    buttons.push(line.held
      ? el('button', { class: 'btn sm', text: t('lnResume'), onclick: () => lineFocus(k) })
      : el('button', { class: 'btn sm', text: t('lnHold'), onclick: () => lineHold(k) }));
    if (line.held && others) buttons.push(el('button', { class: 'btn sm', text: t('lnMerge'), onclick: () => lineMerge(k) }));
    if (line.conf && !line.held) buttons.push(el('button', { class: 'btn sm', text: t('lnSplit'), onclick: () => lineSplit(k) }));
    if (big && line.kind === 'phone' && !techSessionWith(line.peerId)) {
      buttons.push(el('button', { class: 'btn sm', text: t('dkConnect'), onclick: () => lineConnect(k) }));
    }
  }
  buttons.push(el('button', { class: 'btn sm red', text: t(line.kind === 'ses' ? 'dkHangSes' : 'dkHang'), onclick: () => lineEnd(LINES.get(k), 'local') }));
  return el('div', { class: 'lnrow', 'data-k': k },
    el('i', { class: 'dot' + (line.held ? '' : active ? ' ok' : ' ring') }),
    el('div', { class: 'grow' },
      el('b', { class: 'lnname', 'data-k': k, text: line.peer }),
      id && id !== line.peer ? el('span', { class: 'mono hint', text: ' ' + id }) : null,
      el('div', { class: 'lnst hint', 'data-k': k, text: lineStatus(line) }),
      big && active ? el('input', { type: 'range', min: '0', max: '100', value: String(Math.round(line.vol * 100)), title: t('dkVol'),
        oninput: (ev) => lineVol(k, ev.target.value) }) : null),
    el('div', { class: 'btnrow' }, ...buttons));
}

// The other side holds this PC: told on the "ph" channel of a call, on "ctl" in a session.
function peerHolds(line) {
  return line.kind === 'ses' ? !!(line.ses && line.ses.peerHold) : line.peerHold;
}

function lineStatus(line) {
  if (line.state === 'calling') return t('phCalling', line.peer);
  if (line.state === 'ringing') return t('phRinging', line.peer);
  if (line.state !== 'active') return t('phConnecting');
  const parts = [t(line.held ? 'lnHeld' : line.conf ? 'lnConf' : 'phActive'), mmss((Date.now() - line.started) / 1000)];
  if (!line.held && typeof line.rtt === 'number') parts.push(Math.round(line.rtt * 1000) + ' ms');
  if (line.relay) parts.push('TURN');
  if (peerHolds(line)) parts.push(t('lnPeerHold'));
  else if (line.peerMuted) parts.push(t('dkPeerMuted'));
  if (line.kind === 'ses') parts.push(t('lnSesTag'));
  return parts.join(' · ');
}

// The call tab's list: the same rows in full, with the merge-all button or the conference note.
function renderCallLines() {
  const card = $('#lnCard');
  if (!card) return;
  card.classList.toggle('hide', !LINES.size);
  $('#lnList').replaceChildren(...[...LINES.values()].map((line) => lineRow(line, true)), mergeControls() || '');
}

// The statuses, and the talking mark of lines whose other side is heard now.
function refreshStatuses(root) {
  for (const cell of root.querySelectorAll('.lnst')) {
    const line = LINES.get(cell.dataset.k);
    if (line) cell.textContent = lineStatus(line);
  }
  for (const name of root.querySelectorAll('.lnname')) {
    const line = LINES.get(name.dataset.k);
    name.classList.toggle('talk', !!line && !line.held && !!line.remote && levelOf(line.remote) > TALK_ABOVE);
  }
}

// The 200 ms refresh while lines exist: the panel, the microphone's meter and watch, and the
// call tab's statuses when it shows.
function dockTick(on) {
  if (!on) {
    clearInterval(DOCK_T);
    DOCK_T = null;
    return;
  }
  if (DOCK_T) return;
  DOCK_T = setInterval(() => {
    const stream = MIX && MIX.mic;
    const level = stream ? levelOf(stream) : 0;
    if (stream) micWatch(stream, level);
    renderDock();
    setMeter($('#dkMeter'), level);
    if (CUR_TAB === 'llamada') refreshStatuses($('#lnList'));
  }, 200);
}

// From a phone call to a support session: the connect form filled with the caller's ID.
function lineConnect(k) {
  const line = LINES.get(k);
  if (!line) return;
  minViewer();
  showTab('conectar');
  $('#tId').value = prettyId(line.peerId);
  $('#tKey').value = '';
  $('#tKey').focus();
  toast(t('dkConnectHint'), 6000);
}
