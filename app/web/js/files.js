// Files sent between the two PCs of a session.
//
// Not in this version yet: until it lands, its button says so.

function pickFile() {
  notYet();
}
