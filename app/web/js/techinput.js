// The technician's pointer, wheel and keys on the viewer's input layer, turned into input
// events for the host PC of the session in view. Positions are fractions of the remote
// picture; pointer moves go at most once per display frame on the unordered "mov" channel,
// everything else on the reliable "ctl" channel so that no press or release is lost.

let WHEELACC = { x: 0, y: 0 };                 // wheel movement not sent yet, shared by all sessions
let MOVEP = null;                             // the pointer position waiting for the next frame
let MOVERAF = 0;                              // that frame's request, 0 when none is pending

const WHEEL_STEP = 40;                        // the host turns the wheel in multiples of this
const WHEEL_UNIT = { 0: 1, 1: 40, 2: 800 };   // pixels, lines, pages

// Where a pointer event falls on the remote picture, which the video element shows letterboxed
// (scaled to fit, centred): 0 at the picture's left and top edge, 1 at the right and bottom,
// below 0 or above 1 in the bands around it. Rounded to 5 decimals.
function vpos(s, ev) {
  const box = s.vid.getBoundingClientRect();
  const vw = s.vid.videoWidth || 16;
  const vh = s.vid.videoHeight || 9;
  const scale = Math.min(box.width / vw, box.height / vh);
  const w = vw * scale;
  const h = vh * scale;
  const round5 = (n) => Math.round(n * 1e5) / 1e5;
  return {
    x: round5((ev.clientX - (box.left + (box.width - w) / 2)) / w),
    y: round5((ev.clientY - (box.top + (box.height - h) / 2)) / h),
  };
}

function sendInput(s, ev) {
  ctl(s, { t: 'in', ev });
}

// Lets go of every key and button held on the host.
function release(s) {
  sendInput(s, [{ k: 'rel' }]);
}

function focusLayer(s) {
  if (s && !s.dead && CUR === s.k) $('#vlayer').focus();
}

// The session in view when it has control, else nothing.
function controlled() {
  const s = curS();
  return s && s.control ? s : null;
}

function onPointerMove(ev) {
  const s = controlled();
  if (!s || !s.vid) return;
  MOVEP = { k: s.k, ...vpos(s, ev) };
  if (!MOVERAF) MOVERAF = requestAnimationFrame(sendMove);
}

function sendMove() {
  MOVERAF = 0;
  const p = MOVEP;
  MOVEP = null;
  const s = controlled();
  if (!p || !s || s.k !== p.k) return;
  const dc = s.dc.mov;
  if (!dc || dc.readyState !== 'open') return;
  try {
    dc.send(JSON.stringify({ t: 'in', ev: [{ k: 'm', x: p.x, y: p.y }] }));
  } catch {}
}

function onPointerDown(ev) {
  const layer = $('#vlayer');
  layer.focus();
  const s = curS();
  if (!s) return;
  if (!s.control) {
    if (s.canControl) toast(t('noCtlYet'));
    return;
  }
  ev.preventDefault();
  try {
    layer.setPointerCapture(ev.pointerId);
  } catch {}
  sendInput(s, [{ k: 'd', b: ev.button, ...vpos(s, ev) }]);
}

function onPointerUp(ev) {
  const s = controlled();
  if (!s) return;
  ev.preventDefault();
  sendInput(s, [{ k: 'u', b: ev.button, ...vpos(s, ev) }]);
}

// Wheel movement adds up until it makes whole steps of 40 (so a downward turn gives a
// negative dy, as the host's wheel counts); what is left waits for the next turn. The factor
// 1.2 is written as 12 / 10 so that whole pixel counts stay whole.
function onWheel(ev) {
  const s = controlled();
  if (!s) return;
  ev.preventDefault();
  const unit = WHEEL_UNIT[ev.deltaMode] || 1;
  WHEELACC.y += (-ev.deltaY * unit * 12) / 10;
  WHEELACC.x += (ev.deltaX * unit * 12) / 10;
  const dy = Math.trunc(WHEELACC.y / WHEEL_STEP) * WHEEL_STEP || 0;
  const dx = Math.trunc(WHEELACC.x / WHEEL_STEP) * WHEEL_STEP || 0;
  if (!dy && !dx) return;
  WHEELACC.y -= dy;
  WHEELACC.x -= dx;
  sendInput(s, [{ k: 'w', dy, dx }]);
}

// Ctrl+Alt+Right or Left with more than one session switches tabs and stays here.
function isTabKey(ev) {
  return ev.ctrlKey && ev.altKey && (ev.code === 'ArrowRight' || ev.code === 'ArrowLeft') && TS.size > 1;
}

function onKey(ev, kind) {
  if (isTabKey(ev)) {
    ev.preventDefault();
    ev.stopPropagation();
    // Showing the next session lets go of what this one held.
    if (kind === 'kd') sesStep(ev.code === 'ArrowRight' ? 1 : -1);
    return;
  }
  const s = controlled();
  if (!s) return;
  ev.preventDefault();
  ev.stopPropagation();
  if (ev.code) sendInput(s, [{ k: kind, c: ev.code }]);
}

function onLayerBlur() {
  const s = controlled();
  if (s) release(s);
}

// Files dropped on the picture go to the session in view.
function onDrop(ev) {
  ev.preventDefault();
  const s = curS();
  const files = ev.dataTransfer && ev.dataTransfer.files;
  if (s && files && files.length) sendFiles([...files], s);
}

// Listens on the viewer's input layer; once, at start-up.
function wireViewer() {
  const layer = $('#vlayer');
  layer.addEventListener('pointermove', onPointerMove);
  layer.addEventListener('pointerdown', onPointerDown);
  layer.addEventListener('pointerup', onPointerUp);
  layer.addEventListener('contextmenu', (ev) => ev.preventDefault());
  layer.addEventListener('auxclick', (ev) => ev.preventDefault());
  layer.addEventListener('wheel', onWheel, { passive: false });
  layer.addEventListener('keydown', (ev) => onKey(ev, 'kd'));
  layer.addEventListener('keyup', (ev) => onKey(ev, 'ku'));
  layer.addEventListener('blur', onLayerBlur);
  layer.addEventListener('dragover', (ev) => ev.preventDefault());
  layer.addEventListener('drop', onDrop);
  document.addEventListener('fullscreenchange', onFullChange);
}
