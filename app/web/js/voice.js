// Voice: the voice line of a session and phone-style calls to an ID, with the calls panel.
//
// Not in this version yet: its buttons say so, and a phone call that reaches this PC is
// answered as not available, so that the caller is told at once.

let LINES = new Map();                         // the voice lines, by key
let MIX = null;                                // the lines' mixer, with the microphone they share

function phoneCall() {
  notYet();
}

function phoneCallFromForm() {
  notYet();
}

function toggleSessionCall() {
  notYet();
}

// Messages of the registration socket about incoming phone calls.
function onRing(m) {
  hsend({ t: 'ringans', cid: m.cid, ok: false, reason: 'unavailable' });
}

function onRingCancel() {}

function onPhoneSignal() {}

function onPhoneHangup() {}

// The ring dialog of an incoming call, closed with the registration socket.
function closeRing() {}

// Ends a voice line; `notify` tells the other side.
function lineEnd() {}

// Starts the voice line of a session.
function lineSesStart() {}

// Puts a held line back on the air.
function lineFocus() {}

// The other side of a session switched its voice on or off.
function voicePeer() {}

// A line's remote sound.
function lineRemote() {}

// The mixer's microphone, opened again.
function setMixMic() {}

// The calls panel made small, when the viewer opens over it.
function dockMinimize() {}

// The label of a session's voice button: off without a voice line, on hold, or on.
function voiceBtnTxt(s) {
  if (!s || !s.line) return t('callOff');
  return t(s.line.held ? 'lnVoiceHeld' : 'callOn');
}

// The calls panel.
function renderDock() {}
