// Files between the two PCs of a session, in the page sandbox: the offers a receiver refuses
// by itself, the question to the person, the data kept as Blobs, the download only of a whole
// accepted file, and the sender's offer, answer, pieces with back-pressure and progress.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { plain, settle } from './testing/signal-fixture.mjs';
import { pageWithSessions } from './testing/session-records.mjs';

const TECH = 'Técnico Ana';
const MiB = 1048576;

async function hostPage() {
  const page = await pageWithSessions({ host: TECH });
  page.file = page.ses[TECH].dc.file;
  // The other side's frames: JSON objects, or bytes.
  page.deliver = (frame) => page.file.onmessage({ data: frame instanceof Uint8Array ? frame.buffer.slice(frame.byteOffset, frame.byteOffset + frame.byteLength) : JSON.stringify(frame) });
  page.dialog = () => (page.$('#modal').classList.contains('on') ? page.$('#modalBox').textContent : null);
  page.answers = () => page.frames(TECH).filter((m) => m.t === 'fa');
  return page;
}

const bytes = (n, seed = 7) => Uint8Array.from({ length: n }, (_, i) => (i * 31 + seed) & 255);

test('offers refused without asking: nothing to receive, too large, one already open, a dialog up', async () => {
  const cases = [
    { name: 'zero bytes', offer: { size: 0 } },
    { name: 'a negative size', offer: { size: -5 } },
    { name: 'not a number', offer: { size: 'mucho' } },
    { name: 'one byte over the limit', offer: { size: 2e9 + 1 } },
    { name: 'a second offer while one is open', before: [{ t: 'fs', id: 'abc1', name: 'a.txt', size: 10 }], offer: { size: 10 } },
    { name: 'while a dialog is open', modal: true, offer: { size: 10 } },
  ];
  for (const c of cases) {
    const page = await hostPage();
    if (c.modal) page.run("modal('otra cosa')");
    for (const frame of c.before || []) page.deliver(frame);
    const shown = page.dialog();
    page.deliver({ t: 'fs', id: 'zz9', name: 'b.txt', ...c.offer });
    assert.deepEqual(page.answers().at(-1), { t: 'fa', id: 'zz9', ok: false }, c.name);
    assert.equal(page.dialog(), shown, c.name);
  }
});

test('an offer asks the person: sender, cleaned name as text, size, a warning for programs, where it goes', async () => {
  const cases = [
    { name: 'informe<b>2024</b>.pdf', size: 2e9, shown: 'informe_b_2024__b_.pdf (2.00 GB)', risky: false },
    { name: 'setup.exe. ', size: 1, shown: 'setup.exe (1 KB)', risky: true },
    { name: 'foto\u202Egpj.scr', size: 52428800, shown: 'fotogpj.scr (52.4 MB)', risky: true },
    { name: null, size: 10, shown: 'archivo (1 KB)', risky: false },
  ];
  for (const c of cases) {
    const page = await hostPage();
    page.deliver({ t: 'fs', id: 'id1', name: c.name, size: c.size });
    const box = page.$('#modalBox');
    assert.equal(box.querySelector('.fname').textContent + box.querySelector('.fname').parentNode.childNodes[1].textContent, c.shown);
    assert.equal(box.querySelectorAll('b')[0].textContent, TECH);
    assert.ok(page.dialog().includes(page.t('fileWants')) && page.dialog().includes(page.t('fileWhere')));
    assert.equal(page.dialog().includes(page.t('fileRisky')), c.risky, String(c.name));
    assert.equal(box.querySelectorAll('script, img, i').length, 0);
  }
});

test('refusing, or closing the dialog any other way, answers no and forgets the offer', async () => {
  for (const how of ['button', 'close']) {
    const page = await hostPage();
    page.deliver({ t: 'fs', id: 'r1', name: 'a.txt', size: 10 });
    if (how === 'button') page.$('#modalBox').querySelectorAll('button')[0].click();
    else page.run('closeModal()');
    assert.deepEqual(page.answers(), [{ t: 'fa', id: 'r1', ok: false }], how);
    assert.equal(page.ses[TECH].rx, null);
    page.deliver(bytes(10));
    page.deliver({ t: 'fe', id: 'r1' });
    assert.deepEqual(page.world.downloads, [], how);
  }
});

