// Support sessions: their records and the lookups. A PC gets support in one session at a time
// (HSES, role "host") and gives support in up to MAX_TS at once (TS, role "tech"), each with its
// own peer connection. The peer connection lives in peer.js, the signalling and the relay retry
// in signalq.js, the end of a session in sesend.js.

let HSES = null;                              // the session in which this PC gets support
let TS = new Map();                           // sessions in which this PC gives support, by key
let CUR = null;                               // key of the session shown in the viewer
let SESN = 0;                                 // numbers the session keys of both roles
const MAX_TS = 8;

function anySes() {
  return !!HSES || TS.size > 0;
}

function curS() {
  return TS.get(CUR) || null;
}

function sesByK(k) {
  if (HSES && HSES.k === k) return HSES;
  return TS.get(k) || null;
}

function newSession(role, fields) {
  SESN++;
  return {
    k: (role === 'host' ? 'h' : 't') + SESN, role, sid: null, peer: '', peerId: '', ice: [],
    pc: null, dc: {}, ws: null, accepted: false, connected: false, started: 0, relayTried: false, relayRetry: false, dead: false,
    sigq: [], iceq: [], signals: Promise.resolve(),
    connTimer: null, lostT: null, waitT: null, statT: null, ping: null,
    screen: null, vtx: null, atx: null, voice: null, vid: null, aud: null, vaud: null, audioPipe: null, line: null,
    ...fields,
  };
}

// Reports a session to the program, which allows input only while a host session reports
// control.
function sessionNote(s) {
  return postOrNull('/api/sesion', {
    k: s.k, activa: true, rol: s.role, control: s.role === 'host' ? !!s.control : false, con: s.peer, id: s.peerId || '',
  });
}

// Everything drawn from the sessions.
function sessionsChanged() {
  renderChat();
  renderHostbar();
  renderViewer();
  renderSessions();
  renderDock();
}
