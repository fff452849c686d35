// Support sessions: the one in which this PC gets support and those in which it gives it.

let HSES = null;                              // the session in which this PC gets support
let TS = new Map();                           // sessions in which this PC gives support, by key
let CUR = null;                               // key of the session shown in the viewer

function anySes() {
  return !!HSES || TS.size > 0;
}
