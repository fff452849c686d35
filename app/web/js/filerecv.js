// Files received from the other PC of a session: the offer that the person here accepts or
// refuses, the data as it comes, and the download into the Downloads folder.
//
// A session has at most one reception (`rx`) at a time. The data is kept as a list of Blobs,
// each made from a few megabytes of pieces, so that the browser may keep it out of the page's
// memory, and the download is built from that list. A file is saved only when the reception
// was accepted, its end names it, and exactly the announced number of bytes came; anything
// else is reported as not received and nothing is saved.

const FILE_FOLD = 4194304;                    // pieces gathered into one Blob at a time
const DOWNLOAD_URL_MS = 60000;

// Every frame of a session's "file" channel: JSON texts, or binary data.
function fileMsg(s, data) {
  if (typeof data !== 'string') {
    fileData(s, data);
    return;
  }
  const m = readFrame(data);
  if (!m) return;
  if (m.t === 'fa') fileAnswered(s, String(m.id ?? ''), m.ok === true);
  else if (m.t === 'fs') fileOffered(s, m);
  else if (m.t === 'fe') fileEnded(s, String(m.id ?? ''));
}

// An answer to one of this side's offers. An acceptance that comes after the offer was given
// up is ended at once, or the other side would keep its reception open and refuse every
// later file.
function fileAnswered(s, id, ok) {
  const waiting = s.ask[id];
  if (waiting) waiting(ok);
  else if (ok) fileFrame(s.dc.file, { t: 'fe', id });
}

function fileOffered(s, m) {
  const id = String(m.id ?? '');
  const number = Number(m.size);
  const size = Number.isFinite(number) ? number : 0;
  if (s.rx || size <= 0 || size > FILE_MAX || dialogOpen()) {
    fileFrame(s.dc.file, { t: 'fa', id, ok: false });
    return;
  }
  const rx = { id, name: cleanName(m.name), size, parts: [], got: 0, ok: false, asked: true, held: [], heldBytes: 0, pieces: 0 };
  s.rx = rx;
  rx.box = offerBox(s, rx);
  modal(rx.box, () => fileAnswer(s.k, id, false));
}

// Whether a dialog is up: the general one, a support request or an incoming call.
function dialogOpen() {
  return ['#modal', '#reqModal', '#ringModal'].some((sel) => $(sel).classList.contains('on'));
}

// The question: who sends what, how large, a warning for programs and scripts, where it goes.
function offerBox(s, rx) {
  const answer = (ok) => () => {
    fileAnswer(s.k, rx.id, ok);
    closeModal();
  };
  const reject = el('button', { class: 'btn', text: t('reject'), onclick: answer(false) });
  return el('div', { class: 'offer' },
    el('h3', { text: '📁 ' + t('fileOffer') }),
    el('p', {}, el('b', { text: s.peer }), ' ' + t('fileWants')),
    el('p', {}, el('b', { class: 'fname', text: rx.name }), ' (' + fsz(rx.size) + ')'),
    isRiskyName(rx.name) ? el('p', { class: 'warn', text: t('fileRisky') }) : null,
    el('p', { class: 'hint', text: t('fileWhere') }),
    el('div', { class: 'btnrow' }, reject, el('button', { class: 'btn pri', text: t('accept'), onclick: answer(true) })));
}

// The person's answer to an offer (a dialog closed any other way refuses).
function fileAnswer(k, id, ok) {
  const s = sesByK(k);
  const rx = s && s.rx;
  if (!s || s.dead || !rx || rx.id !== id || !rx.asked) return;
  rx.asked = false;
  if (ok) {
    rx.ok = true;
    xferBox(id, t('fileRecv', rx.name), 0);
  } else {
    s.rx = null;
  }
  fileFrame(s.dc.file, { t: 'fa', id, ok: !!ok });
}

// A piece of data, kept only for an accepted reception and only up to the announced size.
function fileData(s, data) {
  const rx = s.rx;
  if (!rx || !rx.ok || !data || typeof data.byteLength !== 'number') return;
  if (rx.got + data.byteLength > rx.size) {
    receptionFailed(s, rx);
    return;
  }
  rx.got += data.byteLength;
  rx.held.push(data);
  rx.heldBytes += data.byteLength;
  if (rx.heldBytes >= FILE_FOLD) foldPieces(rx);
  if (rx.pieces++ % PROGRESS_EVERY === 0) xferBox(rx.id, t('fileRecv', rx.name), Math.round(rx.got * 100 / rx.size));
}

// The pieces held in memory become one Blob of the list.
function foldPieces(rx) {
  if (!rx.held.length) return;
  rx.parts.push(new Blob(rx.held));
  rx.held = [];
  rx.heldBytes = 0;
}

// The end of the data: saved when it closes the accepted reception with all its bytes.
function fileEnded(s, id) {
  const rx = s.rx;
  if (!rx || !rx.ok) return;
  if (rx.id !== id || rx.got !== rx.size) {
    receptionFailed(s, rx);
    return;
  }
  s.rx = null;
  foldPieces(rx);
  saveDownload(new Blob(rx.parts), rx.name);
  xferBox(id, t('fileDone', rx.name));
  chatAdd(s, s.peer, '📁 ' + rx.name, false);
}

function receptionFailed(s, rx) {
  if (s.rx === rx) s.rx = null;
  rx.parts = [];
  rx.held = [];
  xferBox(rx.id, t('fileNo', rx.name));
}

// A session that ends takes its reception with it: a file on its way is not saved, which its
// box says, and the question about an offer goes away.
function receptionEnded(s) {
  const rx = s.rx;
  if (!rx) return;
  s.rx = null;
  if (rx.ok) xferBox(rx.id, t('fileNo', rx.name));
  else if (rx.box.parentNode === $('#modalBox') && $('#modal').classList.contains('on')) closeModal();
}

// The browser's download of an in-memory file, into the Downloads folder.
function saveDownload(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = el('a', { href: url, download: name, class: 'hide' });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_MS);
}
