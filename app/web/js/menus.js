// The viewer's menus, each acting on the session in view: key combinations a browser window
// cannot pass on, the clipboard both ways, typing a whole text, picture quality and frame rate,
// how the picture is scaled here, and the remote PC's display mode with its adaptive choice
// (the remote mode follows the size of the viewer).
//
// Texts from the host (its name, its display modes) are placed as text, through el().

// Key combinations in the order of the keys menu: KeyboardEvent codes pressed in this order.
const COMBOS = [
  { name: 'taskmgr', keys: ['ControlLeft', 'ShiftLeft', 'Escape'], text: 'kTaskmgr' },
  { name: 'win', keys: ['MetaLeft'], text: 'kWin' },
  { name: 'run', keys: ['MetaLeft', 'KeyR'], text: 'kRun' },
  { name: 'explorer', keys: ['MetaLeft', 'KeyE'], text: 'kExplorer' },
  { name: 'settings', keys: ['MetaLeft', 'KeyI'], text: 'kSettings' },
  { name: 'desk', keys: ['MetaLeft', 'KeyD'], text: 'kDesk' },
  { name: 'alttab', keys: ['AltLeft', 'Tab'], text: 'kAltTab' },
  { name: 'altf4', keys: ['AltLeft', 'F4'], text: 'kAltF4' },
  { name: 'lock', keys: ['MetaLeft', 'KeyL'], text: 'kLock' },
  { name: 'prt', keys: ['PrintScreen'], text: 'kPrt' },
];

const QUALITIES = [['auto', 'qAuto'], ['nitidez', 'qText'], ['fluidez', 'qMotion']];
const FRAME_RATES = [15, 30, 60];
const MODES_SHOWN = 14;                        // the screen menu lists this many display modes
const ADAPT_DEBOUNCE_MS = 1200;                // a resize of the viewer is sent once it settles
const MENU_GAP = 6;                            // between the button and its menu
const MENU_MARGIN = 10;                        // kept between the menu and the window's sides

let SCALE = 'fit';                             // "fit" (letterboxed) or "real" (1:1, scrolling)
let MENU_EV = null;                            // the click that opened the menu, which must not close it
let ADAPT_TIMER = null;                        // the pending adaptive request after a resize

