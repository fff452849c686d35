// The open sessions on the connect tab (the host session first, then the technician's in the
// order they were opened), the chip that opens the viewer while it is hidden, and the clocks
// refreshed every second.

let SES_SIG = '';                              // what the drawn rows show, but for their clocks

function sessionRows() {
  return [...(HSES ? [HSES] : []), ...TS.values()];
}

// What a row shows apart from its clock; a change means the list is drawn again.
function sessionSig(list) {
  return JSON.stringify([LANG, list.map((s) => [s.k, s.peer, s.connected, s.accepted, s.unread || 0, !!s.line, !!(s.line && s.line.held), !!s.control])]);
}

function sessionClock(s) {
  if (s.connected && s.started) return mmss((Date.now() - s.started) / 1000);
  return t(s.accepted || s.role === 'host' ? 'sesConnecting' : 'sesWaiting');
}

// `tick` (the 1 s refresh): while the rows show the same, only their clocks are written.
function renderSessions(tick) {
  const list = sessionRows();
  const sig = sessionSig(list);
  const box = $('#sesList');
  if (tick && sig === SES_SIG) {
    for (const cell of box.querySelectorAll('.sestime')) {
      const s = sesByK(cell.dataset.k);
      if (s) cell.textContent = sessionClock(s);
    }
    return;
  }
  SES_SIG = sig;
  $('#sesCard').classList.toggle('hide', !list.length);
  box.replaceChildren(...list.map(sessionRow));
  renderChip();
}

function sessionRow(s) {
  const tech = s.role === 'tech';
  const detail = tech ? prettyId(s.peerId) + (s.control ? ' · 🖱' : '') : t('sesHost');
  const row = el('div', { class: 'sesrow', 'data-k': s.k },
    el('i', { class: 'dot ' + sessionDot(s) }),
    el('b', { text: s.peer }),
    el('span', { class: 'hint grow', text: detail }),
    el('span', { class: 'hint mono sestime', 'data-k': s.k, text: sessionClock(s) }));
  if (tech) {
    row.classList.add('open');
    row.addEventListener('click', () => showSes(s.k));
    row.append(el('button', { class: 'btn sm', onclick: (ev) => {
      ev.stopPropagation();
      showSes(s.k);
    } }, t('sesView'), s.unread ? el('span', { class: 'badge', text: String(s.unread) }) : null));
  }
  if (s.connected) {
    row.append(el('button', { class: 'btn sm', text: voiceBtnTxt(s), onclick: (ev) => {
      ev.stopPropagation();
      toggleSessionCall(s);
    } }));
  }
  row.append(el('button', { class: 'btn sm red', text: t('sesEnd'), onclick: (ev) => {
    ev.stopPropagation();
    endSession(s, 'local');
  } }));
  return row;
}

// The chip over the page while technician sessions run with the viewer hidden.
function renderChip() {
  const chip = $('#sesChip');
  chip.classList.toggle('hide', !TS.size || viewerShown());
  chip.textContent = TS.size === 1 ? t('sesChip1') : t('sesChip', TS.size);
}

// The time since each session connected, every second.
function renderClocks() {
  const since = (s) => (s && s.started ? mmss((Date.now() - s.started) / 1000) : '…');
  const hostClock = $('#hbT');
  if (hostClock) hostClock.textContent = since(HSES);
  const viewerClock = $('#vT');
  if (viewerClock) viewerClock.textContent = since(curS());
  renderSessions(true);
}
