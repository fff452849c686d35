// The page's logic: the local-API client, the small helpers every screen uses, the tabs with
// their history, the general state (pills, recent peers, history), the identity card, the
// language switch, quitting, start-up and the closing of the window.
//
// Everything is global: the markup calls these functions from its event attributes. Nothing
// runs when this file loads; the page calls startPage() once both scripts are in.
//
// Anything that comes from outside the page (names of peers, file names, server texts) is
// placed as text: with textContent, through el(), or escaped with esc() where markup is built.
'use strict';

// ---------- page-wide state ----------
let S = {};                                   // last answer of GET /api/estado
let ID = null;                                // answer of POST /api/identidad
let AJ = { general: {}, recibir: {}, llamada: {} }; // settings, every value a text
let SRV = {};                                 // signalling server health: turn, v
let ICE = { at: 0, list: [] };                // ICE server list and when it was fetched
let HOST = { ws: null, state: 'off', retry: 0, timer: null, ping: null, stop: false, req: null }; // registration
let HSES = null;                              // the session in which this PC gets support
let TS = new Map();                           // sessions in which this PC gives support, by key
let CUR = null;                               // key of the session shown in the viewer
let NAV_HIST = [];                            // tabs to go back to, oldest first
let CUR_TAB = 'conectar';
let ME_SHOW = false;                          // the identity card shows the password
let MODAL_CLOSE = null;                       // run when the general modal closes

const NAV_MAX = 20;
const TAB_I18N = { conectar: 'tabConnect', llamada: 'tabCall', ajustes: 'tabSettings', ayuda: 'tabHelp' };
const STATE_EVERY_MS = 30000;
const RELOAD_KEY = 'vantri403';
const RELOAD_GAP_MS = 60000;

// ---------- small helpers ----------

function $(selector) {
  return document.querySelector(selector);
}

function esc(value) {
  if (value === undefined || value === null) return '';
  return String(value).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

// t() for the few texts that are placed as markup: every value escaped first.
function tHtml(key, ...values) {
  return t(key, ...values.map(esc));
}

// Builds an element: attributes (on... names become listeners, "class" and "text" are the
// class name and the text) and children (nodes, or texts placed as text).
function el(tag, attrs = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs)) {
    if (value === undefined || value === null || value === false) continue;
    if (name === 'class') node.className = value;
    else if (name === 'text') node.textContent = value;
    else if (name.startsWith('on')) node.addEventListener(name.slice(2), value);
    else node.setAttribute(name, value === true ? '' : value);
  }
  for (const child of children.flat()) {
    if (child === undefined || child === null || child === false) continue;
    node.append(typeof child === 'object' ? child : String(child));
  }
  return node;
}

// The few fixed texts that have no key in the table.
function byLang(es, en) {
  return LANG === 'en' ? en : es;
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function get(path) {
  const r = await fetch(path, { cache: 'no-store' });
  return r.json();
}

async function post(path, body) {
  const r = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Token': TOKEN },
    body: JSON.stringify(body === undefined ? {} : body),
  });
  if (r.status === 403) reloadForNewToken();
  return r.json();
}

// A refused POST means the program was restarted (an update, say) and this page holds the old
// token: reloading fetches the page with the new one. Once a minute at most, so a lasting
// refusal cannot loop, and never during a session, which a reload would cut.
function reloadForNewToken() {
  if (anySes()) return;
  let last = 0;
  try {
    last = Number(sessionStorage.getItem(RELOAD_KEY)) || 0;
  } catch {}
  if (Date.now() - last <= RELOAD_GAP_MS) return;
  try {
    sessionStorage.setItem(RELOAD_KEY, String(Date.now()));
  } catch {}
  location.reload();
}

let toastTimer = null;
function toast(text, ms = 3600) {
  const box = $('#toast');
  box.textContent = text;
  box.classList.remove('hide');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => box.classList.add('hide'), ms);
}

// Opens the general modal with markup (built with esc() for anything from outside) or a node.
function modal(content, onClose) {
  const box = $('#modalBox');
  if (typeof content === 'string') box.innerHTML = content;
  else box.replaceChildren(content);
  $('#modal').classList.add('on');
  MODAL_CLOSE = onClose || null;
}

function closeModal() {
  $('#modal').classList.remove('on');
  const onClose = MODAL_CLOSE;
  MODAL_CLOSE = null;
  if (onClose) onClose();
}

function openUrl(url) {
  return post('/api/abrir', { what: 'url', url }).catch(() => {});
}

