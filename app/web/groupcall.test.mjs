// The group call in the page sandbox: codes, the call socket's frames, one peer connection per
// member (the newcomer offers), talk detection, mute, deaf, volume, removal by the host, the
// end of the call and the call card with names placed as text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { IDENTITY, SERVER, plain, settle, startedPage } from './testing/signal-fixture.mjs';

test('codes: a typed code is trimmed and put in capitals, and must be six letters or digits', async () => {
  const page = await startedPage({ ready: false });
  const cases = [['abc123', 'ABC123'], [' xyz789 ', 'XYZ789'], ['ABCDEF', 'ABCDEF'], ['ABC 12', null], ['ABC12', null],
    ['ABC1234', null], ['ÁBC123', null], ['abc-12', null], ['', null], [null, null]];
  for (const [typed, code] of cases) assert.equal(page.ctx.callCodeOk(typed), code, String(typed));
});

test('a new code takes each of six random numbers modulo 32 in the code alphabet', async () => {
  const page = await startedPage({ ready: false });
  page.run('crypto = { getRandomValues: (a) => (a.set([0, 31, 32, 33, 63, 4294967295]), a) }');
  assert.equal(page.run('randCode()'), 'A9AB99');
  page.run('crypto = { getRandomValues: (a) => (a.set([8, 13, 23, 24, 25, 26]), a) }');
  assert.equal(page.run('randCode()'), 'JPZ234');
});

// A page in a call with the given code, its socket open and "join" sent.
async function inCall({ create = true, code = 'ABC123' } = {}) {
  const page = await startedPage();
  if (create) page.run(`callStart('${code}', true)`);
  else {
    page.$('#callCode').value = code.toLowerCase();
    page.run('callJoin()');
  }
  await settle();
  page.ws = page.world.sockets.at(-1);
  page.ws.open();
  page.people = () => [...page.$('#callPeople').children].map((row) => row.textContent);
  page.calls = () => page.posted('/api/llamada');
  page.signals = () => page.ws.sent.filter((m) => m.t === 'signal');
  return page;
}

test('joining: the microphone, the socket of the code, "join", the report to the program and the card', async () => {
  for (const create of [true, false]) {
    const page = await inCall({ create });
    assert.equal(page.ws.url, SERVER.replace('https', 'wss') + '/call/ABC123');
    assert.deepEqual(plain(page.ws.sent[0]), { t: 'join', name: IDENTITY.nombre, create });
    assert.equal(page.world.micCalls.length, 1);
    assert.deepEqual(page.calls(), [{ activa: true }]);
    assert.equal(page.$('#callSetup').classList.contains('hide'), true);
    assert.equal(page.$('#callRoom').classList.contains('hide'), false);
    assert.equal(page.$('#calldot').classList.contains('hide'), false);
    assert.equal(page.$('#callCodeBig').textContent, 'ABC123');
    assert.equal(page.$('#callInfo').textContent, page.t('callPeople', 1));
    // The keep-alive.
    page.timers.advance(25000);
    assert.deepEqual(plain(page.ws.sent.at(-1)), { t: 'ping' });
    // A second start while in a call does nothing.
    await page.run('callCreate()');
    assert.equal(page.world.sockets.filter((ws) => ws.url.includes('/call/')).length, 1);
  }
});

test('a code that is not valid is refused before anything opens', async () => {
  const page = await startedPage();
  page.$('#callCode').value = 'AB 123';
  await page.run('callJoin()');
  assert.equal(page.toast().text, page.t('callBadCode'));
  assert.equal(page.world.micCalls.length, 0);
  assert.equal(page.world.sockets.some((ws) => ws.url.includes('/call/')), false);
});

test('without a microphone the call does not start', async () => {
  const page = await startedPage();
  page.world.openMic = () => {
    throw Object.assign(new Error('Permission denied'), { name: 'NotAllowedError' });
  };
  await page.run('callCreate()');
  assert.equal(page.run('CALLX'), null);
  assert.equal(page.world.sockets.some((ws) => ws.url.includes('/call/')), false);
  assert.deepEqual(page.posted('/api/llamada'), []);
});

