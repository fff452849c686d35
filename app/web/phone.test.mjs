// Phone calls in the page sandbox: the outgoing call on its "/ring/" socket through every answer
// of the server and its time-outs, the incoming call with its dialog, answer, refusal, time-out
// and withdrawal, the call's own peer connection with its channel, timers and statistics, and
// the tones.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FakeMediaStream, FakeTrack, SESSION_SDP } from './testing/browser-fakes.mjs';
import { IDENTITY, STUN_ICE, TURN_ICE, plain, settle, startedPage } from './testing/signal-fixture.mjs';

const CALLEE = '305118442';
const OFFER = { sdp: { type: 'offer', sdp: SESSION_SDP } };

// A page that has dialled CALLEE from the call tab; the call's socket, open unless told.
async function calling({ open = true, page: options } = {}) {
  const page = await startedPage(options);
  page.$('#ringId').value = '305 118 442';
  await page.run('phoneCallFromForm()');
  await settle();
  page.ws = page.world.sockets.at(-1);
  if (open) page.ws.open();
  page.line = () => page.run('[...LINES.values()][0] || null');
  return page;
}

const gone = (page) => page.run('LINES.size') === 0;

// The server's answers on the call's socket and what each leaves behind: `ends` with its toast
// (key, arguments, ms) or the line's state, and the frames sent after "ring".
const OUTGOING = [
  { name: 'declined busy', msgs: [{ t: 'ringing' }, { t: 'declined', reason: 'busy' }], ends: ['phBusy', ['305 118 442'], 7000] },
  { name: 'declined for too many calls', msgs: [{ t: 'declined', reason: 'limit' }], ends: ['phLimit', ['305 118 442'], 7000] },
  { name: 'declined offline', msgs: [{ t: 'declined', reason: 'offline' }], ends: ['phOffline', [], 7000] },
  { name: 'declined on the time-out', msgs: [{ t: 'ringing' }, { t: 'declined', reason: 'timeout' }], ends: ['phNoAnswer', ['305 118 442'], 7000] },
  { name: 'declined, calls off', msgs: [{ t: 'declined', reason: 'unavailable' }], ends: ['phUnavailable', [], 7000] },
  { name: 'declined by the person', msgs: [{ t: 'ringing' }, { t: 'declined', reason: 'declined' }], ends: ['phDeclined', ['305 118 442'], 7000] },
  { name: 'declined for a reason of its own', msgs: [{ t: 'declined', reason: '<i>x</i>' }], ends: ['phDeclined', ['305 118 442'], 7000] },
  { name: 'offline', msgs: [{ t: 'offline' }], ends: ['phOffline', [], 7000] },
  { name: 'the other side withdrew', msgs: [{ t: 'ringing' }, { t: 'hangup' }], ends: null },
  { name: 'no answer within the announced time and 3 s', msgs: [{ t: 'ringing', timeout: 10 }], wait: 13000, ends: ['phNoAnswer', ['305 118 442'], 6000], sent: ['hangup'] },
  { name: 'still ringing 1 ms before that', msgs: [{ t: 'ringing', timeout: 10 }], wait: 12999, state: 'ringing' },
  { name: 'no time given: 45 s and 3', msgs: [{ t: 'ringing' }], wait: 48000, ends: ['phNoAnswer', ['305 118 442'], 6000], sent: ['hangup'] },
  { name: 'a time of nonsense: 45 s and 3', msgs: [{ t: 'ringing', timeout: 'x' }], wait: 47999, state: 'ringing' },
  { name: 'the socket closes while ringing', msgs: [{ t: 'ringing' }, 'drop'], ends: null },
  { name: 'a socket error while calling', msgs: ['fail'], ends: ['srvDown', [], 6000] },
  { name: 'answered: connecting, and a closed socket no longer matters', msgs: [{ t: 'ringing' }, { t: 'answered', name: 'Ana', iceServers: TURN_ICE }, 'drop'], wait: 39000, state: 'connecting', sent: ['signal'] },
  { name: 'answered, then hung up', msgs: [{ t: 'answered', name: 'Ana' }, { t: 'hangup' }], ends: null, sent: ['signal'] },
  { name: 'frames that are not JSON and unknown types change nothing', msgs: ['{{', { t: 'nonsense' }, { t: 'ringing' }], state: 'ringing' },
];

