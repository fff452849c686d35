// The voice of a support session as a line of the switchboard: it travels on the session's
// voice transceiver, and its switching on and off and its hold on the session's "ctl" channel.

// Starts the voice line of a session; a session that has one gets it on the air instead.
async function lineSesStart(s) {
  if (!s || s.dead) return;
  if (s.line) return lineFocus(s.line.k);
  if (LINES.size >= MAX_LINES) {
    toast(t('lnMax', MAX_LINES));
    return;
  }
  if (!(await mixMic())) return;
  if (s.dead || s.line || LINES.size >= MAX_LINES) {
    if (!LINES.size) mixMicOff();
    return;
  }
  const line = newLine({ kind: 'ses', ses: s, peer: s.peer, peerId: s.peerId || '', state: 'active', started: Date.now(), audio: s.vaud });
  s.line = line;
  if (s.voice) s.voice.sender.replaceTrack(line.track).catch(() => {});
  const received = s.vaud && s.vaud.srcObject;
  if (received) lineRemote(line, received);
  ctl(s, { t: 'call', on: true });
  callReport(line, true, 'sesion', s.peer);
  DOCKMIN = viewerShown() && s.role === 'tech';
  lineFocus(line.k);
}

// Tells the other side of a session, once its "ctl" channel opens, that this side's voice is
// on (and held).
function sesVoiceTell(s) {
  if (!s.line) return;
  ctl(s, { t: 'call', on: true });
  if (s.line.held) ctl(s, { t: 'hold', on: true });
}

// The voice button of a session (by default the one in the viewer, else the host session):
// voice off when it is on, else on.
function toggleSessionCall(s) {
  s = s || (viewerShown() && curS()) || HSES || curS();
  if (!s || s.dead) return;
  if (s.line) lineEnd(s.line, 'local');
  else return lineSesStart(s);
}

// The other side of a session switched its voice on or off.
function voicePeer(s, on) {
  if (!s || s.dead) return;
  s.peerCall = !!on;
  if (on && !s.line) toast(t('peerCallOn', s.peer), 6000);
  renderDock();
}

// The label of a session's voice button: off without a voice line, on hold, or on.
function voiceBtnTxt(s) {
  if (!s || !s.line) return t('callOff');
  return t(s.line.held ? 'lnVoiceHeld' : 'callOn');
}