// Local storage may refuse (a profile that forbids it): the choice then lasts for this page.
function storedChoice(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function storeChoice(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch {}
}

// Called once by startPage: the stored scale, the click that closes a menu, and the watch on
// the viewer's size.
function wireMenus() {
  SCALE = storedChoice('vts_scale') === 'real' ? 'real' : 'fit';
  document.addEventListener('click', (ev) => {
    if (ev !== MENU_EV) hideMenu();
  });
  if (typeof ResizeObserver === 'function') new ResizeObserver(onStageResize).observe($('#vstage'));
}

// The menu box under `anchor`, its left edge at the anchor's but kept inside the window.
function showMenu(anchor, ...content) {
  const box = $('#menu');
  box.replaceChildren(...content.flat().filter(Boolean));
  box.classList.remove('hide');
  const at = anchor.getBoundingClientRect();
  const width = box.getBoundingClientRect().width;
  const right = window.innerWidth ? window.innerWidth - MENU_MARGIN - width : at.left;
  const left = Math.max(MENU_MARGIN, Math.min(at.left, right));
  box.style.left = Math.round(left) + 'px';
  box.style.top = Math.round(at.bottom + MENU_GAP) + 'px';
}

function hideMenu() {
  $('#menu').classList.add('hide');
  for (const s of TS.values()) s.resMenuEv = null;
}

// Opens a menu from the click on its button; another menu of the screen is no longer open.
function openMenu(ev, ...content) {
  MENU_EV = ev;
  const s = curS();
  if (s) s.resMenuEv = null;
  showMenu(ev.currentTarget || ev.target, ...content);
}

function menuHead(key, more = '') {
  return el('div', { class: 'mh', text: t(key) + more });
}

function menuNote(text) {
  return el('div', { class: 'mn', text });
}

function menuItem(text, action, marked) {
  const mark = marked === undefined ? '' : marked ? '● ' : '○ ';
  return el('button', { class: 'mi' + (marked ? ' on' : ''), text: mark + text, onclick: action });
}

// Whether the session may act on the remote desktop now; if not, says why.
function hasControl(s) {
  if (s.control) return true;
  toast(t(s.canControl ? 'noCtlYet' : 'ctlDenied'));
  return false;
}

// The session in view, when it may act on the remote desktop now.
function controlledNow() {
  const s = curS();
  return s && hasControl(s) ? s : null;
}

function keysMenu(ev) {
  if (!curS()) return;
  openMenu(ev, menuHead('keysHd'),
    COMBOS.map((c) => menuItem(t(c.text), () => combo(c.name))),
    menuNote(t('kCad')),
    TS.size > 1 ? menuNote(t('vtKeys')) : null);
}

// One combination in one message: every key down in order, then every key up in reverse.
function comboEvents(keys) {
  return [...keys.map((c) => ({ k: 'kd', c })), ...[...keys].reverse().map((c) => ({ k: 'ku', c }))];
}

function combo(name) {
  const found = COMBOS.find((c) => c.name === name);
  hideMenu();
  const s = controlledNow();
  if (!s || !found) return;
  sendInput(s, comboEvents(found.keys));
  focusLayer(s);
}

function clipMenu(ev) {
  if (!curS()) return;
  openMenu(ev, menuHead('clipHd'), menuItem(t('clipSend'), clipSend), menuItem(t('clipGet'), clipGet));
}

// Asks for the host's clipboard; its answer ("clip") is taken only while awaited.
function clipGet() {
  hideMenu();
  const s = controlledNow();
  if (!s) return;
  s.clipWait = true;
  ctl(s, { t: 'clip-get' });
}

// This PC's clipboard text onto the host's clipboard.
async function clipSend() {
  hideMenu();
  const s = controlledNow();
  if (!s) return;
  const r = await postOrNull('/api/portapapeles/leer', { propio: true });
  if (s.dead) return;
  if (!r || r.ok !== true || typeof r.texto !== 'string' || !r.texto) {
    toast(t('clipEmpty'));
    return;
  }
  ctl(s, { t: 'clip-set', text: r.texto });
}

// A dialog for a whole text that the host types as it is.
function typeText() {
  const s = controlledNow();
  if (!s) return;
  const area = el('textarea', { id: 'typeIn', rows: '5', autocomplete: 'off', spellcheck: 'false' });
  modal(el('div', {},
    el('h3', { text: t('typeTitle') + ' · ' + s.peer }),
    el('p', { text: t('typeHint') }),
    area,
    el('div', { class: 'btnrow' },
      el('button', { class: 'btn', text: t('cancel'), onclick: () => closeModal() }),
      el('button', { id: 'typeGo', class: 'btn pri', text: t('typeBtn'), onclick: () => typeSend(s.k) }))));
  setTimeout(() => area.focus(), 0);
}

// Sends the text exactly as typed (not trimmed) to session k.
function typeSend(k) {
  const text = $('#typeIn') ? $('#typeIn').value : '';
  closeModal();
  const s = TS.get(k);
  if (!s || !text || !hasControl(s)) return;
  ctl(s, { t: 'text', s: text });
  focusLayer(s);
}

function qualMenu(ev) {
  const s = curS();
  if (!s) return;
  openMenu(ev, menuHead('qualHd'),
    QUALITIES.map(([q, key]) => menuItem(t(key), () => setQual(q, null), s.quality === q)),
    menuHead('fpsHd'),
    FRAME_RATES.map((f) => menuItem(f + ' fps', () => setQual(null, f), Number(s.fps) === f)));
}

// A new quality or frame rate (null keeps it); the host gets both.
function setQual(q, f) {
  hideMenu();
  const s = curS();
  if (!s) return;
  if (q) s.quality = q;
  if (f) s.fps = f;
  ctl(s, { t: 'quality', q: s.quality, fps: s.fps });
}

// Asks the host for its display modes and opens the menu at once with what is known; the
// answer draws it again (techCtl).
function screenMenu(ev) {
  const s = curS();
  if (!s) return;
  MENU_EV = ev;
  s.resMenuEv = ev.currentTarget || ev.target;
  ctl(s, { t: 'res-get' });
  openScreenMenu();
}

// A display mode of the host's answer as {w, h}, or null when it is not one.
function modeSize(mode) {
  if (!mode || typeof mode !== 'object') return null;
  const w = Number(mode.w);
  const h = Number(mode.h);
  return Number.isInteger(w) && Number.isInteger(h) && w > 0 && h > 0 ? { w, h } : null;
}

const sameSize = (a, b) => !!a && !!b && a.w === b.w && a.h === b.h;

function openScreenMenu() {
  const s = curS();
  if (!s || !s.resMenuEv) return;
  const info = s.resInfo && typeof s.resInfo === 'object' && s.resInfo.ok === true ? s.resInfo : {};
  const actual = modeSize(info.actual);
  const original = modeSize(info.original);
  const content = [
    menuHead('scaleHd'),
    menuItem(t('scaleFit'), () => setScale('fit'), SCALE === 'fit'),
    menuItem(t('scaleReal'), () => setScale('real'), SCALE === 'real'),
    menuHead('resHd', actual ? ` · ${actual.w}×${actual.h}` : ''),
  ];
  if (s.canControl) {
    const modes = (Array.isArray(info.modos) ? info.modos : []).map(modeSize).filter(Boolean).slice(0, MODES_SHOWN);
    content.push(
      menuItem(t('resAdaptive'), () => resAdaptive(!s.adaptive), !!s.adaptive),
      menuItem(t('resOriginal'), () => resOriginal(), info.cambiada === false && !s.adaptive),
      ...modes.map((m) => menuItem(`${m.w}×${m.h}` + (sameSize(m, original) ? ' · ' + t('resOrigTag') : ''),
        () => resSet(m.w, m.h), sameSize(m, actual) && !s.adaptive)));
  } else {
    content.push(menuNote(t('resNeedCtl')));
  }
  content.push(menuNote(t('resHint')));
  showMenu(s.resMenuEv, ...content);
}

function setScale(x) {
  SCALE = x === 'real' ? 'real' : 'fit';
  storeChoice('vts_scale', SCALE);
  applyScale();
  hideMenu();
  focusLayer(curS());
}

// "real": the picture box takes the picture's size in CSS pixels, so that one remote pixel is
// one screen pixel and the stage scrolls; "fit": the box fills the stage, the picture
// letterboxed in it.
function applyScale() {
  const box = $('#vbox');
  const s = curS();
  const video = s && s.vid;
  if (SCALE === 'real' && video && video.videoWidth && video.videoHeight) {
    const ratio = window.devicePixelRatio || 1;
    box.style.width = video.videoWidth / ratio + 'px';
    box.style.height = video.videoHeight / ratio + 'px';
  } else {
    box.style.width = '';
    box.style.height = '';
  }
}

// The stage's size in device pixels.
function stageTarget() {
  const r = $('#vstage').getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  return [Math.round(r.width * ratio), Math.round(r.height * ratio)];
}

// Asks the host for the display mode that fits the stage. A stage without a size (the viewer
// hidden) asks nothing: it would shrink the remote screen to its smallest mode.
function sendFit(s) {
  const fit = stageTarget();
  if (!fit[0] || !fit[1]) return false;
  ctl(s, { t: 'res-set', fit });
  return true;
}

function resSet(w, h) {
  hideMenu();
  const s = controlledNow();
  if (!s) return;
  s.adaptive = false;
  ctl(s, { t: 'res-set', w, h });
  focusLayer(s);
}

function resOriginal() {
  hideMenu();
  const s = controlledNow();
  if (!s) return;
  s.adaptive = false;
  ctl(s, { t: 'res-set', original: true });
  focusLayer(s);
}

// Adaptive resolution on or off for the session in view; the choice is kept for the next
// sessions. The remote screen is fitted to a fitted picture, so the scale becomes "fit".
function resAdaptive(on) {
  hideMenu();
  const s = controlledNow();
  if (!s) return;
  s.adaptive = !!on;
  storeChoice('vts_adapt', on ? '1' : '0');
  if (on) {
    if (SCALE !== 'fit') {
      SCALE = 'fit';
      storeChoice('vts_scale', SCALE);
      applyScale();
    }
    sendFit(s);
    toast(t('resAdaptOn'));
  }
  focusLayer(s);
}

// The viewer's stage changed size: the scale again, and for an adaptive session a new fit
// once the resizing has settled.
function onStageResize() {
  applyScale();
  const s = curS();
  if (!s || !s.adaptive || !s.connected) return;
  clearTimeout(ADAPT_TIMER);
  ADAPT_TIMER = setTimeout(() => {
    ADAPT_TIMER = null;
    if (!s.dead && s.adaptive && CUR === s.k) sendFit(s);
  }, ADAPT_DEBOUNCE_MS);
}
