// The page as a whole: the language switch and the redraw it needs, quitting, the start-up
// order and what the page does when its window closes.

let PAGE_TIMERS = [];                          // the page's own repeating timers

function toggleLang() {
  LANG = LANG === 'es' ? 'en' : 'es';
  AJ.general = AJ.general || {};
  AJ.general.idioma = LANG;
  post('/api/ajustes', { general: { idioma: LANG } }).catch(() => {});
  applyI18n();
  renderAll();
  settingsLangChanged();
  if (MANLANG) loadManual(LANG);
}

function renderAll() {
  renderTopTitle();
  renderMe();
  renderRecents();
  renderHistory();
  renderHostStatus();
  sessionsChanged();
  renderCall();
  if (S.actualizacion) renderUpdates();
}

async function quitApp() {
  if (!confirm(t('quitAsk'))) return;
  for (const s of [...TS.values(), HSES]) {
    try {
      if (s) await endSession(s, 'local');
    } catch {}
  }
  endAllLines();
  try {
    callLeave();
  } catch {}
  hostDisconnect();
  PAGE_TIMERS.forEach(clearInterval);
  try {
    await post('/api/salir', {});
  } catch {}
  document.body.replaceChildren(el('div', { class: 'closed' },
    el('div', { class: 'mbox' }, el('img', { src: '/img/emblema.png', alt: '' }), el('p', { text: t('closedTxt') }))));
}

async function startPage() {
  try {
    const doc = await get('/api/ajustes');
    if (isAnswer(doc)) AJ = settingsDoc(doc);
  } catch {}
  // A page closed in the middle of a session must leave nothing registered in the program.
  post('/api/sesion', { activa: false }).catch(() => {});
  LANG = AJ.general && AJ.general.idioma === 'en' ? 'en' : 'es';
  applyI18n();
  renderTopTitle();
  setHH();
  window.addEventListener('resize', setHH);
  document.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape' && $('#modal').classList.contains('on')) closeModal();
  });
  $('#modal').addEventListener('click', (ev) => {
    if (ev.target === ev.currentTarget) closeModal();
  });
  window.addEventListener('beforeunload', onLeave);
  $('#manToc').addEventListener('click', manualClick);
  wireViewer();
  wireMenus();
  watchDevices();
  $('#manDoc').addEventListener('click', manualClick);
  try {
    await loadIdentity();
  } catch {
    return; // without an identity there is nothing to register
  }
  await loadState();
  updResume();
  renderHostStatus();
  hostConnect();
  iceServers();
  checkServer();
  PAGE_TIMERS.push(setInterval(() => {
    if (!anySes()) loadState();
  }, STATE_EVERY_MS));
  PAGE_TIMERS.push(setInterval(renderClocks, 1000));
}

// The window is closing: every peer is told, and the program forgets every session of this
// page. keepalive lets the request outlive the page.
function onLeave() {
  endAllLines();
  for (const s of [...TS.values(), HSES]) {
    try {
      if (s) ctl(s, { t: 'bye' });
    } catch {}
  }
  try {
    fetch('/api/sesion', {
      method: 'POST',
      keepalive: true,
      headers: { 'Content-Type': 'application/json', 'X-Token': TOKEN },
      body: JSON.stringify({ activa: false }),
    }).catch(() => {});
  } catch {}
}