// Accepts an offer through the dialog's button.
function accept(page, offer) {
  page.deliver({ t: 'fs', ...offer });
  page.$('#modalBox').querySelectorAll('button')[1].click();
}

test('an accepted file whose bytes all came is saved under its cleaned name, from a list of Blobs', async () => {
  const page = await hostPage();
  const data = bytes(9 * MiB + 123);
  accept(page, { id: 'ok1', name: 'CON.datos?.bin', size: data.length });
  assert.deepEqual(page.answers(), [{ t: 'fa', id: 'ok1', ok: true }]);
  assert.equal(page.dialog(), null);
  assert.deepEqual(page.xfer(), [page.t('fileRecv', '_CON.datos_.bin')]);
  for (let at = 0; at < data.length; at += 65536) page.deliver(data.subarray(at, at + 65536));
  const rx = page.ses[TECH].rx;
  assert.ok(rx.parts.length >= 2 && rx.parts.every((p) => p instanceof Blob), 'pieces are kept as Blobs');
  assert.ok(rx.heldBytes < 4 * MiB + 65536, `at most a few megabytes outside them (${rx.heldBytes})`);
  page.deliver({ t: 'fe', id: 'ok1' });
  assert.equal(page.world.downloads.length, 1);
  const [saved] = page.world.downloads;
  assert.equal(saved.name, '_CON.datos_.bin');
  assert.deepEqual(new Uint8Array(await saved.blob.arrayBuffer()), data);
  assert.deepEqual(page.xfer(), [page.t('fileDone', '_CON.datos_.bin')]);
  assert.deepEqual(plain(page.ses[TECH].chat.at(-1)), { who: TECH, text: '📁 _CON.datos_.bin', me: false });
  assert.equal(page.ses[TECH].rx, null);
  // The address is let go after a minute; the box goes after 6 s.
  page.timers.advance(6000);
  assert.deepEqual(page.xfer(), []);
  page.timers.advance(54000);
  assert.equal(page.world.blobs.has(saved.url), false);
});

test('a short, foreign, overlong or unaccepted transfer saves nothing; the failed ones say so', async () => {
  const cases = [
    { name: 'fewer bytes than announced', size: 100, send: [60], end: 'x1', fail: true },
    { name: 'an end that names another transfer', size: 100, send: [100], end: 'otra', fail: true },
    { name: 'more bytes than announced', size: 100, send: [60, 41], end: 'x1', fail: true, atOnce: true },
    { name: 'data before the answer', size: 100, send: [100], end: 'x1', accept: false, fail: false },
  ];
  for (const c of cases) {
    const page = await hostPage();
    if (c.accept === false) page.deliver({ t: 'fs', id: 'x1', name: 'a.txt', size: c.size });
    else accept(page, { id: 'x1', name: 'a.txt', size: c.size });
    for (const n of c.send) page.deliver(bytes(n));
    if (c.atOnce) assert.deepEqual([page.ses[TECH].rx, page.xfer()], [null, [page.t('fileNo', 'a.txt')]], c.name);
    page.deliver({ t: 'fe', id: c.end });
    assert.deepEqual(page.world.downloads, [], c.name);
    assert.equal(page.xfer().includes(page.t('fileNo', 'a.txt')), c.fail, c.name);
    if (c.fail) {
      assert.equal(page.ses[TECH].rx, null, c.name);
      // Closed: the next offer is asked again.
      page.run('closeModal()');
      page.deliver({ t: 'fs', id: 'x2', name: 'b.txt', size: 5 });
      assert.ok(page.dialog(), c.name);
    }
  }
});

test('a session that ends takes its reception along: the file on its way is not saved, the question goes', async () => {
  for (const accepted of [true, false]) {
    const page = await hostPage();
    if (accepted) {
      accept(page, { id: 'e1', name: 'a.txt', size: 100 });
      page.deliver(bytes(60));
    } else {
      page.deliver({ t: 'fs', id: 'e1', name: 'a.txt', size: 100 });
    }
    page.run('endSession(HSES, "peer", false)');
    page.deliver(bytes(40));
    page.deliver({ t: 'fe', id: 'e1' });
    assert.deepEqual(page.world.downloads, []);
    assert.equal(page.dialog(), null, String(accepted));
    assert.deepEqual(page.xfer(), accepted ? [page.t('fileNo', 'a.txt')] : [], String(accepted));
    page.timers.advance(6000);
    assert.deepEqual(page.xfer(), [], 'no box is left behind');
  }
});