test('outgoing call: every answer of the server, the time-outs and the socket\'s end', async () => {
  for (const c of OUTGOING) {
    const page = await calling();
    assert.deepEqual(page.ws.sent[0], { t: 'ring', name: IDENTITY.nombre, from: IDENTITY.id }, c.name);
    assert.equal(page.ws.url, 'wss://senal.example.net/ring/' + CALLEE);
    page.$('#toast').textContent = '';
    for (const m of c.msgs) {
      if (m === 'drop') page.ws.drop();
      else if (m === 'fail') page.ws.fail();
      else page.ws.receive(m);
      await settle();
    }
    if (c.wait) page.timers.advance(c.wait);
    await settle();
    if (c.ends !== undefined) {
      assert.equal(gone(page), true, `${c.name}: ended`);
      if (c.ends) assert.deepEqual(page.toast(), { text: page.t(c.ends[0], ...c.ends[1]), ms: c.ends[2] }, c.name);
      else assert.equal(page.$('#toast').textContent, '', `${c.name}: no toast`);
      assert.equal(page.ws.closed || page.ws.readyState === 3, true, `${c.name}: socket closed`);
      assert.equal(page.run('RING'), null, `${c.name}: no tone`);
    } else {
      assert.equal(page.line().state, c.state, c.name);
    }
    const sent = page.ws.sent.slice(1).map((m) => m.t).filter((t) => t !== 'ping');
    assert.deepEqual([...new Set(sent)], c.sent || [], `${c.name}: sent`);
  }
});

test('dialling: a wrong ID, this PC\'s own, an ID already on a line; the socket that cannot be made', async () => {
  const page = await startedPage();
  for (const [text, key] of [['12345678', 'badId'], ['012345678', 'badId'], ['', 'badId'], [IDENTITY.id, 'selfId']]) {
    await page.run('phoneCall')(text);
    assert.equal(page.toast().text, page.t(key), text);
  }
  assert.equal(page.world.sockets.length, 1, 'only the registration socket');
  await page.run('phoneCall')('305-118-442');
  const first = page.run('[...LINES.values()][0]');
  assert.deepEqual([first.peer, first.peerId, first.state, first.role], ['305 118 442', CALLEE, 'calling', 'caller']);
  assert.deepEqual(page.posted('/api/llamada'), [{ k: first.k, activa: true, tipo: 'telefono', con: CALLEE }]);
  await page.run('phoneCall')('305118443');
  assert.equal(first.held, true, 'a new call holds the one before');
  await page.run('phoneCall')('305 118 442');
  assert.equal(page.toast().text, page.t('lnDup'));
  assert.equal(first.held, false, 'the same ID is put on the air');
  assert.equal(page.run('LINES.size'), 2);
  const twice = [page.run('phoneCall')('305118445'), page.run('phoneCall')('305118445')];
  await Promise.all(twice);
  assert.equal(page.run('LINES.size'), 3, 'an ID dialled twice at once makes one call');
  page.world.refuseSockets = true;
  await page.run('phoneCall')('305118444');
  assert.deepEqual(page.toast(), { text: page.t('srvDown'), ms: 6000 });
  assert.equal(page.run('LINES.size'), 3);
});

test('a microphone that cannot be opened makes no call', async () => {
  const page = await startedPage();
  page.world.openMic = () => {
    throw Object.assign(new Error('no'), { name: 'NotAllowedError' });
  };
  await page.run('phoneCall')(CALLEE);
  assert.equal(page.run('LINES.size'), 0);
  assert.equal(page.world.sockets.length, 1);
  assert.equal(page.toast().text, page.t('micDenied2'));
});

test('the ring-back tone while ringing and not held; the program and the recent peers told of the answer', async () => {
  const page = await calling({ page: { routes: { 'POST /api/recientes/agregar': [{ id: CALLEE, nombre: 'Ana' }] } } });
  assert.equal(page.run('RING'), null, 'calling: no tone yet');
  page.ws.receive({ t: 'ringing' });
  assert.equal(page.run('RING.kind'), 'out');
  page.run('lineHold')(page.line().k);
  assert.equal(page.run('RING'), null, 'held: silent');
  page.run('lineFocus')(page.line().k);
  assert.equal(page.run('RING.kind'), 'out');
  page.ws.receive({ t: 'answered', name: 'Ana <b>', iceServers: TURN_ICE });
  await settle();
  assert.equal(page.run('RING'), null);
  assert.equal(page.line().peer, 'Ana <b>');
  assert.deepEqual(page.posted('/api/recientes/agregar'), [{ id: CALLEE, nombre: 'Ana <b>' }]);
  assert.deepEqual(page.run('S.recientes'), [{ id: CALLEE, nombre: 'Ana' }]);
});

