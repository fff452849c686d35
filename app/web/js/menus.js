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
