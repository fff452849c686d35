// The viewer's menus: key combinations, clipboard, typing a text, picture quality and the
// remote screen.
//
// Not in this version yet: until they land, their buttons say so.

function keysMenu() {
  notYet();
}

function clipMenu() {
  notYet();
}

function typeText() {
  notYet();
}

function qualMenu() {
  notYet();
}

function screenMenu() {
  notYet();
}

// The scale of the picture: fitted to the viewer (letterboxed by the page's style) until the
// choice of a real size lands.
function applyScale() {}

// The screen menu drawn again when the host's resolutions arrive.
function openScreenMenu() {}

// Adaptive resolution, taken up again when it was left on.
function resAdaptive() {}