test('the newcomer offers to every member already there; a member who joins later is answered', async () => {
  const page = await inCall();
  page.ws.receive({ t: 'welcome', id: 'm3', host: 'm1', iceServers: [{ urls: 'stun:127.0.0.1:3478' }], peers: [{ id: 'm1', name: 'Ana' }, { id: 'm2', name: 'Beto' }] });
  await settle();
  const [pc1, pc2] = page.world.pcs;
  assert.equal(page.world.pcs.length, 2);
  assert.deepEqual(plain(pc1.config.iceServers), [{ urls: 'stun:127.0.0.1:3478' }]);
  for (const pc of [pc1, pc2]) assert.deepEqual(pc.getSenders().map((s) => s.track.kind), ['audio'], 'the microphone goes to each');
  const offers = page.signals();
  assert.deepEqual(offers.map((m) => [m.to, m.data.sdp.type]), [['m1', 'offer'], ['m2', 'offer']]);
  // Voice only: every audio section gets the voice parameters.
  assert.equal(offers[0].data.sdp.sdp.match(/usedtx=0/g).length, 2);
  assert.equal(page.$('#callInfo').textContent, page.t('callPeople', 3));
  // Someone joins later: a connection that waits for the newcomer's offer.
  page.ws.receive({ t: 'peer-join', peer: { id: 'm4', name: 'Caro' } });
  await settle();
  assert.equal(page.world.pcs.length, 3);
  assert.equal(page.signals().length, 2, 'no offer to a newcomer');
  page.ws.receive({ t: 'signal', from: 'm4', name: 'Caro', data: { ice: { candidate: 'candidate:1 1 udp 1 198.18.0.2 5000 typ host' } } });
  page.ws.receive({ t: 'signal', from: 'm4', name: 'Caro', data: { sdp: { type: 'offer', sdp: 'v=0\r\n' } } });
  await settle();
  const pc4 = page.world.pcs[2];
  assert.equal(pc4.remoteDescription.type, 'offer');
  assert.equal(pc4.candidates.length, 1, 'the early candidate is added after the description');
  assert.deepEqual(page.signals().slice(-1).map((m) => [m.to, m.data.sdp.type]), [['m4', 'answer']]);
  // A candidate of this side goes to its member.
  pc1.gather({ candidate: 'candidate:2 1 udp 1 198.18.0.1 6000 typ host', toJSON() { return { candidate: this.candidate }; } });
  assert.deepEqual(plain(page.signals().at(-1)), { t: 'signal', to: 'm1', data: { ice: { candidate: 'candidate:2 1 udp 1 198.18.0.1 6000 typ host' } } });
});

test('signalling from a member not yet known connects to it as the answering side', async () => {
  const page = await inCall();
  page.ws.receive({ t: 'welcome', id: 'm2', host: 'm1', iceServers: [], peers: [] });
  page.ws.receive({ t: 'signal', from: 'm7', name: 'Dani', data: { sdp: { type: 'offer', sdp: 'v=0\r\n' } } });
  await settle();
  assert.equal(page.world.pcs.length, 1);
  assert.deepEqual(plain(page.world.pcs[0].config.iceServers), plain(page.run('BUILTIN_ICE')), 'no list from the server: the built-in one');
  assert.deepEqual(page.signals().map((m) => [m.to, m.data.sdp.type]), [['m7', 'answer']]);
  assert.ok(page.people().some((row) => row.startsWith('Dani')));
});

test('members: their state, leaving, a new host; names are text', async () => {
  const page = await inCall();
  page.ws.receive({ t: 'welcome', id: 'm3', host: 'm1', iceServers: [], peers: [{ id: 'm1', name: '<b>Ana</b>' }, { id: 'm2', name: 'Beto' }] });
  await settle();
  const states = page.t('pcState');
  assert.deepEqual(page.people(), [
    `${IDENTITY.nombre} ${page.t('callYou')}🎙`,
    `<b>Ana</b> · ${page.t('callHost')} · ${states.new}`,
    `Beto · ${states.new}`,
  ]);
  assert.ok([...page.$('#callPeople').querySelectorAll('b')].every((b) => b.children.length === 0));
  assert.equal(page.$('#callPeople').querySelectorAll('button').length, 0, 'only the host may remove');
  page.run("callKick('m2')");
  assert.equal(page.ws.sent.some((m) => m.t === 'kick'), false);
  page.ws.receive({ t: 'state', id: 'm2', talk: true, muted: true });
  page.world.pcs[1].setState('connected');
  assert.equal(page.people()[2], `Beto · 🔇 ${states.connected}`);
  assert.match(page.$('#callPeople').children[2].className, /talk/);
  // The host leaves and this PC takes over: it may remove the others now.
  page.ws.receive({ t: 'peer-leave', id: 'm1', host: 'm3' });
  assert.equal(page.world.pcs[0].closed, true);
  assert.equal(page.run('Object.keys(CALLX.peers).join()'), 'm2');
  assert.equal(page.people()[0], `${IDENTITY.nombre} ${page.t('callYou')} · ${page.t('callHost')}🎙`);
  const kick = page.$('#callPeople').querySelectorAll('button')[0];
  assert.equal(kick.textContent, page.t('callKick'));
  kick.click();
  assert.deepEqual(plain(page.ws.sent.at(-1)), { t: 'kick', id: 'm2' });
});

