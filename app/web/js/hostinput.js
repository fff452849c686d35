// The technician's input on the host PC: events wait in one queue and go to the program in
// batches, one batch at a time. Pointer moves are never queued: only the newest one waits, so
// a slow round trip makes the pointer skip, never lag. Nothing is queued or sent while the
// session has no control, and a batch the program refused is not sent again.

const INPUT_BATCH = 200;
const INPUT_QUEUE_MAX = 10000;               // beyond this a flood loses its oldest events

let INQ = { q: [], move: null, busy: false, dropped: 0 };

// Events from the technician: those of "mov" (pointer moves) replace the waiting move with
// their last; the others join the queue and make the waiting move stale.
function hostInput(events, onMov) {
  const s = HSES;
  if (!s || !s.control || !Array.isArray(events) || !events.length) return;
  if (onMov) {
    INQ.move = events[events.length - 1];
  } else {
    INQ.q.push(...events);
    INQ.move = null;
    boundInput();
  }
  pumpInput();
}

// A peer that floods the queue must not grow this page's memory without end: the oldest
// events go, and the log says so once per flood.
function boundInput() {
  const over = INQ.q.length - INPUT_QUEUE_MAX;
  if (over <= 0) return;
  INQ.q.splice(0, over);
  if (!INQ.dropped) diag(`[SESION] demasiada entrada del técnico en espera: se descartan los eventos más viejos (límite ${INPUT_QUEUE_MAX})`);
  INQ.dropped += over;
}

// Posts the waiting input, one batch at a time, while the host session has control.
async function pumpInput() {
  if (INQ.busy) return;
  INQ.busy = true;
  try {
    while (HSES && HSES.control && (INQ.q.length || INQ.move)) {
      const batch = INQ.q.length ? INQ.q.splice(0, INPUT_BATCH) : [INQ.move];
      INQ.move = null;
      await postOrNull('/api/input', { mon: HSES.mon, ev: batch });
    }
  } finally {
    INQ.busy = false;
  }
  if (!HSES || !HSES.control) clearInput();
  if (INQ.dropped && !INQ.q.length) {
    diag(`[SESION] se descartaron ${INQ.dropped} eventos de entrada del técnico`);
    INQ.dropped = 0;
  }
}

// Forgets the waiting input; a batch already posted is left to the program's own guard.
function clearInput() {
  INQ.q = [];
  INQ.move = null;
}