test('the caller\'s connection: the answer\'s ICE list, the mix as its track, the "ph" channel, a voice-only offer; candidates wait for the answer', async () => {
  const page = await calling();
  page.ws.receive({ t: 'answered', name: 'Ana', iceServers: TURN_ICE });
  await settle();
  const line = page.line();
  const pc = page.world.pcs.at(-1);
  assert.deepEqual(plain(pc.config), { iceServers: TURN_ICE, bundlePolicy: 'max-bundle' });
  assert.equal(pc.transceivers[0].sender.track, line.track);
  assert.deepEqual(pc.channels.map((c) => c.label), ['ph']);
  const offer = page.ws.sent.find((m) => m.t === 'signal' && m.data.sdp);
  assert.equal(offer.data.sdp.type, 'offer');
  assert.equal((offer.data.sdp.sdp.match(/usedtx=0/g) || []).length, 2, 'every audio section as a voice');
  pc.gather({ candidate: 'candidate:1 1 udp 1 198.18.0.1 5000 typ host', toJSON() { return { candidate: this.candidate }; } });
  assert.deepEqual(page.ws.sent.at(-1), { t: 'signal', data: { ice: { candidate: 'candidate:1 1 udp 1 198.18.0.1 5000 typ host' } } });
  page.ws.receive({ t: 'signal', data: { ice: { candidate: 'early' } } });
  await settle();
  assert.deepEqual(pc.candidates, []);
  page.ws.receive({ t: 'signal', data: { sdp: { type: 'answer', sdp: SESSION_SDP } } });
  page.ws.receive({ t: 'signal', data: { ice: { candidate: 'late' } } });
  await settle();
  assert.deepEqual(plain(pc.candidates), [{ candidate: 'early' }, { candidate: 'late' }]);
  pc.receiveTrack(new FakeTrack('audio', 'Ana'));
  assert.equal(line.remote.getAudioTracks()[0].label, 'Ana');
  assert.equal(line.audio.srcObject, line.remote);
  page.timers.advance(1000);
  pc.setState('connected');
  assert.equal(line.state, 'active');
  assert.equal(line.started, page.run('Date.now()'));
});

test('the phone connection\'s states: lost, failed, never connected; each with its toast and the other side told', async () => {
  const cases = [
    { name: 'failed before the answer got through', steps: ['failed'], toast: ['phFail', 8000], bye: false },
    { name: 'failed while talking', steps: ['connected', 'failed'], toast: ['phLost', 8000], bye: true },
    { name: 'away 12 s', steps: ['connected', 'disconnected', 12000], toast: ['phLost', 7000], bye: true },
    { name: 'back within 12 s', steps: ['connected', 'disconnected', 11000, 'connected', 5000], state: 'active' },
    { name: 'never connected in 40 s', steps: [39999, 1], toast: ['phFail', 8000], bye: false },
    { name: 'connected at 39 s', steps: [39000, 'connected', 60000], state: 'active' },
  ];
  for (const c of cases) {
    const page = await calling();
    page.ws.receive({ t: 'answered', name: 'Ana' });
    await settle();
    const pc = page.world.pcs.at(-1);
    const dc = pc.channels[0];
    dc.open();
    page.$('#toast').textContent = '';
    for (const step of c.steps) {
      if (typeof step === 'number') page.timers.advance(step);
      else pc.setState(step);
    }
    await settle();
    if (c.state) {
      assert.equal(page.line().state, c.state, c.name);
      continue;
    }
    assert.equal(gone(page), true, c.name);
    assert.deepEqual(page.toast(), { text: page.t(c.toast[0]) + ' · Ana', ms: c.toast[1] }, `${c.name}: only the loss is told, not the talk time`);
    assert.deepEqual(dc.sent.at(-1), { t: 'bye' }, `${c.name}: bye`);
    assert.equal(page.ws.sent.at(-1).t, 'hangup', c.name);
    assert.equal(pc.closed, true);
  }
});