test('talking is the microphone level over 0.02 every 120 ms; changes are told', async () => {
  const page = await inCall();
  const mic = page.run('CALLX.mic');
  const states = () => page.ws.sent.filter((m) => m.t === 'state').map((m) => [m.talk, m.muted]);
  mic.level = 0.05;
  page.timers.advance(120);
  assert.deepEqual(states(), [[true, false]]);
  assert.equal(page.$('#callMeter').children[0].style.width, '20%');
  page.timers.advance(480);
  assert.deepEqual(states(), [[true, false]], 'told once, not every look');
  mic.level = 0.02;
  page.timers.advance(120);
  assert.deepEqual(states(), [[true, false], [false, false]]);
  mic.level = 0.5;
  page.timers.advance(120);
  assert.equal(page.$('#callMeter').children[0].style.width, '100%');
  page.run('callMute()');
  assert.deepEqual(states().at(-1), [false, true]);
  assert.equal(mic.getAudioTracks()[0].enabled, false);
  assert.equal(page.$('#callMuteBtn').textContent, page.t('callMuted'));
  page.timers.advance(240);
  assert.equal(page.$('#callMeter').children[0].style.width, '0%', 'nothing while muted');
  assert.deepEqual(states().at(-1), [false, true]);
  page.run('callMute()');
  assert.equal(mic.getAudioTracks()[0].enabled, true);
  assert.equal(page.$('#callMuteBtn').textContent, page.t('callUnmuted'));
});

test('deaf mutes every member, also one who joins while deaf; a member\'s volume', async () => {
  const page = await inCall();
  page.ws.receive({ t: 'welcome', id: 'm2', host: 'm1', iceServers: [], peers: [{ id: 'm1', name: 'Ana' }] });
  await settle();
  const audio = () => [...page.run('Object.values(CALLX.peers).map((p) => p.audio)')];
  page.world.pcs[0].ontrack({ track: { kind: 'audio' }, streams: ['the stream'] });
  assert.equal(audio()[0].srcObject, 'the stream');
  page.run('callDeaf()');
  assert.equal(page.$('#callDeafBtn').textContent, page.t('callDeafOn'));
  page.ws.receive({ t: 'peer-join', peer: { id: 'm3', name: 'Beto' } });
  assert.deepEqual(plain(audio().map((a) => a.muted)), [true, true]);
  page.run('callDeaf()');
  assert.deepEqual(plain(audio().map((a) => a.muted)), [false, false]);
  assert.equal(page.$('#callDeafBtn').textContent, page.t('callDeafOff'));
  const slider = page.$('#callPeople').querySelectorAll('input')[0];
  slider.value = '35';
  slider.dispatch('input');
  assert.equal(audio()[0].volume, 0.35);
});

test('the call ends on "notfound", "full", "kicked", a closed socket or leaving, and lets go of everything', async () => {
  const cases = [
    { name: 'notfound', frame: { t: 'notfound' }, toast: 'callNotFound' },
    { name: 'full', frame: { t: 'full' }, toast: 'callFull' },
    { name: 'kicked', frame: { t: 'kicked' }, toast: 'callKicked' },
    { name: 'the socket closed', drop: true },
    { name: 'the server was not there', drop: true, early: true, toast: 'srvDown' },
    { name: 'leaving', leave: true },
  ];
  for (const c of cases) {
    const page = await startedPage();
    const repeating = () => [...page.timers.pending.values()].filter((timer) => timer.every).length;
    const before = repeating();
    page.run("callStart('ABC123', false)");
    await settle();
    const ws = page.world.sockets.at(-1);
    if (!c.early) {
      ws.open();
      ws.receive({ t: 'welcome', id: 'm2', host: 'm1', iceServers: [], peers: [{ id: 'm1', name: 'Ana' }] });
      await settle();
    }
    page.$('#toast').textContent = '';
    const mic = page.run('CALLX.mic');
    if (c.frame) ws.receive(c.frame);
    if (c.drop) ws.drop();
    if (c.leave) page.run('callLeave()');
    await settle();
    assert.equal(page.run('CALLX'), null, c.name);
    assert.equal(mic.getTracks()[0].stopped, true, c.name);
    assert.ok(page.world.pcs.every((pc) => pc.closed), c.name);
    assert.equal(ws.readyState, 3, c.name);
    assert.deepEqual(page.posted('/api/llamada'), [{ activa: true }, { activa: false }], c.name);
    assert.equal(page.$('#callSetup').classList.contains('hide'), false, c.name);
    assert.equal(page.$('#calldot').classList.contains('hide'), true, c.name);
    assert.equal(page.toast().text, c.toast ? page.t(c.toast) : '', c.name);
    if (c.frame) assert.equal(page.toast().ms, 6000);
    // The keep-alive and the meter stopped with it.
    assert.equal(repeating(), before, c.name);
  }
});

test('a change of language redraws the call card; quitting the program leaves the call', async () => {
  const page = await inCall();
  page.run('callMute()');
  page.run('toggleLang()');
  assert.equal(page.run('LANG'), 'en');
  assert.equal(page.$('#callMuteBtn').textContent, '🎙 Muted');
  assert.equal(page.$('#callInfo').textContent, '1 in the call');
  await page.run('quitApp()');
  await settle();
  assert.equal(page.run('CALLX'), null);
  assert.equal(page.ws.readyState, 3);
  assert.deepEqual(page.calls(), [{ activa: true }, { activa: false }]);
});