// A File of this page's realm.
const file = (page, name, data) => page.run('(d, n) => new File([d], n)')(data, name);

// Sends a file from the host session, answering the offer as told ('yes', 'no' or nothing).
async function sending(page, f, answer) {
  const done = page.run('(f) => sendFile(f, HSES)')(f);
  await settle();
  const offer = page.frames(TECH).findLast((m) => m.t === 'fs');
  if (answer) page.deliver({ t: 'fa', id: offer.id, ok: answer === 'yes' });
  return { done, offer };
}

test('sending: the offer, then after the answer 64 KiB pieces in order and the end', async () => {
  const page = await hostPage();
  const data = bytes(200000, 3);
  const { done, offer } = await sending(page, file(page, 'fotos.zip', data), 'yes');
  assert.match(offer.id, /^[0-9a-z]{7}$/);
  assert.deepEqual(offer, { t: 'fs', id: offer.id, name: 'fotos.zip', size: 200000 });
  assert.equal(await done, true);
  const pieces = page.pieces(TECH);
  assert.deepEqual(pieces.map((p) => p.byteLength), [65536, 65536, 65536, 3392]);
  assert.deepEqual(Uint8Array.from(pieces.flatMap((p) => [...p])), data);
  assert.deepEqual(page.frames(TECH).at(-1), { t: 'fe', id: offer.id });
  assert.deepEqual(page.xfer(), [page.t('fileSent', 'fotos.zip')]);
  assert.deepEqual(plain(page.ses[TECH].chat.at(-1)), { who: '', text: '📁 fotos.zip', me: true });
  assert.equal(page.file.bufferedAmountLowThreshold, MiB);
});

test('sending stops at a refusal, 90 s without an answer, or the end of the session', async () => {
  const cases = [
    { name: 'refused', answer: 'no' },
    { name: 'no answer', wait: 90000 },
    { name: 'the session ended', end: true },
  ];
  for (const c of cases) {
    const page = await hostPage();
    const { done } = await sending(page, file(page, 'a.txt', bytes(10)), c.answer);
    if (c.wait) {
      page.timers.advance(c.wait - 1000);
      await settle();
      assert.deepEqual(page.xfer(), [page.t('fileAsk', 'a.txt')], c.name);
      page.timers.advance(1000);
    }
    if (c.end) {
      page.run('endSession(HSES, "local")');
      page.timers.advance(1000);
    }
    assert.equal(await done, false, c.name);
    assert.deepEqual(page.pieces(TECH), [], c.name);
    assert.equal(page.frames(TECH).some((m) => m.t === 'fe'), false, c.name);
    assert.deepEqual(page.xfer(), [page.t('fileNo', 'a.txt')], c.name);
  }
});

test('an acceptance that comes after the offer was given up ends that reception on the other side', async () => {
  const page = await hostPage();
  const { done, offer } = await sending(page, file(page, 'a.txt', bytes(10)));
  page.timers.advance(90000);
  assert.equal(await done, false);
  page.deliver({ t: 'fa', id: offer.id, ok: true });
  assert.deepEqual(page.frames(TECH).at(-1), { t: 'fe', id: offer.id });
  assert.deepEqual(page.pieces(TECH), []);
});

test('a file that cannot be read to its end still ends the transfer, which the other side then drops', async () => {
  const page = await hostPage();
  const broken = page.run(`(d) => {
    const f = new File([d], 'cambia.log');
    return { name: f.name, size: f.size, slice: (a, b) => (a === 0 ? f.slice(a, b) : { arrayBuffer: async () => { throw new Error('gone'); } }) };
  }`)(bytes(3 * MiB));
  const { done, offer } = await sending(page, broken, 'yes');
  assert.equal(await done, false);
  assert.equal(page.pieces(TECH).length, 16, 'the first megabyte went');
  assert.deepEqual(page.frames(TECH).at(-1), { t: 'fe', id: offer.id });
  assert.deepEqual(page.xfer(), [page.t('fileNo', 'cambia.log')]);
});

