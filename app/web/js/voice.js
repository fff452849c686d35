// Voice: the voice line of a session and phone-style calls to an ID.
//
// Not in this version yet: until it lands, its buttons say so.

function phoneCall() {
  notYet();
}

function phoneCallFromForm() {
  notYet();
}

function toggleSessionCall() {
  notYet();
}