test('the "ph" channel: the other side\'s hang-up, hold and mute; a channel that opens while held tells it at once', async () => {
  const page = await calling();
  page.ws.receive({ t: 'answered', name: 'Ana' });
  await settle();
  const pc = page.world.pcs.at(-1);
  const dc = pc.channels[0];
  pc.setState('connected');
  page.run('micMuteAll()');
  dc.open();
  assert.deepEqual(dc.sent, [{ t: 'hold', on: false }, { t: 'mute', on: true }]);
  dc.receive({ t: 'hold', on: true });
  assert.equal(page.line().peerHold, true);
  dc.receive({ t: 'mute', on: 1 });
  assert.equal(page.line().peerMuted, false, 'only true is true');
  dc.receive('not json');
  page.timers.advance(75000);
  dc.receive({ t: 'bye' });
  assert.equal(gone(page), true);
  assert.deepEqual(page.toast(), { text: page.t('phEnded', '1:15') + ' · Ana', ms: 5000 });
  assert.equal(page.ws.sent.some((m) => m.t === 'hangup'), false, 'a hang-up from there is not sent back');
});

test('statistics every 2 s: the round trip and the relay of the nominated pair that succeeded', async () => {
  const page = await calling();
  page.ws.receive({ t: 'answered', name: 'Ana' });
  await settle();
  const pc = page.world.pcs.at(-1);
  pc.stats = [
    { type: 'candidate-pair', nominated: false, state: 'succeeded', currentRoundTripTime: 9, localCandidateId: 'L2', remoteCandidateId: 'R1' },
    { type: 'candidate-pair', nominated: true, state: 'succeeded', currentRoundTripTime: 0.031, localCandidateId: 'L1', remoteCandidateId: 'R1' },
    { id: 'L1', type: 'local-candidate', candidateType: 'relay' },
    { id: 'L2', type: 'local-candidate', candidateType: 'host' },
    { id: 'R1', type: 'remote-candidate', candidateType: 'srflx' },
  ];
  page.timers.advance(2000);
  await settle();
  assert.deepEqual([page.line().rtt, page.line().relay], [0.031, true]);
});

// A page with an incoming call offered from `ring` (fields over Ana's call).
async function ringing({ ring = {}, settings } = {}) {
  const page = await startedPage({ settings });
  page.reg.receive({ t: 'ring', cid: 'c1', name: 'Ana', from: CALLEE, iceServers: STUN_ICE, ...ring });
  await settle();
  page.shown = () => page.$('#ringModal').classList.contains('on');
  return page;
}

test('an incoming call: the dialog with the caller as text, the notice, the window, the tone and the countdown', async () => {
  const page = await ringing({ ring: { name: '<img src=x onerror=alert(1)>' } });
  assert.equal(page.shown(), true);
  assert.equal(page.$('#ringName').textContent, '<img src=x onerror=alert(1)>');
  assert.equal(page.$('#ringBox').querySelectorAll('img').length, 1, 'only the emblem');
  assert.equal(page.$('#ringFrom').textContent, 'ID 305 118 442');
  assert.equal(page.$('#ringLeft').textContent, page.t('reqLeft', 44));
  assert.ok(page.$('#ringAnswer'));
  assert.equal(page.$('#ringHold'), null);
  assert.deepEqual(page.posted('/api/aviso'), [{ titulo: 'Vantri Support', texto: page.t('phFrom', '<img src=x onerror=alert(1)>') }]);
  assert.ok(page.requests.some((r) => r.path === '/api/show'));
  assert.equal(page.run('RING.kind'), 'in');
  page.timers.advance(10000);
  assert.equal(page.$('#ringLeft').textContent, page.t('reqLeft', 34));
  page.timers.advance(33500);
  assert.equal(page.shown(), true, 'still offered at 43.5 s');
  page.timers.advance(500);
  assert.equal(page.shown(), false);
  assert.deepEqual(page.reg.sent.at(-1), { t: 'ringans', cid: 'c1', ok: false, reason: 'timeout' });
  assert.deepEqual(page.toast(), { text: page.t('phMissed', '<img src=x onerror=alert(1)>'), ms: 8000 });
  assert.equal(page.run('RING'), null);
});