function openWhat(what) {
  return post('/api/abrir', { what }).catch(() => {});
}

// Whole seconds as M:SS, or H:MM:SS from one hour on.
function mmss(seconds) {
  const s = Math.max(0, Math.floor(Number(seconds) || 0));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const two = (n) => String(n).padStart(2, '0');
  return h > 0 ? `${h}:${two(m)}:${two(s % 60)}` : `${m}:${two(s % 60)}`;
}

// An ID's digits, written in three groups of three when there are exactly nine.
function prettyId(text) {
  const d = String(text ?? '').replace(/\D/g, '');
  return d.length === 9 ? `${d.slice(0, 3)} ${d.slice(3, 6)} ${d.slice(6)}` : d;
}

// Keeps an ID field to nine digits, grouped while typing.
function fmtIdInput(input) {
  const d = String(input.value).replace(/\D/g, '').slice(0, 9);
  const groups = [d.slice(0, 3), d.slice(3, 6), d.slice(6)].filter(Boolean);
  input.value = groups.join(' ');
}

async function copyText(text) {
  if (!text) return;
  try {
    await navigator.clipboard.writeText(text);
    toast(t('copied'));
    return;
  } catch {}
  try {
    const r = await post('/api/portapapeles/escribir_local', { texto: text });
    toast(t(r && r.ok === true ? 'copied' : 'copyFail'));
  } catch {
    toast(t('copyFail'));
  }
}

// The chime of an incoming request.
function beep() {
  try {
    const ac = new AudioContext();
    const osc = ac.createOscillator();
    const gain = ac.createGain();
    const t0 = ac.currentTime;
    osc.type = 'sine';
    [[880, 0], [1175, 0.16], [880, 0.32], [1175, 0.48]].forEach(([hz, at]) => osc.frequency.setValueAtTime(hz, t0 + at));
    gain.gain.setValueAtTime(0.0001, t0);
    gain.gain.exponentialRampToValueAtTime(0.25, t0 + 0.03);
    gain.gain.exponentialRampToValueAtTime(0.0001, t0 + 0.7);
    osc.connect(gain).connect(ac.destination);
    osc.start(t0);
    osc.stop(t0 + 0.72);
    osc.onended = () => ac.close().catch(() => {});
  } catch {}
}

// A setting is on unless it says otherwise; a missing one is on.
function yes(value) {
  const v = String(value ?? '').trim().toLowerCase();
  return !['no', '0', 'false', 'off'].includes(v);
}

function anySes() {
  return !!HSES || TS.size > 0;
}

// ---------- tabs and their history ----------

function showTab(name, push = true) {
  if (push && CUR_TAB !== name) {
    NAV_HIST.push(CUR_TAB);
    if (NAV_HIST.length > NAV_MAX) NAV_HIST.shift();
  }
  CUR_TAB = name;
  for (const tab of document.querySelectorAll('.tab[data-tab]')) tab.classList.toggle('on', tab.dataset.tab === name);
  for (const section of document.querySelectorAll('section[id^="tab-"]')) section.classList.toggle('hide', section.id !== 'tab-' + name);
  renderTopTitle();
  window.scrollTo(0, 0);
}

function renderTopTitle() {
  $('#topTitle').textContent = t(TAB_I18N[CUR_TAB] || 'tabConnect');
  $('#navBack').disabled = NAV_HIST.length === 0;
}

function navBack() {
  if (NAV_HIST.length) showTab(NAV_HIST.pop(), false);
}

async function navRefresh() {
  await loadState();
  toast(byLang('Vista actualizada', 'View refreshed'));
}

// ---------- general state ----------

async function loadState() {
  let answer;
  try {
    answer = await get('/api/estado');
  } catch {
    return;
  }
  if (!isAnswer(answer)) return;
  S = answer;
  $('#adminNote').classList.toggle('hide', S.admin === true);
  renderRecents();
  renderHistory();
  renderPills();
}

async function loadIdentity() {
  const answer = await post('/api/identidad', {});
  if (!isAnswer(answer) || typeof answer.id !== 'string') throw new Error('no identity');
  ID = answer;
  renderMe();
}

// A JSON object that is not the server's answer to an unknown path.
function isAnswer(value) {
  return !!value && typeof value === 'object' && !Array.isArray(value) && !('error' in value);
}

function pill(cls, text, title) {
  return el('span', { class: 'pill' + (cls ? ' ' + cls : ''), title }, el('i', { class: 'dot' }), text);
}

