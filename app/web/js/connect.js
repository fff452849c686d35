// Connecting to another PC to give it support.
//
// Not in this version yet: until it lands, the connect button says so.

function connectTo() {
  notYet();
}
