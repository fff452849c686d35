// The switchboard: every voice conversation but the group call is a line, a phone call to or
// from an ID or the voice of a support session. Up to 8 lines exist at once; only one line, or
// one conference of merged lines, is on the air, and the others are on hold (they neither hear
// nor are heard).
//
// This PC mixes the voices itself: each line sends what its own mixer output carries, which is
// the microphone while the line is on the air, plus the other members' voices while it is in
// the conference. The other PCs need nothing special. The mixer's graph is rebuilt whole after
// every change, so any order of operations leaves it consistent.

let LINES = new Map();                         // the lines by key, in the order they were made
let MIX = null;                                // the mixer: ac, mic, src, micGain, muted
let LN = 0;                                    // numbers the line keys
const MAX_LINES = 8;

// The mixer's audio context, made on first use and woken when the browser suspended it.
function mixCtx() {
  if (!MIX) MIX = { ac: null, mic: null, src: null, micGain: null, muted: false, opening: null };
  if (!MIX.ac) {
    MIX.ac = new AudioContext({ latencyHint: 'interactive' });
    MIX.micGain = MIX.ac.createGain();
    MIX.micGain.gain.value = MIX.muted ? 0 : 1;
  }
  if (MIX.ac.state === 'suspended') MIX.ac.resume().catch(() => {});
  return MIX.ac;
}

// Opens the microphone of the lines once; resolves to whether it is open. Two lines that start
// together wait for the same opening.
async function mixMic() {
  mixCtx();
  if (MIX.mic) return true;
  if (!MIX.opening) {
    MIX.opening = getMic().finally(() => {
      MIX.opening = null;
    });
  }
  const stream = await MIX.opening;
  if (!stream) return false;
  if (MIX.mic !== stream) setMixMic(stream);
  return true;
}

// Puts a microphone stream into the mixer in place of the one before, which is stopped.
function setMixMic(stream) {
  const ac = mixCtx();
  const old = MIX.mic;
  const oldSrc = MIX.src;
  MIX.mic = stream;
  MIX.src = ac.createMediaStreamSource(stream);
  MIX.src.connect(MIX.micGain);
  if (oldSrc) oldSrc.disconnect();
  if (old && old !== stream) {
    dropMeter(old.id);
    stopTracks(old);
  }
}

// Closes the microphone of the lines (when the last line has ended).
function mixMicOff() {
  if (!MIX || !MIX.mic) return;
  if (MIX.src) MIX.src.disconnect();
  dropMeter(MIX.mic.id);
  stopTracks(MIX.mic);
  MIX.mic = null;
  MIX.src = null;
}

// A new line: its own mixer output (what the other person hears) and, unless one is given, an
// audio element on the chosen speaker.
function newLine(fields) {
  const ac = mixCtx();
  const dest = ac.createMediaStreamDestination();
  LN++;
  const line = {
    k: 'l' + LN, kind: 'phone', role: '', cid: '', ws: null, pc: null, dc: null, ses: null,
    peer: '', peerId: '', state: 'connecting', held: false, conf: false, vol: 1,
    audio: null, ownAudio: false, remote: null, rsrc: null, dest, track: dest.stream.getAudioTracks()[0], feeds: [],
    started: 0, rtt: null, relay: false, peerMuted: false, peerHold: false, iceq: [], sigq: [], ice: [],
    signals: Promise.resolve(), ringT: null, connT: null, lostT: null, ping: null, statT: null, dead: false,
    ...fields,
  };
  if (!line.audio) {
    line.audio = audioOut();
    line.ownAudio = true;
  }
  LINES.set(line.k, line);
  dockTick(true);
  return line;
}

function lineAlive(line) {
  return !!line && !line.dead && LINES.get(line.k) === line;
}

