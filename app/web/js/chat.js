// The chat of a session.
//
// Not in this version yet: until it lands, its controls say so.

function toggleChat() {
  notYet();
}

function sendChat() {
  notYet();
}
