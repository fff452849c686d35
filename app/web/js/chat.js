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

// A chat message from the other side of a session.
function chatAdd() {}

function renderChat() {}