function renderPills() {
  const list = [];
  const state = HOST.state;
  list.push(pill(state === 'online' ? 'ok' : state === 'off' ? '' : 'bad', t(state === 'online' ? 'pillSrvOk' : 'pillSrvBad')));
  list.push(S.admin === true ? pill('ok', t('pillAdmin')) : pill('warn', t('pillNoAdmin'), t('adminNote')));
  if (S.portatil === true) list.push(pill('ok', t('pillPortable'), t('portTip')));
  if (SRV.turn !== undefined) {
    if (SRV.turn === 'si') list.push(pill('ok', t('pillRelay'), t('relayTip')));
    else list.push(pill(SRV.turn === 'no' ? 'warn' : 'bad', t('pillNoRelay'), t('noRelayTip')));
  }
  $('#pills').replaceChildren(...list);
}

// The registration status box: class and text by state; the switch follows the setting.
const HOST_STATES = {
  online: ['ok', 'online'],
  connecting: ['warn', 'connecting'],
  error: ['bad', 'offlineSrv'],
  off: ['', 'unavailable'],
  taken: ['bad', 'srvTaken'],
  replaced: ['bad', 'srvReplaced'],
};
function renderHostStatus() {
  const [cls, key] = HOST_STATES[HOST.state] || HOST_STATES.off;
  const box = $('#hostStatus');
  box.className = 'status' + (cls ? ' ' + cls : '');
  const parts = [el('i', { class: 'dot' }), el('span', { class: 'grow', text: t(key) })];
  if (HOST.state === 'replaced') parts.push(el('button', { class: 'btn sm', text: t('reconnect'), onclick: () => hostConnect() }));
  box.replaceChildren(...parts);
  $('#avail').checked = yes(AJ.recibir && AJ.recibir.disponible);
  renderPills();
}

// Fills a list box with what `build` makes of the items, or with the text for none.
function fillList(box, items, emptyKey, build) {
  const list = Array.isArray(items) ? items : [];
  if (!list.length) box.replaceChildren(el('div', { class: 'empty', text: t(emptyKey) }));
  else box.replaceChildren(...build(list));
}

function renderRecents() {
  fillList($('#recents'), S.recientes, 'noRecents', (list) => list.map(recentRow));
}

function recentRow(peer) {
  const id = String(peer.id ?? '');
  const remove = el('button', {
    class: 'icon x', title: t('removeRecent'), text: '✕',
    onclick: (ev) => {
      ev.stopPropagation();
      removeRecent(id);
    },
  });
  return el('div', { class: 'rec', onclick: () => fillConnectForm(id) },
    el('span', { class: 'rid', text: prettyId(id) }),
    el('span', { class: 'rtx' },
      el('span', { class: 'rname', text: String(peer.nombre ?? '') }),
      el('span', { class: 'rdate', text: String(peer.fecha ?? '').slice(0, 16) })),
    remove);
}

// Puts an ID into the connect form, ready to press Connect.
function fillConnectForm(id) {
  $('#tId').value = prettyId(id);
  $('#tKey').value = '';
  $('#btnConnect').focus();
}

async function removeRecent(id) {
  try {
    const list = await post('/api/recientes/quitar', { id });
    if (Array.isArray(list)) S.recientes = list;
  } catch {}
  renderRecents();
}

function renderHistory() {
  fillList($('#history'), S.sesiones, 'noHistory', (list) => {
    const head = el('tr', {}, ...[byLang('Fecha', 'Date'), '', byLang('Con', 'Who'), byLang('Duración', 'Length'), ''].map((h) => el('th', { text: h })));
    return [el('table', { class: 'htable' }, el('thead', {}, head), el('tbody', {}, ...list.map(historyRow)))];
  });
}

function historyRow(line) {
  const received = line.rol === 'recibi';
  const name = String(line.con ?? '');
  const id = String(line.id ?? '');
  let last = null;
  if (received) last = el('span', { class: 'tag' + (line.control ? ' ok' : ''), text: t(line.control ? 'histCtl' : 'histView') });
  else if (/^\d{9}$/.test(id)) last = el('button', { class: 'btn sm ghost', title: t('reconTip'), text: t('recon'), onclick: () => reconnectTo(id, name) });
  return el('tr', {},
    el('td', { class: 'hdate', text: String(line.fecha ?? '') }),
    el('td', { class: 'hrol', text: t(received ? 'histRecv' : 'histGave') }),
    el('td', { class: 'hwho' }, el('b', { text: name }), el('span', { class: 'mono', text: prettyId(id) })),
    el('td', { class: 'hdur', text: mmss(line.segundos) }),
    el('td', {}, last));
}