// The other person's sound: played in the line's element and fed to the mixer.
function lineRemote(line, stream) {
  if (!lineAlive(line) || !stream) return;
  line.remote = stream;
  if (line.audio && line.audio.srcObject !== stream) line.audio.srcObject = stream;
  if (line.rsrc) line.rsrc.disconnect();
  line.rsrc = mixCtx().createMediaStreamSource(stream);
  mixRoute();
}

function feedLine(line, from) {
  const gain = MIX.ac.createGain();
  from.connect(gain);
  gain.connect(line.dest);
  line.feeds.push({ from, gain });
}

function unfeed(feed) {
  try {
    feed.from.disconnect(feed.gain);
  } catch {}
  try {
    feed.gain.disconnect();
  } catch {}
}

function onAir(line) {
  return line.state === 'active' && !line.held;
}

// Connects the mixer for the lines as they are now: each line on the air gets the microphone,
// and each conference member on the air the voices of the other members on the air. A held
// line's element is muted, so this PC hears only the lines on the air.
function mixRoute() {
  const lines = [...LINES.values()];
  for (const line of lines) {
    for (const feed of line.feeds) unfeed(feed);
    line.feeds = [];
  }
  if (MIX && MIX.ac) {
    const live = lines.filter(onAir);
    for (const line of live) {
      feedLine(line, MIX.micGain);
      if (!line.conf) continue;
      for (const other of live) if (other !== line && other.conf && other.rsrc) feedLine(line, other.rsrc);
    }
  }
  for (const line of lines) {
    if (!line.audio) continue;
    line.audio.muted = line.held;
    line.audio.volume = Math.min(1, line.vol);
  }
}

// Tells the other side of a line that it is held (or back) and whether it hears this PC.
function lineNotify(line) {
  if (line.kind === 'ses') {
    if (line.ses && !line.ses.dead) ctl(line.ses, { t: 'hold', on: line.held });
    return;
  }
  const dc = line.dc;
  if (!dc || dc.readyState !== 'open') return;
  try {
    dc.send(JSON.stringify({ t: 'hold', on: line.held }));
    dc.send(JSON.stringify({ t: 'mute', on: line.held || !!(MIX && MIX.muted) }));
  } catch {}
}

function lineSetHeld(line, held) {
  if (line.held === held) return;
  line.held = held;
  lineNotify(line);
}

// What follows every change of the switchboard.
function linesChanged() {
  mixRoute();
  ringRefresh();
  renderDock();
  renderHostbar();
  renderViewer();
  renderSessions();
}

// Puts a line on the air: with its whole conference when it is a member; every other line
// goes on hold.
function lineFocus(k) {
  const line = LINES.get(k);
  if (!line) return;
  for (const other of LINES.values()) lineSetHeld(other, line.conf ? !other.conf : other !== line);
  linesChanged();
}

// Holds a line, or a whole conference; a held line goes back on the air instead.
function lineHold(k) {
  const line = LINES.get(k);
  if (!line) return;
  if (line.held) return lineFocus(k);
  for (const other of LINES.values()) if (other === line || (line.conf && other.conf)) lineSetHeld(other, true);
  linesChanged();
}

// Merges the active lines on the air with this one, and puts the conference on the air.
function lineMerge(k) {
  const line = LINES.get(k);
  if (!line || line.state !== 'active') return;
  const others = [...LINES.values()].filter((other) => other !== line && onAir(other));
  if (!others.length) {
    toast(t('lnMergeNeed'), 6000);
    return;
  }
  for (const other of others) other.conf = true;
  line.conf = true;
  lineFocus(k);
  toast(t('lnMerged'), 5000);
}

function lineMergeAll() {
  const active = [...LINES.values()].filter((line) => line.state === 'active');
  if (active.length < 2) return;
  for (const line of active) line.conf = true;
  lineFocus(active[0].k);
  toast(t('lnMerged'), 5000);
}

// Takes a line out of its conference and puts it on the air alone; the rest stays merged, on
// hold.
function lineSplit(k) {
  const line = LINES.get(k);
  if (!line) return;
  line.conf = false;
  confFix();
  lineFocus(k);
}

