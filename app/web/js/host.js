// The host side of a session, on the PC that gets support: the session built after acceptance
// with its media in their fixed order (screen, PC sound, voice) and its three data channels,
// the greeting on "ctl", the messages from the technician, and the bar that tells the person
// at this PC who is connected.
//
// Not in this version yet: choosing the monitor, sharing the PC's sound, control and input,
// which come with the host media; until then the technician sees the main monitor and the
// session reports no control.

let INQ = { q: [], move: null, busy: false };  // input from the technician waiting to be injected

async function startHostSession(req, stream, opts) {
  const r = AJ.recibir;
  const s = newSession('host', {
    sid: req.sid, peer: req.name, ice: req.ice, screen: stream,
    control: !!opts.control, wantControl: !!opts.control, audio: !!opts.audio, call: !!opts.call, unattended: !!opts.unattended,
    quality: r.calidad || 'auto', fps: Number(r.fps) > 0 ? Number(r.fps) : 30,
    allMons: [], mons: [], mainMon: 0, mon: 0, surface: 'monitor',
  });
  HSES = s;
  const track = stream.getVideoTracks()[0];
  if (track) {
    track.onended = () => {
      if (HSES === s && s.screen === stream) endSession(s, 'stopped');
    };
  }
  s.allMons = await monitorList();
  s.mons = allowedMonitors(s.allMons, opts.mons);
  try {
    const pc = await newPC(s);
    if (!pc || s.dead) return;
    s.vtx = pc.addTransceiver(track, { direction: 'sendonly', streams: [stream] });
    prefCodecs(s.vtx);
    s.atx = pc.addTransceiver('audio', { direction: 'sendonly' });
    s.voice = pc.addTransceiver('audio', { direction: 'sendrecv' });
    s.vaud = playTrack(s.voice.receiver.track);
    wireDC(s, pc.createDataChannel('ctl'));
    wireDC(s, pc.createDataChannel('file'));
    wireDC(s, pc.createDataChannel('mov', { ordered: false, maxRetransmits: 0 }));
    await sendOffer(s, pc);
    if (s.dead) return;
  } catch (e) {
    console.warn('the host session could not start', e);
    endSession(s, 'local');
    return;
  }
  sessionNote(s);
  sessionsChanged();
  chatSys(s);
  startStats(s);
}

async function monitorList() {
  try {
    const list = await get('/api/monitores');
    return Array.isArray(list) ? list : [];
  } catch {
    return [];
  }
}

// The monitors the technician may see: those named, or all when none is named or the names
// match none.
function allowedMonitors(all, names) {
  const chosen = Array.isArray(names) && names.length ? all.filter((m) => names.includes(m.name)) : [];
  return chosen.length ? chosen : all;
}

// Plays a received track in an audio element of its own.
function playTrack(track) {
  const audio = new Audio();
  audio.autoplay = true;
  audio.srcObject = new MediaStream([track]);
  return audio;
}

function sendHello(s) {
  ctl(s, {
    t: 'hello', name: ID.nombre, id: ID.id, control: !!s.control, audio: !!s.audio, hasAudio: !!s.audioTrack,
    mons: s.mons, mon: s.mon, monsw: true, surface: s.surface, quality: s.quality, fps: s.fps, unattended: !!s.unattended, ver: VER,
  });
}

// Messages from the technician on "ctl" and "mov".
function hostCtl(s, m) {
  if (m.t === 'bye') endSession(s, 'peer', false);
}

// What a host session holds beyond its peer connection, stopped when it ends.
function hostStopMedia(s) {
  if (s.audioPipe) s.audioPipe.stop();
  s.audioPipe = null;
}

function clearInput() {
  INQ = { q: [], move: null, busy: false };
}

// The bar under the header while this PC gets support: who is connected, since when, and the
// end button.
function renderHostbar() {
  const bar = $('#hostbar');
  const s = HSES;
  if (!s) {
    bar.classList.add('hide');
    bar.replaceChildren();
    return;
  }
  bar.replaceChildren(
    el('i', { class: 'dot' + (s.connected ? ' ok' : '') }),
    el('b', { class: 'grow', text: t('hbLive', s.peer) }),
    el('span', { id: 'hbT', class: 'mono', text: s.started ? mmss((Date.now() - s.started) / 1000) : '…' }),
    el('span', { id: 'hbS', class: 'hint' }),
    el('button', { class: 'btn sm red', text: t('hbEnd'), onclick: () => endSession(HSES, 'local') }));
  bar.classList.remove('hide');
}

// A moving test picture, for a browser that cannot capture the screen.
function testPicture() {
  const canvas = document.createElement('canvas');
  canvas.width = 1280;
  canvas.height = 720;
  const g = canvas.getContext('2d');
  let frame = 0;
  const draw = () => {
    g.fillStyle = '#0A0B0E';
    g.fillRect(0, 0, canvas.width, canvas.height);
    g.fillStyle = '#2ED18A';
    g.fillRect((frame * 8) % canvas.width, 300, 120, 120);
    g.font = '48px sans-serif';
    g.fillText('Vantri Support', 60, 120);
    frame++;
  };
  draw();
  const timer = setInterval(draw, 100);
  const stream = canvas.captureStream(10);
  const track = stream.getVideoTracks()[0];
  const stop = track.stop.bind(track);
  track.stop = () => {
    clearInterval(timer);
    stop();
  };
  return Promise.resolve(stream);
}
