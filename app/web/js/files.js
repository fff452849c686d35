// Files sent between the two PCs of a session.
//
// Not in this version yet: until it lands, its button says so and what arrives on the "file"
// channel is ignored.

function pickFile() {
  notYet();
}

function fileMsg() {}

// Files dropped on the viewer's picture.
function sendFiles() {
  notYet();
}
