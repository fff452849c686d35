// Files sent to the other PC of a session over its "file" channel: choosing them, the offer
// that the other side accepts or refuses, the data in 64 KiB pieces with back-pressure, and the
// progress boxes of every transfer, sent or received.
//
// Frames on "file": {"t":"fs", id, name, size} offers a file, {"t":"fa", id, ok} answers it,
// binary frames carry the data (only after an accepting answer), {"t":"fe", id} ends it.

const FILE_MAX = 2e9;
const FILE_CHUNK = 65536;
const FILE_READ = 16 * FILE_CHUNK;            // read from the disk a megabyte at a time
const FILE_HIGH = 8388608;                    // sending waits while this much is queued...
const FILE_LOW = 1048576;                     // ...until it drains to this, or for 500 ms
const FILE_WAIT_MS = 500;
const FILE_ASK_MS = 90000;
const PROGRESS_EVERY = 32;                    // pieces between two redraws of a progress box
const XFER_LINGER_MS = 6000;

const XFER = new Map();                       // progress boxes by transfer id
let PICK_FOR = null;                          // the session the file chooser picks for

// The file chooser, for a session given (host bar, viewer bar), else the chat panel's, else
// the chat's target.
function pickFile(s) {
  const target = (s && !s.dead && s) || (CHATS && !CHATS.dead && CHATS) || chatTarget();
  if (!fileChannel(target)) {
    toast(t('fileNoSession'));
    return;
  }
  PICK_FOR = target;
  const input = $('#filePick');
  input.value = '';
  input.onchange = () => {
    const files = [...(input.files || [])];
    input.value = '';
    if (files.length) sendFiles(files, PICK_FOR);
  };
  input.click();
}

// Files of one pick or drop, one after another.
async function sendFiles(files, s) {
  for (const file of files) await sendFile(file, s);
}

function fileChannel(s) {
  const dc = s && !s.dead && s.dc.file;
  return dc && dc.readyState === 'open' ? dc : null;
}

// Sends one file: offer, answer, data, end. Resolves to whether it was sent whole.
async function sendFile(file, s) {
  const dc = fileChannel(s);
  if (!dc) {
    toast(t('fileNoSession'));
    return false;
  }
  if (file.size > FILE_MAX) {
    toast(t('fileTooBig'));
    return false;
  }
  const id = transferId();
  const label = transferLabel(file.name, s);
  xferBox(id, t('fileAsk', label), 0);
  fileFrame(dc, { t: 'fs', id, name: file.name, size: file.size });
  const accepted = await fileAsked(s, dc, id);
  if (!accepted || s.dead) {
    xferBox(id, t('fileNo', label));
    return false;
  }
  const sent = await sendPieces(s, dc, file, id, label);
  if (!sent) {
    // A session that ended took the transfer with it. Otherwise the end goes out all the same,
    // so that the other side drops the short file and closes its reception.
    if (s.dead) {
      xferGone(id);
      return false;
    }
    fileFrame(dc, { t: 'fe', id });
    xferBox(id, t('fileNo', label));
    return false;
  }
  fileFrame(dc, { t: 'fe', id });
  xferBox(id, t('fileSent', label));
  chatAdd(s, '', '📁 ' + file.name, true);
  return true;
}

// Up to 7 base-36 characters from the browser's random source.
function transferId() {
  return Array.from(crypto.getRandomValues(new Uint8Array(7)), (b) => (b % 36).toString(36)).join('');
}

// A file's name in the progress texts; with more than one session, also the session's.
function transferLabel(name, s) {
  const count = (HSES ? 1 : 0) + TS.size;
  return count > 1 ? `${name} → ${s.peer}` : String(name);
}

function fileFrame(dc, message) {
  try {
    dc.send(JSON.stringify(message));
  } catch {}
}

// Waits for the answer to an offer: true when accepted; false when refused, after 90 s
// without an answer, or once the session or its channel has gone (a closed peer connection
// closes its channels without an event, so they are looked at every second).
function fileAsked(s, dc, id) {
  return new Promise((resolve) => {
    const until = Date.now() + FILE_ASK_MS;
    const done = (ok) => {
      clearInterval(watch);
      delete s.ask[id];
      resolve(ok);
    };
    const watch = setInterval(() => {
      if (s.dead || dc.readyState !== 'open' || Date.now() >= until) done(false);
    }, 1000);
    s.ask[id] = done;
  });
}

// The data, in pieces of 64 KiB, pausing while the channel holds more than 8 MiB. False when
// the session ended or the channel failed on the way.
async function sendPieces(s, dc, file, id, label) {
  dc.bufferedAmountLowThreshold = FILE_LOW;
  let piece = 0;
  for (let offset = 0; offset < file.size; ) {
    if (s.dead) return false;
    let block;
    try {
      block = new Uint8Array(await file.slice(offset, offset + FILE_READ).arrayBuffer());
    } catch {
      return false; // the file changed or went away since it was chosen
    }
    if (!block.length) return false;
    for (let at = 0; at < block.length; at += FILE_CHUNK) {
      if (s.dead || dc.readyState !== 'open') return false;
      while (dc.bufferedAmount > FILE_HIGH) {
        await channelDrained(dc);
        if (s.dead || dc.readyState !== 'open') return false;
      }
      if (piece % PROGRESS_EVERY === 0) xferBox(id, t('fileSending', label), Math.round((offset + at) * 100 / file.size));
      try {
        dc.send(block.subarray(at, at + FILE_CHUNK));
      } catch {
        return false;
      }
      piece++;
    }
    offset += block.length;
  }
  return true;
}

// Resolves when the channel's queue has drained to its low mark, or after 500 ms.
function channelDrained(dc) {
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      dc.removeEventListener('bufferedamountlow', done);
      resolve();
    };
    const timer = setTimeout(done, FILE_WAIT_MS);
    dc.addEventListener('bufferedamountlow', done);
  });
}

// The box of a transfer in #xfer: with a percentage it shows a bar; without, it is a last
// word and goes away after 6 s.
function xferBox(id, text, percent) {
  let box = XFER.get(id);
  if (!box) {
    box = el('div', { class: 'xbox' });
    XFER.set(id, box);
    $('#xfer').append(box);
  }
  clearTimeout(box.gone);
  const parts = [el('span', { text })];
  if (percent !== undefined) {
    const bar = el('i');
    bar.style.width = Math.max(0, Math.min(100, percent)) + '%';
    parts.push(el('div', { class: 'meter' }, bar));
  } else {
    box.gone = setTimeout(() => xferGone(id), XFER_LINGER_MS);
  }
  box.replaceChildren(...parts);
}

function xferGone(id) {
  const box = XFER.get(id);
  if (!box) return;
  clearTimeout(box.gone);
  box.remove();
  XFER.delete(id);
}

// A size for people: GB with 2 decimals, MB with 1, else whole KB (at least 1).
function fsz(bytes) {
  const n = Number(bytes) || 0;
  if (n >= 1e9) return (n / 1e9).toFixed(2) + ' GB';
  if (n >= 1e6) return (n / 1e6).toFixed(1) + ' MB';
  return Math.max(1, Math.round(n / 1e3)) + ' KB';
}