test('sending waits while more than 8 MiB are queued, until the queue drains or 500 ms pass', async () => {
  const page = await hostPage();
  const { done, offer } = await sending(page, file(page, 'big.bin', bytes(3 * 65536)));
  page.file.bufferedAmount = 8388609;
  page.deliver({ t: 'fa', id: offer.id, ok: true });
  await settle();
  assert.equal(page.pieces(TECH).length, 0, 'held back while the queue is full');
  page.timers.advance(500);
  await settle();
  assert.equal(page.pieces(TECH).length, 0, 'still full after 500 ms: still waiting');
  page.file.bufferedAmount = 8388608;
  page.timers.advance(500);
  await settle();
  assert.equal(page.pieces(TECH).length, 3, 'at the mark, after the next look');
  assert.equal(await done, true);
  // A queue that drains wakes the sender at once.
  const next = await sending(page, file(page, 'big2.bin', bytes(2 * 65536)));
  page.file.bufferedAmount = 9e6;
  page.deliver({ t: 'fa', id: next.offer.id, ok: true });
  await settle();
  assert.equal(page.pieces(TECH).length, 3);
  page.file.drained();
  await settle();
  assert.equal(page.pieces(TECH).length, 5);
  assert.equal(await next.done, true);
});

test('progress shows on the 1st, 33rd... piece, with the share sent so far', async () => {
  const page = await hostPage();
  const seen = [];
  page.run('(f) => { const box = xferBox; xferBox = (id, text, pct) => { f(text, pct); box(id, text, pct); }; }')((text, pct) => seen.push([text, pct]));
  const size = 70 * 65536;
  const { done } = await sending(page, file(page, 'v.mp4', bytes(size)), 'yes');
  assert.equal(await done, true);
  const label = page.t('fileSending', 'v.mp4');
  assert.deepEqual(seen.filter(([text]) => text === label).map(([, pct]) => pct), [0, 46, 91]);
});

test('nothing is sent without an open "file" channel, nor a file over 2 GB', async () => {
  const page = await hostPage();
  const big = page.run('({ name: "disco.iso", size: 2e9 + 1, slice() { throw new Error("read"); } })');
  assert.equal(await page.run('(f) => sendFile(f, HSES)')(big), false);
  assert.equal(page.toast().text, page.t('fileTooBig'));
  page.file.close();
  assert.equal(await page.run('(f) => sendFile(f, HSES)')(file(page, 'a.txt', bytes(3))), false);
  assert.equal(page.toast().text, page.t('fileNoSession'));
  page.$('#toast').textContent = '';
  page.run('pickFile(HSES)');
  assert.equal(page.toast().text, page.t('fileNoSession'));
  assert.deepEqual(page.frames(TECH), []);
});

test('with more than one session, progress names the session too', async () => {
  const page = await pageWithSessions({ host: TECH, techs: ['Caja 2'] });
  const f = page.run('(d) => new File([d], "a.txt")')(bytes(5));
  page.run('(f) => sendFile(f, curS())')(f);
  await settle();
  assert.deepEqual([...page.$('#xfer').children].map((b) => b.textContent), [page.t('fileAsk', 'a.txt → Caja 2')]);
});

// On a PC that gets support (TECH) and gives it ('Caja 2', in view), the chat panel was last
// opened on the host session before the viewer came up: each bar's file button still offers
// the chosen file on its own session's "file" channel.
test('each bar\'s file button sends to its own session, whatever session the chat panel holds', async () => {
  const cases = [
    { bar: 'the host bar', scope: '#hostbar', button: '#hbFile', to: TECH },
    { bar: 'the viewer bar', scope: '#vbar', button: 'button[data-i="sendFile"]', to: 'Caja 2' },
  ];
  for (const c of cases) {
    const page = await pageWithSessions({ host: TECH, techs: ['Caja 2'] });
    page.run('minViewer(); toggleChat(true); openViewer()');
    assert.equal(page.run('CHATS.peer'), TECH, `${c.bar}: the panel holds the host session`);
    page.$(c.scope).querySelector(c.button).click();
    const pick = page.$('#filePick');
    pick.files = [page.run('(d) => new File([d], "informe.pdf")')(bytes(5))];
    pick.onchange();
    await settle();
    const offers = (name) => page.frames(name).filter((m) => m.t === 'fs').map((m) => m.name);
    assert.deepEqual({ [TECH]: offers(TECH), 'Caja 2': offers('Caja 2') },
      { [TECH]: [], 'Caja 2': [], [c.to]: ['informe.pdf'] }, c.bar);
  }
});
