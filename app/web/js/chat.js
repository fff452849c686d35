// The chat of a session.
//
// Not in this version yet: until it lands, its controls say so.

function toggleChat() {
  notYet();
}

function sendChat() {
  notYet();
}

// The chat line that says who connected.
function chatSys() {}

function renderChat() {}
