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

// A session record of either role. Every field a session ever holds starts here, so a reader
// never meets a missing one; `fields` gives what the maker knows (the request, the connect
// form). A field only one role uses says so: (host) or (tech).
function newSession(role, fields) {
  SESN++;
  return {
    // Who and what.
    k: (role === 'host' ? 'h' : 't') + SESN,  // key: "h" or "t" and the next number
    role,                                     // "host": this PC gets support; "tech": gives it
    sid: null,                                // (host) the request's id at the signalling server
    peer: '',                                 // the other side's name (tech: its ID until told)
    peerId: '',                               // (tech) the other PC's ID, digits
    ice: [],                                  // the ICE list of the request or acceptance; only
                                              // this list counts for the relay retry
    withPass: false,                          // (tech) asked with the password (unattended)
    uaAsked: false,                           // (tech) the unattended prompt was shown
    unattended: false,                        // (host) the technician came with the password

    // How far it got.
    accepted: false,                          // (tech) the person at the other PC accepted
    left: 0,                                  // (tech) the seconds that person has to accept
    connected: false,                         // the peer connection was "connected" once
    started: 0,                               // when it first connected (the clocks)
    relayTried: false,                        // the relay was tried (or is all it uses)
    relayRetry: false,                        // the retry through the relay was started
    dead: false,                              // ended: every handler ignores it

    // The peer connection, its channels and the signalling.
    pc: null,                                 // the peer connection, once made
    dc: {},                                   // channels by label: "ctl", "file", "mov"
    ws: null,                                 // (tech) the session's own signalling socket
    sigq: [],                                 // signalling that came before the peer connection
    iceq: [],                                 // candidates that came before the remote description
    signals: Promise.resolve(),               // signalling applied one payload at a time

    // Timers.
    connTimer: null,                          // until the connection must be made
    lostT: null,                              // the grace of a "disconnected" connection
    waitT: null,                              // (tech) counts those seconds down
    statT: null,                              // the statistics, every 2 s
    ping: null,                               // (tech) the socket's keep-alive

    // Media.
    screen: null,                             // (host) the captured stream of the main monitor
    vtx: null,                                // (host) the picture's transceiver
    atx: null,                                // (host) the PC sound's transceiver
    voice: null,                              // the voice's transceiver
    audioPipe: null,                          // (host) the source of the PC's sound
    audioTrack: null,                         // (host) its track, once opened
    cap: null,                                // (host) the capture window's link, for a monitor
                                              // other than the main one
    capBusy: false,                           // (host) a switch of monitor runs
    vid: null,                                // (tech) the picture's element in the viewer
    aud: null,                                // (tech) the element of the host's PC sound
    vaud: null,                               // the element of the other side's voice

    // What the host allows and shows.
    control: false,                           // host: the technician has control now; tech: this
                                              // side controls now
    wantControl: false,                       // host: the request asked for control; tech: the
                                              // technician wants it
    canControl: false,                        // (tech) the host allows control
    audio: false,                             // (host) the PC's sound is sent
    hostAudio: false,                         // (tech) the host sends its PC's sound
    audioOn: true,                            // (tech) the PC's sound is heard here
    vol: 1,                                   // (tech) its volume, 0 to 1
    call: false,                              // (host) the voice was allowed with the request
    allMons: [],                              // (host) every monitor of this PC
    allowNames: null,                         // (host) the monitors allowed by name (null: all)
    mons: [],                                 // the monitors the technician may see
    mainMon: 0,                               // (host) the monitor of `screen`, index in allMons
    mon: 0,                                   // the monitor shown
    monsw: false,                             // (tech) the host lets it switch monitors
    surface: '',                              // what the host captures ("monitor")
    quality: 'auto',                          // the picture's quality: auto, nitidez, fluidez
    fps: 30,                                  // and its frame rate
    resInfo: null,                            // (tech) the host's last word on its resolution
    resMenuEv: null,                          // (tech) where the screen menu opened, while open
    adaptive: false,                          // (tech) the resolution follows the viewer
    clipWait: false,                          // (tech) the host's clipboard was asked for

    // What the bars show.
    waitTxt: '',                              // (tech) the text over the picture
    statTxt: '',                              // the statistics line
    lastB: null,                              // bytes at the last statistics reading
    lastT: 0,                                 // and its time

    // Voice, chat and files.
    line: null,                               // the voice line on this session
    peerCall: false,                          // the other side's voice is on
    peerHold: false,                          // the other side holds the voice
    chat: null,                               // the chat's last 300 messages, once there is one
    unread: 0,                                // chat messages not seen yet
    ask: {},                                  // this side's file offers waiting, by id
    rx: null,                                 // the file being received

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
