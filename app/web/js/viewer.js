// The technician's viewer: the picture of each session in a tab, with its bar of controls.
//
// Not in this version yet: until the viewer lands, its controls say so.

function openViewer() {
  notYet();
}

function techToggleCtl() {
  notYet();
}

function techToggleAudio() {
  notYet();
}

function techVol() {
  notYet();
}

function techFull() {
  notYet();
}

function endSesAsk() {
  notYet();
}