test('incoming calls refused without a dialog, and the caller\'s details that are not what they should be', async () => {
  const cases = [
    { name: 'calls switched off', settings: { recibir: { llamadas: 'no' } }, reason: 'unavailable' },
    { name: 'an offer already showing', before: (p) => p.reg.receive({ t: 'ring', cid: 'c0', name: 'Beto' }), reason: 'busy' },
    { name: 'a line with that call', before: async (p) => {
      p.reg.receive({ t: 'ring', cid: 'c1', name: 'Beto' });
      await p.run('answerRing(false)');
    }, reason: 'busy' },
  ];
  for (const c of cases) {
    const page = await startedPage({ settings: c.settings });
    if (c.before) await c.before(page);
    await settle();
    const shown = page.$('#ringBox').textContent;
    page.reg.receive({ t: 'ring', cid: 'c1', name: 'Ana', from: CALLEE });
    assert.deepEqual(page.reg.sent.at(-1), { t: 'ringans', cid: 'c1', ok: false, reason: c.reason }, c.name);
    assert.equal(page.$('#ringBox').textContent, shown, `${c.name}: the dialog is as it was`);
  }
  const page = await ringing({ ring: { name: '   ', from: '12345', iceServers: 'x' } });
  assert.equal(page.$('#ringName').textContent, 'Vantri Support');
  assert.equal(page.$('#ringFrom'), null);
  assert.deepEqual(plain(page.run('RINGIN.ice')), []);
});

test('declined here, withdrawn by the caller, or lost with the registration socket', async () => {
  let page = await ringing();
  page.$('#ringDecline').click();
  assert.deepEqual(page.reg.sent.at(-1), { t: 'ringans', cid: 'c1', ok: false, reason: 'declined' });
  assert.equal(page.shown(), false);
  assert.equal(page.run('RING'), null);
  page = await ringing();
  page.reg.receive({ t: 'ringcancel', cid: 'other' });
  assert.equal(page.shown(), true, 'another call\'s withdrawal');
  page.reg.receive({ t: 'ringcancel', cid: 'c1' });
  assert.equal(page.shown(), false);
  assert.deepEqual(page.toast(), { text: page.t('phMissed', 'Ana'), ms: 8000 });
  page = await ringing();
  page.reg.drop();
  assert.equal(page.shown(), false);
  assert.equal(page.run('RINGIN'), null);
});

// The offer lives only as long as the registration socket it came on: lost, or closed because
// the person switched "Disponible" off, the dialog and the tone go at once, an answer pressed
// afterwards makes no line, and no "missed" comes later.
test('an offered call goes with the registration: the socket lost, or "Disponible" switched off', async () => {
  const cases = [
    { name: 'the socket lost', act: (page) => page.reg.drop() },
    { name: '"Disponible" switched off', act: (page) => {
      page.$('#avail').checked = false;
      page.$('#avail').dispatch('change');
    } },
  ];
  for (const c of cases) {
    const page = await ringing();
    const tone = page.run('RING.ac');
    const answer = page.$('#ringAnswer');
    page.$('#toast').textContent = '';
    c.act(page);
    await settle();
    assert.equal(page.shown(), false, `${c.name}: the dialog`);
    assert.equal(page.run('RINGIN'), null, c.name);
    assert.deepEqual([page.run('RING'), tone.state], [null, 'closed'], `${c.name}: the tone`);
    answer.click();
    await settle();
    assert.equal(page.run('LINES.size'), 0, `${c.name}: no line`);
    page.timers.advance(60000);
    assert.equal(page.$('#toast').textContent, '', `${c.name}: nothing missed later`);
  }
});

