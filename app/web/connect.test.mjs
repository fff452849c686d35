// The technician's side of a connection, in the page sandbox: the checks of the connect form,
// the session's own socket, the wait with its counter, every message of that socket in every
// state of the session, and the acceptance that makes the peer connection and applies what
// came before it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SESSION_SDP } from './testing/browser-fakes.mjs';
import { IDENTITY, SERVER, STUN_ICE, TURN_ICE, plain, settle, startedPage } from './testing/signal-fixture.mjs';

const PEER = '305118442';

// Starts a session to `id` from the connect form; its socket, opened when `open`.
async function connect(page, id = PEER, { pass = '', open = true, control = true } = {}) {
  page.$('#tId').value = id;
  page.$('#tKey').value = pass;
  page.$('#tCtl').checked = control;
  page.run('connectTo()');
  await settle();
  const ws = page.world.sockets.at(-1);
  if (open && ws && ws !== page.reg) ws.open();
  return ws;
}

test('the connect form refuses a bad ID, this PC\'s own, a second session with the same PC and a ninth', async () => {
  const cases = [
    { id: '', toast: 'badId', focus: 'tId' },
    { id: '12345', toast: 'badId', focus: 'tId' },
    { id: '012 345 678', toast: 'badId', focus: 'tId' },
    { id: '1234567890', toast: 'badId', focus: 'tId' },
    { id: IDENTITY.id_bonito, toast: 'selfId' },
  ];
  for (const c of cases) {
    const page = await startedPage();
    await connect(page, c.id);
    assert.equal(page.run('TS.size'), 0, c.id);
    assert.equal(page.world.sockets.length, 1, `${c.id}: no socket`);
    assert.equal(page.$('#toast').textContent, page.t(c.toast), c.id);
    if (c.focus) assert.equal(page.document.activeElement, page.$('#' + c.focus));
  }
  const unknown = await startedPage({ routes: { 'POST /api/identidad': new Error('down') } });
  await connect(unknown, PEER);
  assert.equal(unknown.run('TS.size'), 0, 'without an identity');
  assert.equal(unknown.$('#toast').textContent, unknown.t('srvDown'));
  const page = await startedPage();
  for (let i = 1; i <= 8; i++) await connect(page, `30511844${i}`);
  assert.equal(page.run('TS.size'), 8);
  await connect(page, '305118449');
  assert.equal(page.run('TS.size'), 8);
  assert.equal(page.$('#toast').textContent, page.t('sesMax', 8));
  page.run("CUR = 't8'");
  await connect(page, '305 118 443');
  assert.equal(page.run('CUR'), 't3', 'the session with that PC is shown');
  assert.equal(page.$('#toast').textContent, page.t('sesDup'));
  assert.equal(page.world.sockets.length, 9, 'no second socket to the same PC');
});

test('a new session: its record, the viewer waiting, the socket with the join message and its keep-alive; a stale ICE list is fetched afresh', async () => {
  const page = await startedPage();
  // An hour after the start the ICE list fetched then is stale: the new session fetches it
  // again at once, so that it is at hand when the session is accepted.
  page.timers.advance(page.run('ICE_CACHE_MS'));
  await settle();
  const iceFetches = () => page.requests.filter((r) => r.path === `${SERVER}/ice`).length;
  const fetchedBefore = iceFetches();
  const ws = await connect(page, '305 118 442', { pass: ' clave1 ', open: false, control: false });
  assert.equal(iceFetches(), fetchedBefore + 1, 'the ICE cache is warmed');
  assert.equal(ws.url, `wss://senal.example.net/join/${PEER}`);
  const s = page.run('curS()');
  assert.deepEqual([s.k, s.role, s.peerId, s.peer, s.wantControl, s.withPass, s.accepted], ['t1', 'tech', PEER, '305 118 442', false, true, false]);
  assert.equal(page.$('#viewer').classList.contains('hide'), false);
  assert.equal(page.$('#vWaitTxt').textContent, page.t('connecting'));
  assert.equal(page.$('#vbox').querySelectorAll('video').length, 1);
  ws.open();
  assert.deepEqual(ws.sent, [{ t: 'join', name: 'RECEPCION', pass: 'clave1' }]);
  page.timers.advance(25000);
  assert.deepEqual(ws.types(), ['join', 'ping']);
});

