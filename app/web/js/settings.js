// The settings tab: the form drawn from the three sections the program keeps (every value a
// text), saved whole, and the buttons beside it (shortcuts, a new ID, uninstall, the server
// test).

let AJ = { general: {}, recibir: {}, llamada: {} };

// A settings document with its three sections always present.
function settingsDoc(doc) {
  const section = (name) => (isAnswer(doc[name]) ? doc[name] : {});
  return { ...doc, general: section('general'), recibir: section('recibir'), llamada: section('llamada') };
}

// Selects the option whose value is `value`, else the one of `fallback`.
function setChoice(select, value, fallback) {
  const values = [...select.querySelectorAll('option')].map((o) => o.value);
  select.value = values.includes(value) ? value : fallback;
}

async function loadSettings() {
  try {
    const doc = await get('/api/ajustes');
    if (isAnswer(doc)) AJ = settingsDoc(doc);
  } catch {}
  drawSettings();
}

function drawSettings() {
  const g = AJ.general;
  const r = AJ.recibir;
  $('#s_nombre').value = g.nombre ?? '';
  $('#s_nombre').placeholder = (ID && ID.nombre) || '';
  setChoice($('#s_idioma'), g.idioma, 'es');
  $('#s_autostart').checked = S.inicio_windows === true;
  $('#s_upd').checked = yes(g.buscar_actualizaciones);
  const switches = { s_disp: 'disponible', s_ctl: 'permitir_control', s_aud: 'compartir_audio', s_ua: 'desatendido', s_son: 'sonido', s_calls: 'llamadas' };
  for (const [id, key] of Object.entries(switches)) $('#' + id).checked = yes(r[key]);
  drawMonitorBoxes($('#s_mons'), S.monitores, r.monitores);
  setChoice($('#s_cal'), r.calidad, 'auto');
  setChoice($('#s_fps'), r.fps, '30');
  drawCallCard();
  $('#s_srv').value = g.servidor ?? '';
  $('#s_srv').placeholder = S.servidor || (ID && ID.servidor) || '';
  setChoice($('#s_con'), g.conexion, 'auto');
}

// One check box per monitor, its value the monitor's name; all ticked when the setting is
// "todos" or missing, else those it names.
function drawMonitorBoxes(box, monitors, setting) {
  const list = Array.isArray(monitors) ? monitors : [];
  const all = setting === undefined || setting === null || setting === '' || setting === 'todos';
  const named = String(setting ?? '').split(',').map((n) => n.trim()).filter(Boolean);
  box.replaceChildren(...list.map((m, i) => {
    const name = String(m.name ?? '');
    const input = el('input', { type: 'checkbox', class: 'sMon', value: name });
    input.value = name;
    input.checked = all || named.includes(name);
    return el('label', { class: 'chk' }, input, el('span', { text: monitorLabel(m, i) }));
  }));
}

// "🖥 2 · 1920×1080 ★": position from 1, size, a star for the primary monitor.
function monitorLabel(monitor, index) {
  return `🖥 ${index + 1} · ${monitor.w}×${monitor.h}${monitor.primary ? ' ★' : ''}`;
}

// The allowed monitors as the setting keeps them: "todos" unless some but not all are ticked.
function monitorSetting(box) {
  const boxes = [...box.querySelectorAll('.sMon')];
  const ticked = boxes.filter((b) => b.checked).map((b) => b.value);
  return ticked.length === 0 || ticked.length === boxes.length ? 'todos' : ticked.join(',');
}

function chosenName(select) {
  const option = [...select.querySelectorAll('option')].find((o) => o.value === select.value);
  return option ? option.dataset.n || '' : '';
}