// From the history: back to the connect form with the ID filled in.
function reconnectTo(id, name) {
  showTab('conectar');
  fillConnectForm(id);
  $('#btnConnect').scrollIntoView({ behavior: 'smooth', block: 'center' });
  toast(t('reconAsk', name || prettyId(id)), 7000);
}

// ---------- identity card ----------

function renderMe() {
  if (!ID) return;
  $('#myId').textContent = ID.id_bonito || prettyId(ID.id);
  const key = $('#myKey');
  key.textContent = ME_SHOW ? String(ID.clave ?? '') : '••••••••';
  key.classList.toggle('oculta', !ME_SHOW);
  $('#keyEye').textContent = ME_SHOW ? '🙈' : '👁';
}

function toggleKey() {
  ME_SHOW = !ME_SHOW;
  renderMe();
}

function editKey() {
  if (!ID) return;
  modal(`<h3>${esc(t('keyEditT'))}</h3><p>${esc(t('keyEditTxt'))}</p>` +
    `<input id="keyNew" class="idin" maxlength="32" autocomplete="off" value="${esc(ID.clave)}">` +
    `<div class="btnrow"><button class="btn" onclick="closeModal()">${esc(t('close'))}</button>` +
    `<button class="btn pri" onclick="saveKey()">${esc(t('keySave'))}</button></div>`);
  setTimeout(() => {
    const field = $('#keyNew');
    if (field) {
      field.focus();
      field.select();
    }
  }, 50);
}

async function saveKey() {
  const field = $('#keyNew');
  if (!field) return;
  let r;
  try {
    r = await post('/api/clave/poner', { clave: field.value });
  } catch {
    r = null;
  }
  if (!r || r.ok !== true) {
    toast((r && r.msg) || '…', 6000);
    return;
  }
  ID.clave = r.clave;
  closeModal();
  ME_SHOW = true;
  renderMe();
  toast(t('keySaved'));
}

async function newKey() {
  if (!confirm(t('newKeyAsk'))) return;
  let r;
  try {
    r = await post('/api/clave/nueva', {});
  } catch {
    return;
  }
  if (!r || typeof r.clave !== 'string') return;
  ID.clave = r.clave;
  ME_SHOW = true;
  renderMe();
  toast(t('newKeyDone', r.clave), 6000);
}

function copyBoth() {
  if (!ID) return;
  copyText('Vantri Support · ID: ' + ID.id_bonito + byLang(' · Contraseña: ', ' · Password: ') + ID.clave);
}

// ---------- language, redraw, quit ----------

function toggleLang() {
  LANG = LANG === 'es' ? 'en' : 'es';
  AJ.general = AJ.general || {};
  AJ.general.idioma = LANG;
  post('/api/ajustes', { general: { idioma: LANG } }).catch(() => {});
  applyI18n();
  renderAll();
}

function renderAll() {
  renderTopTitle();
  renderMe();
  renderRecents();
  renderHistory();
  renderHostStatus();
}

async function quitApp() {
  if (!confirm(t('quitAsk'))) return;
  try {
    await post('/api/salir', {});
  } catch {}
  document.body.replaceChildren(el('div', { class: 'closed' },
    el('div', { class: 'mbox' }, el('img', { src: '/img/emblema.png', alt: '' }), el('p', { text: t('closedTxt') }))));
}

// The header's height, under which the bars stick.
function setHH() {
  const header = $('#top');
  const height = header ? header.getBoundingClientRect().height : 70;
  document.documentElement.style.setProperty('--hh', height + 'px');
}

// ---------- start-up and closing ----------

async function startPage() {
  try {
    const doc = await get('/api/ajustes');
    if (isAnswer(doc)) AJ = { general: {}, recibir: {}, llamada: {}, ...doc };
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
  try {
    await loadIdentity();
  } catch {
    return; // without an identity there is nothing to register
  }
  await loadState();
  renderHostStatus();
  setInterval(() => {
    if (!anySes()) loadState();
  }, STATE_EVERY_MS);
}

// The window is closing: the program forgets every session of this page. keepalive lets the
// request outlive the page.
function onLeave() {
  try {
    fetch('/api/sesion', {
      method: 'POST',
      keepalive: true,
      headers: { 'Content-Type': 'application/json', 'X-Token': TOKEN },
      body: JSON.stringify({ activa: false }),
    }).catch(() => {});
  } catch {}
}