test('the wait: the seconds left over the picture, never below 0, and giving up 3 s after they ran out', async () => {
  for (const [timeout, shown] of [[5, 5], [undefined, 60]]) {
    const page = await startedPage();
    const ws = await connect(page);
    ws.receive({ t: 'waiting', timeout });
    const text = (n) => page.t('waitAccept', '305 118 442') + ' ' + page.t('waitSecs', n);
    assert.equal(page.$('#vWaitTxt').textContent, text(shown));
    page.timers.advance(1000);
    assert.equal(page.$('#vWaitTxt').textContent, text(shown - 1));
    page.timers.advance((shown - 1) * 1000);
    assert.equal(page.$('#vWaitTxt').textContent, text(0));
    page.timers.advance(2000);
    assert.equal(page.$('#vWaitTxt').textContent, text(0), 'never below 0');
    assert.equal(page.run('TS.size'), 1);
    page.timers.advance(1000);
    await settle();
    assert.equal(page.run('TS.size'), 0, 'given up');
    assert.deepEqual(page.toast(), { text: page.t('denTimeout'), ms: 6000 });
    assert.deepEqual(ws.types().filter((type) => type !== 'ping'), ['join'], 'nothing told to the server');
    assert.equal(ws.closed, true);
    assert.equal(page.$('#viewer').classList.contains('hide'), true);
  }
});

// The states of a technician session in which a message may arrive.
const STATES = {
  waiting: async () => {},
  accepted: async (page, ws) => {
    ws.receive({ t: 'accepted', name: 'Caja 2', iceServers: TURN_ICE });
    await settle();
  },
  connected: async (page, ws) => {
    await STATES.accepted(page, ws);
    page.world.pcs.at(-1).setState('connected');
  },
};

const OFFER = { sdp: { type: 'offer', sdp: SESSION_SDP } };
// What each message does, by state: ended with which toast, or kept; `others` for the states
// not named.
const MESSAGES = [
  { m: { t: 'denied', reason: 'badkey' }, waiting: { end: ['denNeedPass', 7000] } },
  { m: { t: 'denied', reason: 'denied' }, waiting: { end: ['denDenied', 7000] } },
  { m: { t: 'denied', reason: 'timeout' }, waiting: { end: ['denTimeout', 7000] } },
  { m: { t: 'denied', reason: 'cancelled' }, waiting: { end: ['denCancelled', 7000] } },
  { m: { t: 'denied', reason: 'busy' }, waiting: { end: ['denBusy', 7000] } },
  { m: { t: 'denied', reason: 'unavailable' }, waiting: { end: ['denUnavailable', 7000] } },
  { m: { t: 'denied', reason: 'quién sabe' }, waiting: { end: ['denDenied', 7000] } },
  { m: { t: 'offline' }, waiting: { end: ['denOffline', 7000] } },
  { m: { t: 'busy' }, waiting: { end: ['denBusy', 6000] } },
  { m: { t: 'locked', mins: 30 }, waiting: { end: ['denLocked', 30, 7000] } },
  { m: { t: 'ended', reason: 'hostgone' }, waiting: { end: ['connFail', 14000] }, accepted: { end: ['connFailTurn', 14000] } },
  { m: { t: 'ended', reason: 'failed' }, waiting: { end: ['connFail', 14000] }, accepted: { end: ['connFailTurn', 14000] } },
  { m: { t: 'ended', reason: 'stopped' }, waiting: { end: ['endedStop', 5000] }, accepted: { end: ['endedStop', 5000] } },
  { m: { t: 'ended', reason: 'otra' }, waiting: { end: ['endedPeer', 5000] }, accepted: { end: ['endedPeer', 5000] } },
  { m: { t: 'waiting', timeout: 9 }, waiting: { wait: true } },
  { m: { t: 'accepted', name: 'Otra', iceServers: [] }, waiting: { accepted: true } },
  { m: { t: 'signal', data: OFFER }, waiting: { queued: 1 }, accepted: { applied: true }, connected: { applied: true } },
  { m: { t: 'signal' }, others: {} },
  { m: '{"t":', others: {} },
  { m: { t: 'nada' }, others: {} },
];