// A conference of fewer than two lines is none.
function confFix() {
  const members = [...LINES.values()].filter((line) => line.conf);
  if (members.length < 2) for (const line of members) line.conf = false;
}

function lineVol(k, value) {
  const line = LINES.get(k);
  if (!line) return;
  line.vol = Math.min(1, Math.max(0, (Number(value) || 0) / 100));
  mixRoute();
}

// Mutes (or unmutes) this PC's microphone on every line at once.
function micMuteAll() {
  mixCtx();
  MIX.muted = !MIX.muted;
  MIX.micGain.gain.value = MIX.muted ? 0 : 1;
  for (const line of LINES.values()) lineNotify(line);
  renderDock();
}

// Tells the program that a line started or ended.
function callReport(line, on, tipo, con) {
  return postOrNull('/api/llamada', on ? { k: line.k, activa: true, tipo, con } : { k: line.k, activa: false });
}

// Ends a line, once. `why`: "local" (hung up here), "peer" (the other side), "lost" and
// "failed" (the media; a toast has said so already), or what else ended it. `notify` tells the
// other side.
function lineEnd(line, why, notify = true) {
  if (!line || line.dead) return;
  line.dead = true;
  LINES.delete(line.k);
  clearTimeout(line.ringT);
  clearTimeout(line.connT);
  clearTimeout(line.lostT);
  clearInterval(line.ping);
  clearInterval(line.statT);
  if (line.kind === 'phone') phoneLineEnd(line, why, notify);
  else sesLineEnd(line);
  for (const feed of line.feeds) unfeed(feed);
  line.feeds = [];
  if (line.rsrc) {
    for (const other of LINES.values()) {
      for (const feed of other.feeds.filter((f) => f.from === line.rsrc)) unfeed(feed);
      other.feeds = other.feeds.filter((f) => f.from !== line.rsrc);
    }
    line.rsrc.disconnect();
    line.rsrc = null;
  }
  if (line.remote) dropMeter(line.remote.id);
  if (line.ownAudio && line.audio) {
    line.audio.srcObject = null;
    line.audio.remove();
  }
  if (line.track) line.track.stop();
  callReport(line, false);
  confFix();
  if (!LINES.size) {
    mixMicOff();
    dockTick(false);
  }
  linesChanged();
}

// The phone side of the end: the other PC told, the connection and the socket closed, and the
// talk time shown when the call had been answered.
function phoneLineEnd(line, why, notify) {
  if (notify) {
    if (line.dc && line.dc.readyState === 'open') {
      try {
        line.dc.send(JSON.stringify({ t: 'bye' }));
      } catch {}
    }
    if (line.role === 'caller') wsSend(line.ws, { t: 'hangup' });
    else hsend({ t: 'hangup', cid: line.cid });
  }
  try {
    if (line.pc) line.pc.close();
  } catch {}
  try {
    if (line.ws) line.ws.close();
  } catch {}
  if (line.started && why !== 'lost' && why !== 'failed') {
    toast(t('phEnded', mmss((Date.now() - line.started) / 1000)) + ' · ' + line.peer, 5000);
  }
}

// The session side of the end: the session, when it lives, stops sending this PC's voice and
// tells the other side.
function sesLineEnd(line) {
  const s = line.ses;
  if (!s) return;
  if (s.line === line) s.line = null;
  if (s.dead) return;
  if (s.voice) s.voice.sender.replaceTrack(null).catch(() => {});
  ctl(s, { t: 'call', on: false });
  ctl(s, { t: 'hold', on: false });
  if (s.vaud) {
    s.vaud.muted = false;
    s.vaud.volume = 1;
  }
}

// Every line ends, the other sides told (the page quits or its window closes).
function endAllLines() {
  for (const line of [...LINES.values()]) {
    try {
      lineEnd(line, 'local');
    } catch {}
  }
}
