// The host side of a session, on the PC that gets support: the session built after acceptance
// with its media in their fixed order (screen, PC sound, voice) and its three data channels,
// the greeting and the permissions told to the technician, the technician's messages, the
// picture quality, and what the person at this PC changes from the host bar.

// Picture quality: what the screen track and its sender get.
const QUALITY = {
  nitidez: { hint: 'text', bitrate: 8000000, preference: 'maintain-resolution' },
  fluidez: { hint: 'motion', bitrate: 6000000, preference: 'maintain-framerate' },
  auto: { hint: 'detail', bitrate: 5000000, preference: 'balanced' },
};

async function startHostSession(req, stream, opts) {
  const r = AJ.recibir;
  const s = newSession('host', {
    sid: req.sid, peer: req.name, ice: req.ice, screen: stream,
    wantControl: !!opts.control, audio: !!opts.audio, call: !!opts.call, unattended: !!opts.unattended,
    quality: r.calidad || 'auto', fps: Number(r.fps) > 0 ? Number(r.fps) : 30, allowNames: opts.mons, surface: 'monitor',
  });
  HSES = s;
  const track = stream.getVideoTracks()[0];
  const { list, index } = await matchMonitor(track);
  s.allMons = list;
  const named = monFromLabel(track && track.label, list);
  s.mainMon = named >= 0 ? named : index;
  if (list[s.mainMon]) CAPN.set(list[s.mainMon].name, 1);
  s.mons = allowedMonitors(list, opts.mons);
  s.mon = s.mainMon;
  s.control = !!opts.control;
  if (track) {
    track.onended = () => {
      if (HSES === s && s.screen === stream) endSession(s, 'stopped');
    };
  }
  if (s.dead) return;
  try {
    const pc = await newPC(s);
    if (!pc || s.dead) return;
    s.vtx = pc.addTransceiver(track, { direction: 'sendonly', streams: [stream] });
    prefCodecs(s.vtx);
    s.atx = pc.addTransceiver('audio', { direction: 'sendonly' });
    if (s.audio) await openPcSound(s);
    if (s.dead) return;
    s.voice = pc.addTransceiver('audio', { direction: 'sendrecv' });
    s.vaud = audioOut();
    s.vaud.srcObject = new MediaStream([s.voice.receiver.track]);
    wireDC(s, pc.createDataChannel('ctl'));
    wireDC(s, pc.createDataChannel('file'));
    wireDC(s, pc.createDataChannel('mov', { ordered: false, maxRetransmits: 0 }));
    await applyQuality(s);
    await sendOffer(s, pc);
    if (s.dead) return;
  } catch (e) {
    console.warn('the host session could not start', e);
    endSession(s, 'local');
    return;
  }
  sessionNote(s);
  if (s.call) lineSesStart(s);
  sessionsChanged();
  chatSys(s, t('chatSys', s.peer));
  startStats(s);
  if (!s.mons.includes(list[s.mainMon]) && s.mons.length) hostShowMon(s, s.mons[0].i);
}

// Opens the PC's sound and puts it on the session's PC-sound sender; whether it worked.
async function openPcSound(s) {
  let pipe;
  try {
    pipe = await nativeAudio();
  } catch (e) {
    diag('[AUDIO] no se pudo mandar el audio de la PC: ' + (e && e.message));
    return false;
  }
  if (s.dead) {
    pipe.stop();
    return false;
  }
  s.audioPipe = pipe;
  s.audioTrack = pipe.track;
  try {
    await s.atx.sender.replaceTrack(pipe.track);
  } catch (e) {
    diag('[AUDIO] no se pudo mandar el audio de la PC: ' + (e && e.message));
  }
  return true;
}

// The picture quality of the session (else the setting, else "auto") and its frame rate.
async function applyQuality(s) {
  if (!s || !s.vtx) return;
  const quality = s.quality || AJ.recibir.calidad || 'auto';
  const fps = Number(s.fps) || Number(AJ.recibir.fps) || 30;
  const row = Object.hasOwn(QUALITY, quality) ? QUALITY[quality] : QUALITY.auto;
  const track = s.screen && s.screen.getVideoTracks()[0];
  try {
    if (track) {
      track.contentHint = row.hint;
      await track.applyConstraints({ frameRate: { ideal: fps, max: fps } });
    }
  } catch {}
  try {
    const sender = s.vtx.sender;
    const params = sender.getParameters();
    if (!params.encodings || !params.encodings.length) params.encodings = [{}];
    params.encodings[0].maxFramerate = fps;
    params.encodings[0].maxBitrate = row.bitrate;
    params.degradationPreference = row.preference;
    await sender.setParameters(params);
  } catch {}
}

// A frame rate asked for by the technician, kept within 5..60 (30 when it is no number).
function askedFps(value) {
  const fps = Number(value);
  if (Number.isNaN(fps)) return 30;
  return Math.min(60, Math.max(5, fps));
}

function sendHello(s) {
  ctl(s, {
    t: 'hello', name: ID.nombre, id: ID.id, control: !!s.control, audio: !!s.audio, hasAudio: !!s.audioTrack,
    mons: s.mons, mon: s.mon, monsw: true, surface: s.surface, quality: s.quality, fps: s.fps, unattended: !!s.unattended, ver: VER,
  });
}

