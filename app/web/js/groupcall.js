// The group call: up to 8 people joined by a six-character code.
//
// Not in this version yet: until it lands, its buttons say so.

let CALLX = null;                              // the group call, with its microphone and members

// The level meter of the call's microphone.
function callMeter() {}

function callCreate() {
  notYet();
}

function callJoin() {
  notYet();
}

function callMute() {
  notYet();
}

function callDeaf() {
  notYet();
}

function callLeave() {
  notYet();
}