test('every message of a technician\'s socket in every state of the session', async () => {
  for (const row of MESSAGES) {
    for (const [state, reach] of Object.entries(STATES)) {
      const expect = row[state] || {};
      const name = `${JSON.stringify(row.m)} while ${state}`;
      const page = await startedPage();
      const ws = await connect(page);
      await reach(page, ws);
      const pcs = page.world.pcs.length;
      const sent = ws.sent.length;
      page.$('#toast').textContent = '';
      ws.receive(row.m);
      await settle();
      assert.equal(page.run('TS.size'), expect.end ? 0 : 1, `${name}: ended or kept`);
      if (expect.end) {
        const [key, ...rest] = expect.end;
        const ms = rest.pop();
        assert.deepEqual(page.toast(), { text: page.t(key, ...rest), ms }, `${name}: toast`);
        assert.equal(ws.closed, true, `${name}: socket closed`);
        assert.deepEqual(ws.sent.slice(sent), [], `${name}: ended without telling the other side`);
      } else {
        assert.equal(page.$('#toast').textContent, '', `${name}: no toast`);
      }
      const s = page.run('TS.get("t1")');
      if (expect.wait) assert.equal(page.$('#vWaitTxt').textContent, page.t('waitAccept', '305 118 442') + ' ' + page.t('waitSecs', 9), name);
      if (expect.accepted) assert.equal(page.world.pcs.length, pcs + 1, `${name}: peer connection made`);
      else if (!expect.end) assert.equal(page.world.pcs.length, pcs, `${name}: no new peer connection`);
      if (expect.queued) assert.equal(s.sigq.length, expect.queued, name);
      if (expect.applied) assert.equal(page.world.pcs.at(-1).remoteDescription.type, 'offer', name);
    }
  }
});

test('"badkey" asks for the password when none was typed, and says it is wrong when one was', async () => {
  for (const [pass, key] of [['', 'denNeedPass'], ['mala', 'denBadKey']]) {
    const page = await startedPage();
    const ws = await connect(page, PEER, { pass });
    ws.receive({ t: 'denied', reason: 'badkey' });
    await settle();
    assert.deepEqual(page.toast(), { text: page.t(key), ms: 7000 });
    page.timers.advance(300);
    assert.equal(page.document.activeElement === page.$('#tKey'), !pass, pass || 'no password');
  }
});

test('the socket: an error before acceptance says the server is out of reach, a close ends quietly, after acceptance neither ends', async () => {
  const cases = [
    { name: 'error while waiting', act: (ws) => ws.fail(), ended: true, toast: ['srvDown', 6000] },
    { name: 'closed while waiting', act: (ws) => ws.drop(), ended: true, toast: null },
    { name: 'error after acceptance', accept: true, act: (ws) => ws.fail(), ended: false, toast: null },
    { name: 'closed after acceptance', accept: true, act: (ws) => ws.drop(), ended: false, toast: null },
  ];
  for (const c of cases) {
    const page = await startedPage();
    const ws = await connect(page);
    if (c.accept) {
      ws.receive({ t: 'accepted', name: 'Caja', iceServers: STUN_ICE });
      await settle();
    }
    page.$('#toast').textContent = '';
    c.act(ws);
    await settle();
    assert.equal(page.run('TS.size'), c.ended ? 0 : 1, c.name);
    if (c.toast) assert.deepEqual(page.toast(), { text: page.t(c.toast[0]), ms: c.toast[1] }, c.name);
    else assert.equal(page.$('#toast').textContent, '', c.name);
  }
  const refused = await startedPage();
  refused.world.refuseSockets = true;
  await connect(refused);
  assert.equal(refused.run('TS.size'), 0);
  assert.equal(refused.$('#toast').textContent, refused.t('srvDown'));
});