// Tells the technician what is allowed and shown now.
function sendPerm(s) {
  ctl(s, { t: 'perm', control: !!s.control, audio: !!s.audio, hasAudio: !!s.audioTrack, mon: s.mon, mons: s.mons, monsw: true, surface: s.surface });
}

// Messages from the technician on "ctl" and "mov", by type; those that act on the desktop need
// control and are dropped without it.
const HOST_CTL = new Map([
  ['in', (s, m, label) => hostInput(m.ev, label === 'mov')],
  ['text', (s, m) => {
    if (s.control && typeof m.s === 'string') postOrNull('/api/input', { mon: s.mon, ev: [{ k: 't', s: m.s }] });
  }],
  ['clip-set', async (s, m) => {
    if (!s.control) return;
    const r = await postOrNull('/api/portapapeles/poner', { texto: String(m.text ?? '') });
    ctl(s, { t: 'clip-ok', ok: !!(r && r.ok === true) });
  }],
  ['clip-get', async (s) => {
    if (!s.control) return;
    const r = await postOrNull('/api/portapapeles/leer', {});
    const ok = !!(r && r.ok === true);
    ctl(s, { t: 'clip', text: ok ? String(r.texto ?? '') : '', ok });
  }],
  ['res-get', async (s) => {
    const r = await postOrNull('/api/resolucion', { mon: s.mon });
    ctl(s, { t: 'res-info', r });
  }],
  ['res-set', (s, m) => hostResolution(s, m)],
  ['quality', (s, m) => {
    if (['auto', 'nitidez', 'fluidez'].includes(m.q)) s.quality = m.q;
    if (m.fps !== undefined && m.fps !== null && Number(m.fps) !== 0) s.fps = askedFps(m.fps);
    applyQuality(s);
    if (s.cap) boxPost('cap', { t: 'fps', fps: s.fps });
  }],
  ['mon', (s, m) => hostShowMon(s, Number(m.i))],
  ['chat', (s, m) => {
    if (typeof m.text === 'string') chatAdd(s, s.peer, m.text, false);
  }],
  ['call', (s, m) => voicePeer(s, !!m.on)],
  ['hold', (s, m) => {
    s.peerHold = !!m.on;
    renderDock();
  }],
  ['bye', (s) => endSession(s, 'peer', false)],
]);

function hostCtl(s, m, label) {
  if (!s || s.dead || !m || typeof m.t !== 'string') return;
  const handler = HOST_CTL.get(m.t);
  if (handler) handler(s, m, label);
}

// The technician changes (or puts back) this PC's display mode; only with control.
async function hostResolution(s, m) {
  if (!s.control) {
    ctl(s, { t: 'res-ok', r: { ok: false, msg: 'control' } });
    return;
  }
  let body;
  if (m.original) {
    body = { original: true };
  } else {
    body = { mon: s.mon };
    if (m.w !== undefined) body.w = m.w;
    if (m.h !== undefined) body.h = m.h;
    if (Array.isArray(m.fit)) {
      body.ajustar_w = m.fit[0];
      body.ajustar_h = m.fit[1];
    }
  }
  const r = await postOrNull('/api/resolucion/poner', body);
  if (r && r.ok === true) {
    if (r.original || m.original) toast(t('resBack'), 5000);
    else if (r.actual) toast(t('resChanged', `${r.actual.w}×${r.actual.h}`), 7000);
  }
  const list = await monitorList();
  if (!s.dead) {
    s.allMons = list;
    s.mons = allowedMonitors(list, s.allowNames);
    sendPerm(s);
    renderHostbar();
  }
  ctl(s, { t: 'res-ok', r });
}

// What a host session holds beyond its peer connection, stopped when it ends.
function hostStopMedia(s) {
  capStop(s);
  if (s.audioPipe) s.audioPipe.stop();
  s.audioPipe = null;
}

// The host bar's control button. Taking control away is reported to the program, which then
// refuses input and lets go of held keys and buttons, before the bar shows it.
async function hostSetControl(on) {
  const s = HSES;
  if (!s) return;
  s.control = !!on;
  if (!on) clearInput();
  await sessionNote(s);
  if (s.dead) return;
  sendPerm(s);
  renderHostbar();
}

// The host bar's sound button: opens the PC's sound the first time, else switches its track.
async function hostSetAudio(on) {
  const s = HSES;
  if (!s) return;
  s.audio = !!on;
  if (s.audio && !s.audioTrack) await openPcSound(s);
  else if (s.audioTrack) s.audioTrack.enabled = s.audio;
  if (s.dead) return;
  sendPerm(s);
  renderHostbar();
}

function hostSetMon(i) {
  return hostShowMon(HSES, Number(i));
}

// The voice button of a session: a held line goes back on the air, else voice goes on or off.
function sessionCallBtn(s) {
  if (!s || s.dead) return;
  if (s.line && s.line.held) lineFocus(s.line.k);
  else toggleSessionCall(s);
}