// The whole form as the program stores it, in its order.
function settingsForm() {
  const on = (id) => ($('#' + id).checked ? 'si' : 'no');
  return {
    general: {
      nombre: $('#s_nombre').value.trim(),
      idioma: $('#s_idioma').value,
      buscar_actualizaciones: on('s_upd'),
      servidor: $('#s_srv').value.trim(),
      conexion: $('#s_con').value,
    },
    recibir: {
      disponible: on('s_disp'),
      permitir_control: on('s_ctl'),
      compartir_audio: on('s_aud'),
      calidad: $('#s_cal').value,
      fps: $('#s_fps').value,
      sonido: on('s_son'),
      llamadas: on('s_calls'),
      desatendido: on('s_ua'),
      monitores: monitorSetting($('#s_mons')),
    },
    llamada: {
      microfono: $('#s_mic').value,
      bocina: $('#s_spk').value,
      procesar_voz: on('s_proc'),
      microfono_nombre: chosenName($('#s_mic')),
      bocina_nombre: chosenName($('#s_spk')),
    },
  };
}

// The language was switched outside the form: its choice follows, so that a save does not switch
// it back. Other fields keep what the user may have changed.
function settingsLangChanged() {
  $('#s_idioma').value = LANG;
}

async function saveSettings() {
  const form = settingsForm();
  const answer = await postOrNull('/api/ajustes', form);
  if (!answer || answer.ok !== true) {
    toast((answer && answer.msg) || '…', 6000);
    return;
  }
  const autostartFailed = !(await saveAutostart());
  const before = { servidor: ID && ID.servidor, nombre: ID && ID.nombre, lang: LANG };
  if (isAnswer(answer.ajustes)) AJ = settingsDoc(answer.ajustes);
  LANG = AJ.general.idioma === 'en' ? 'en' : 'es';
  try {
    await loadIdentity();
  } catch {}
  await loadState();
  if (LANG !== before.lang) {
    applyI18n();
    renderAll();
    drawSettings();
    if (MANLANG) loadManual(LANG);
  }
  const serverChanged = !!ID && ID.servidor !== before.servidor;
  if (serverChanged || (ID && ID.nombre !== before.nombre) || !yes(AJ.recibir.disponible)) {
    hostDisconnect();
    ICE = { at: 0, list: [] };
    hostConnect();
  } else if (HOST.state === 'off') {
    hostConnect();
  }
  if (serverChanged) checkServer();
  // "Saved" over a failure of start with Windows would tell the person that all went well.
  if (!autostartFailed) toast(t('saved'));
}

// Start with Windows, when its switch differs from what the program reported: the program's
// message shows (for a failure "…" when it gives none). Whether it was not refused.
async function saveAutostart() {
  const on = $('#s_autostart').checked;
  if (on === (S.inicio_windows === true)) return true;
  const r = await postOrNull('/api/inicio_windows', { on });
  const msg = r && typeof r.msg === 'string' ? r.msg : '';
  const done = !!r && r.ok === true;
  if (msg || !done) toast(msg || '…', 6000);
  return done;
}

async function makeLinks() {
  const r = await postOrNull('/api/accesos', {});
  toast(t(r && r.ok === true ? 'linksOk' : 'linksFail'), 6000);
}

async function newId() {
  if (!confirm(t('sNewIdAsk'))) return;
  const r = await postOrNull('/api/id/nuevo', {});
  if (!r || r.ok !== true) {
    toast((r && r.msg) || '…', 6000);
    return;
  }
  hostDisconnect();
  try {
    await loadIdentity();
  } catch {}
  HOST.state = 'off';
  hostConnect();
  toast(ID.id_bonito || prettyId(ID.id), 6000);
}

async function uninstallApp() {
  const r = await postOrNull('/api/desinstalar', {});
  toast(t(r && r.ok === true ? 'uninstOpen' : 'uninstFail'), 8000);
}

// Asks the server in the field (or the one in use) whether it is this program's server.
async function testServer() {
  const address = ($('#s_srv').value.trim() || (ID && ID.servidor) || S.servidor || '').replace(/\/+$/, '');
  let health;
  try {
    health = await (await fetch(address + '/health', { cache: 'no-store' })).json();
  } catch {
    toast(t('srvBad'));
    return;
  }
  if (!health || health.app !== APP_ID) {
    toast(t('srvBad'), 8000);
    return;
  }
  toast(`${t('srvOk')} · v${health.v ?? ''} · ${t(health.turn === 'si' ? 'relayTip' : 'noRelayTip')}`, 8000);
}