test('accepted: the name, the recent peers, the peer connection; an offer and candidates that came early are applied in order', async () => {
  const recents = [{ id: PEER, nombre: '<b>Caja</b> 2', fecha: '2025-02-11 09:41:10' }];
  const page = await startedPage({ routes: { 'POST /api/recientes/agregar': recents } });
  const ws = await connect(page, PEER, { pass: 'x' });
  const candidate = (n) => ({ candidate: `candidate:${n} 1 udp 1 10.0.0.${n} 5000 typ host`, sdpMid: '0', sdpMLineIndex: 0 });
  ws.receive({ t: 'signal', data: { ice: candidate(1) } });
  ws.receive({ t: 'signal', data: OFFER });
  ws.receive({ t: 'signal', data: { ice: candidate(2) } });
  assert.equal(page.world.pcs.length, 0);
  ws.receive({ t: 'accepted', name: '<b>Caja</b> 2', iceServers: TURN_ICE });
  ws.receive({ t: 'signal', data: { ice: candidate(3) } });
  await settle();
  const s = page.run('TS.get("t1")');
  assert.deepEqual([s.accepted, s.peer, plain(s.ice)], [true, '<b>Caja</b> 2', TURN_ICE]);
  assert.equal(page.$('#tKey').value, '', 'the password field is emptied');
  assert.deepEqual(page.posted('/api/recientes/agregar'), [{ id: PEER, nombre: '<b>Caja</b> 2' }]);
  assert.equal(page.$('#recents').querySelector('.rname').textContent, '<b>Caja</b> 2');
  assert.equal(page.$('#recents').querySelectorAll('b').length, 0);
  const pc = page.world.pcs[0];
  assert.deepEqual(plain(pc.config), { iceServers: TURN_ICE, bundlePolicy: 'max-bundle', iceTransportPolicy: 'all' });
  assert.equal(pc.remoteDescription.type, 'offer');
  assert.deepEqual(plain(pc.candidates).map((c) => c.candidate.split(' ')[0]), ['candidate:1', 'candidate:2', 'candidate:3']);
  const answer = ws.sent.filter((m) => m.t === 'signal').map((m) => m.data);
  assert.equal(answer.length, 1);
  assert.equal(answer[0].sdp.type, 'answer');
  assert.match(answer[0].sdp.sdp, /a=fmtp:111 minptime=10;useinbandfec=1;stereo=1;sprop-stereo=1;maxaveragebitrate=192000\r\n/);
  assert.deepEqual(page.posted('/api/sesion').at(-1), { k: 't1', activa: true, rol: 'tech', control: false, con: '<b>Caja</b> 2', id: PEER });
  assert.equal(page.$('#vWaitTxt').textContent, page.t('connectingPeer'));
  for (const label of ['ctl', 'file', 'mov']) pc.offerChannel(label);
  assert.deepEqual(Object.keys(page.run('TS.get("t1").dc')), ['ctl', 'file', 'mov']);
  pc.gather({ candidate: 'candidate:9 1 udp 1 10.0.0.9 5000 typ host', sdpMid: '0', sdpMLineIndex: 0, toJSON() { return { candidate: this.candidate, sdpMid: '0', sdpMLineIndex: 0 }; } });
  pc.gather(null);
  assert.deepEqual(ws.sent.filter((m) => m.t === 'signal').slice(1), [{ t: 'signal', data: { ice: { candidate: 'candidate:9 1 udp 1 10.0.0.9 5000 typ host', sdpMid: '0', sdpMLineIndex: 0 } } }]);
  pc.setState('connected');
  assert.equal(page.$('#vWaitTxt').textContent, page.t('waitScreen'));
  assert.equal(page.$('#vwait').classList.contains('hide'), false);
});

test('the offer\'s media go to the session\'s elements by position; the voice is sent and received', async () => {
  const page = await startedPage();
  const ws = await connect(page);
  ws.receive({ t: 'accepted', name: 'Caja', iceServers: STUN_ICE });
  ws.receive({ t: 'signal', data: OFFER });
  await settle();
  const s = page.run('TS.get("t1")');
  const [video, sound, voice] = page.world.pcs[0].transceivers;
  assert.equal(s.vid.srcObject.getTracks()[0], video.receiver.track);
  assert.equal(s.aud.srcObject.getTracks()[0], sound.receiver.track);
  assert.equal(s.vaud.srcObject.getTracks()[0], voice.receiver.track);
  assert.equal(voice.direction, 'sendrecv');
  assert.equal(s.voice, voice);
});