test('answered: the callee\'s connection, its answer on the registration socket, then "ringans"; the caller\'s hang-up and withdrawal', async () => {
  const page = await ringing();
  page.$('#ringAnswer').click();
  await settle();
  const line = page.run('[...LINES.values()][0]');
  const pc = page.world.pcs.at(-1);
  assert.deepEqual([line.role, line.cid, line.peer, line.peerId, line.state], ['callee', 'c1', 'Ana', CALLEE, 'connecting']);
  assert.deepEqual(plain(pc.config.iceServers), STUN_ICE);
  assert.deepEqual(pc.channels, [], 'the callee takes the caller\'s channel');
  assert.deepEqual(page.reg.sent.at(-1), { t: 'ringans', cid: 'c1', ok: true });
  assert.deepEqual(page.posted('/api/llamada'), [{ k: line.k, activa: true, tipo: 'telefono', con: CALLEE }]);
  page.reg.receive({ t: 'csignal', cid: 'c1', data: OFFER });
  await settle();
  const answer = page.reg.sent.at(-1);
  assert.deepEqual([answer.t, answer.cid, answer.data.sdp.type], ['csignal', 'c1', 'answer']);
  assert.equal(pc.transceivers[0].sender.track, line.track);
  const dc = pc.offerChannel('ph');
  dc.open();
  pc.setState('connected');
  page.reg.receive({ t: 'ringcancel', cid: 'c1' });
  assert.equal(line.dead, false, 'an answered call is no longer withdrawn');
  page.reg.receive({ t: 'hangup', cid: 'c1' });
  assert.equal(line.dead, true);
  assert.deepEqual(dc.sent, [], 'nothing sent back');
  assert.equal(page.reg.sent.filter((m) => m.t === 'hangup').length, 0);
});

test('hanging up an answered incoming call tells the caller on the registration socket; a call withdrawn before it connects ends quietly', async () => {
  let page = await ringing();
  await page.run('answerRing(false)');
  let line = page.run('[...LINES.values()][0]');
  page.run('lineEnd')(line, 'local');
  assert.deepEqual(page.reg.sent.at(-1), { t: 'hangup', cid: 'c1' });
  page = await ringing();
  await page.run('answerRing(false)');
  line = page.run('[...LINES.values()][0]');
  page.$('#toast').textContent = '';
  page.reg.receive({ t: 'ringcancel', cid: 'c1' });
  assert.equal(line.dead, true);
  assert.equal(page.reg.sent.at(-1).t, 'ringans');
  assert.equal(page.$('#toast').textContent, '');
});

test('answering while lines are active: hold them, or merge the caller into the lines on the air', async () => {
  for (const merge of [false, true]) {
    const page = await startedPage();
    await page.run('mixMic()');
    const a = page.run(`newLine({ kind: 'phone', role: 'caller', peer: 'A', peerId: '305118440', state: 'active', started: Date.now() })`);
    const b = page.run(`newLine({ kind: 'phone', role: 'caller', peer: 'B', peerId: '305118441', state: 'active', started: Date.now() })`);
    page.run('lineMergeAll()');
    page.reg.receive({ t: 'ring', cid: 'c1', name: 'Ana', from: CALLEE });
    assert.equal(page.$('#ringAnswer'), null);
    assert.ok(page.$('#ringBox').textContent.includes(page.t('lnRingBusy', 2)));
    page.$(merge ? '#ringMerge' : '#ringHold').click();
    await settle();
    const c = page.run('[...LINES.values()][2]');
    c.state = 'active';
    page.run('linesChanged()');
    const summary = [a, b, c].map((l) => `${l.held ? 'held' : 'air'}${l.conf ? ' conf' : ''}`);
    assert.deepEqual(summary, merge ? ['air conf', 'air conf', 'air conf'] : ['held conf', 'held conf', 'air'], merge ? 'merged' : 'held');
  }
});

test('a microphone that cannot be opened declines the answered call', async () => {
  const page = await ringing();
  page.world.openMic = () => {
    throw Object.assign(new Error('no'), { name: 'NotReadableError' });
  };
  const done = page.run('answerRing(false)');
  for (let i = 0; i < 12; i++) {
    page.timers.advance(800);
    await settle();
  }
  await done;
  assert.deepEqual(page.reg.sent.at(-1), { t: 'ringans', cid: 'c1', ok: false, reason: 'declined' });
  assert.equal(page.run('LINES.size'), 0);
});

test('from a call to a support session: the connect form with the caller\'s ID', async () => {
  const page = await ringing();
  await page.run('answerRing(false)');
  const line = page.run('[...LINES.values()][0]');
  line.state = 'active';
  page.run('lineConnect')(line.k);
  assert.equal(page.run('CUR_TAB'), 'conectar');
  assert.equal(page.$('#tId').value, '305 118 442');
  assert.equal(page.document.activeElement, page.$('#tKey'));
  assert.deepEqual(page.toast(), { text: page.t('dkConnectHint'), ms: 6000 });
});
