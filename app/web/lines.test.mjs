// The switchboard in the page sandbox: which lines are on the air, held or merged after each
// operation, and what the mixer really connects (read from the audio graph the page built);
// what each other side is told; the limit of 8 lines; the voice of a support session as a line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FakeMediaStream, FakeTrack } from './testing/browser-fakes.mjs';
import { request, settle, startedPage } from './testing/signal-fixture.mjs';
import { techPage } from './testing/tech-fixture.mjs';

// An open "ph" channel that keeps what the page sends on it.
function channel() {
  return { label: 'ph', readyState: 'open', sent: [], send(text) { this.sent.push(JSON.parse(text)); } };
}

// A page with active phone lines named by `names`, made in order, each put on the air as it
// came (as a call that is answered is), each with the other person's sound.
async function switchboard(names = ['A', 'B', 'C']) {
  const page = await startedPage();
  assert.equal(await page.run('mixMic()'), true);
  page.lines = {};
  for (const name of names) {
    const line = page.run(`newLine({ kind: 'phone', role: 'caller', peer: '${name}', peerId: '30511844${names.indexOf(name)}', state: 'active', started: Date.now() })`);
    line.dc = channel();
    page.run('lineRemote')(line, new FakeMediaStream([new FakeTrack('audio', 'voice of ' + name)]));
    page.run('lineFocus')(line.k);
    page.lines[name] = line;
  }
  return page;
}

// Each line as "name: air|held [conf] <- sources", the sources read from the audio graph: the
// gain nodes that reach the line's own output, and what feeds each of them.
function board(page) {
  const mix = page.run('MIX');
  const nameOf = (node) => {
    if (node === mix.micGain) return 'mic';
    const line = Object.entries(page.lines).find(([, l]) => l.rsrc === node);
    return line ? line[0] : '?';
  };
  const out = [];
  for (const line of page.run('[...LINES.values()]')) {
    const gains = mix.ac.nodes.filter((n) => n.kind === 'gain' && n.outs.includes(line.dest));
    const sources = gains.flatMap((g) => mix.ac.nodes.filter((n) => n.outs.includes(g)).map(nameOf)).sort();
    assert.equal(line.audio.muted, line.held, `${line.peer}: heard only on the air`);
    out.push(`${line.peer}: ${line.held ? 'held' : 'air'}${line.conf ? ' conf' : ''}${sources.length ? ' <- ' + sources.join(' ') : ''}`);
  }
  return out;
}

function op(page, text) {
  const [verb, name, value] = text.split(' ');
  const k = name && page.lines[name] ? page.lines[name].k : name;
  const calls = {
    focus: () => page.run('lineFocus')(k),
    hold: () => page.run('lineHold')(k),
    merge: () => page.run('lineMerge')(k),
    mergeAll: () => page.run('lineMergeAll()'),
    split: () => page.run('lineSplit')(k),
    end: () => page.run('lineEnd')(page.lines[name], 'local'),
    vol: () => page.run('lineVol')(k, Number(value)),
  };
  calls[verb]();
}

const SWITCHBOARD = [
  { name: 'each new line goes on the air and holds the others', ops: [], board: ['A: held', 'B: held', 'C: air <- mic'] },
  { name: 'a held line put on the air holds the one before', ops: ['focus A'], board: ['A: air <- mic', 'B: held', 'C: held'] },
  { name: 'holding the line on the air leaves every line held', ops: ['hold C'], board: ['A: held', 'B: held', 'C: held'] },
  { name: 'holding a held line puts it on the air', ops: ['hold A'], board: ['A: air <- mic', 'B: held', 'C: held'] },
  {
    name: 'a held line merged with the one on the air: both hear each other and this PC',
    ops: ['merge A'], toast: ['lnMerged', 5000], board: ['A: air conf <- C mic', 'B: held', 'C: air conf <- A mic'],
  },
  { name: 'merging with nothing on the air asks to put a line on the air first', ops: ['hold C', 'merge A'], toast: ['lnMergeNeed', 6000], board: ['A: held', 'B: held', 'C: held'] },
  { name: 'merge all: every active line in one conference', ops: ['mergeAll'], toast: ['lnMerged', 5000], board: ['A: air conf <- B C mic', 'B: air conf <- A C mic', 'C: air conf <- A B mic'] },
  { name: 'holding a conference member holds the whole conference', ops: ['mergeAll', 'hold B'], board: ['A: held conf', 'B: held conf', 'C: held conf'] },
  { name: 'resuming one member resumes the whole conference', ops: ['mergeAll', 'hold B', 'focus C'], board: ['A: air conf <- B C mic', 'B: air conf <- A C mic', 'C: air conf <- A B mic'] },
  { name: 'a line outside the conference put on the air holds the conference', ops: ['merge A', 'focus B'], board: ['A: held conf', 'B: air <- mic', 'C: held conf'] },
  { name: 'splitting one of three leaves the other two merged, on hold', ops: ['mergeAll', 'split B'], board: ['A: held conf', 'B: air <- mic', 'C: held conf'] },
  { name: 'splitting one of two dissolves the conference', ops: ['merge A', 'split C'], board: ['A: held', 'B: held', 'C: air <- mic'] },
  { name: 'ending one of two conference lines dissolves the conference', ops: ['merge A', 'end C'], toast: (p) => [p.t('phEnded', '0:00') + ' · C', 5000], board: ['A: air <- mic', 'B: held'] },
  { name: 'ending one of three leaves the other two merged', ops: ['mergeAll', 'end A'], toast: (p) => [p.t('phEnded', '0:00') + ' · A', 5000], board: ['B: air conf <- C mic', 'C: air conf <- B mic'] },
  { name: 'a conference member merged again changes nothing', ops: ['mergeAll', 'merge B'], toast: ['lnMerged', 5000], board: ['A: air conf <- B C mic', 'B: air conf <- A C mic', 'C: air conf <- A B mic'] },
];

test('switchboard: on the air, on hold and merged after each operation, as the mixer connects them', async () => {
  for (const c of SWITCHBOARD) {
    const page = await switchboard();
    for (const [i, text] of c.ops.entries()) {
      if (i === c.ops.length - 1) page.$('#toast').textContent = '';
      op(page, text);
    }
    assert.deepEqual(board(page), c.board, c.name);
    if (c.toast) {
      const [text, ms] = typeof c.toast === 'function' ? c.toast(page) : [page.t(c.toast[0]), c.toast[1]];
      assert.deepEqual(page.toast(), { text, ms }, c.name);
    }
    else assert.equal(page.$('#toast').textContent, '', c.name);
  }
});

test('merge all needs two active lines; lines not yet active are never on the air nor merged', async () => {
  const page = await switchboard(['A']);
  const ringing = page.run(`newLine({ kind: 'phone', role: 'caller', peer: 'R', peerId: '305118449', state: 'ringing' })`);
  page.lines.R = ringing;
  page.run('lineMergeAll()');
  assert.deepEqual(board(page), ['A: air <- mic', 'R: air']);
  page.run('lineFocus')(ringing.k);
  page.run('lineMerge')(ringing.k);
  assert.deepEqual(board(page), ['A: held', 'R: air'], 'only an active line merges');
});

test('each other side is told of its hold and of the mute, on its channel', async () => {
  const page = await switchboard(['A', 'B']);
  const { A, B } = page.lines;
  A.dc.sent = [];
  B.dc.sent = [];
  page.run('lineFocus')(A.k);
  assert.deepEqual([A.dc.sent, B.dc.sent], [[{ t: 'hold', on: false }, { t: 'mute', on: false }], [{ t: 'hold', on: true }, { t: 'mute', on: true }]]);
  A.dc.sent = [];
  B.dc.sent = [];
  page.run('micMuteAll()');
  assert.equal(page.run('MIX.micGain.gain.value'), 0);
  assert.deepEqual([A.dc.sent, B.dc.sent], [[{ t: 'hold', on: false }, { t: 'mute', on: true }], [{ t: 'hold', on: true }, { t: 'mute', on: true }]]);
  page.run('micMuteAll()');
  assert.equal(page.run('MIX.micGain.gain.value'), 1);
  A.dc.sent = [];
  page.run('lineFocus')(A.k);
  assert.deepEqual(A.dc.sent, [], 'nothing changed, nothing told');
});

test('the other person\'s volume: the slider\'s percent, kept between 0 and 1', async () => {
  const page = await switchboard(['A']);
  for (const [value, volume] of [[30, 0.3], [150, 1], [-5, 0], ['x', 0], [100, 1]]) {
    op(page, `vol A ${value}`);
    assert.equal(page.lines.A.audio.volume, volume, String(value));
  }
});

test('the last line that ends closes the microphone; an ended line leaves nothing connected', async () => {
  const page = await switchboard(['A', 'B']);
  op(page, 'mergeAll');
  const mic = page.run('MIX.mic');
  const { A, B } = page.lines;
  op(page, 'end A');
  assert.equal(A.track.stopped, true);
  assert.equal(A.audio.removed, true);
  assert.equal(A.rsrc, null);
  assert.deepEqual(page.posted('/api/llamada').at(-1), { k: A.k, activa: false });
  assert.equal(mic.getAudioTracks()[0].stopped, false, 'the microphone stays while a line is left');
  op(page, 'end B');
  assert.equal(mic.getAudioTracks()[0].stopped, true);
  assert.equal(page.run('MIX.mic'), null);
  const graph = page.run('MIX.ac.nodes').filter((n) => n.kind === 'gain' && n !== page.run('MIX.micGain'));
  assert.deepEqual(graph.filter((n) => n.outs.length), [], 'no feed left');
  assert.equal(page.$('#dock').classList.contains('hide'), true);
});

test('a ninth line is refused with the limit: a phone call, a session voice, and an incoming call answered busy', async () => {
  const { page, sessions } = await techPage(1);
  await page.run('mixMic()');
  for (let i = 0; i < 8; i++) page.run(`newLine({ kind: 'phone', role: 'caller', peer: 'P${i}', peerId: '30511850${i}', state: 'active', started: Date.now() })`);
  const sockets = page.world.sockets.length;
  await page.run('phoneCall("305118449")');
  assert.deepEqual(page.toast().text, page.t('lnMax', 8));
  assert.equal(page.world.sockets.length, sockets, 'no call made');
  page.$('#toast').textContent = '';
  await page.run('lineSesStart')(sessions[0].s);
  assert.deepEqual(page.toast().text, page.t('lnMax', 8));
  assert.equal(sessions[0].s.line, null);
  page.reg.receive({ t: 'ring', cid: 'c9', name: 'Ana', from: '305118442', iceServers: [] });
  assert.deepEqual(page.reg.sent.at(-1), { t: 'ringans', cid: 'c9', ok: false, reason: 'busy' });
  assert.equal(page.$('#ringModal').classList.contains('on'), false, 'no dialog');
  assert.equal(page.run('LINES.size'), 8);
});

test('session voice: on and off from the viewer, the line\'s mix on the voice sender, the other side told, the program told', async () => {
  const { page, sessions } = await techPage(1);
  const { s, dc } = sessions[0];
  page.run('openViewer()');
  dc.ctl.sent = [];
  await page.run('toggleSessionCall()');
  const line = s.line;
  assert.equal(line.kind, 'ses');
  assert.equal(line.state, 'active');
  assert.equal(s.voice.sender.track, line.track, 'this PC\'s voice is the line\'s mix');
  assert.equal(line.remote, s.vaud.srcObject, 'the other side\'s voice goes into the mixer');
  assert.deepEqual(dc.ctl.sent, [{ t: 'call', on: true }]);
  assert.deepEqual(page.posted('/api/llamada'), [{ k: line.k, activa: true, tipo: 'sesion', con: s.peer }]);
  assert.equal(page.$('#vCall').textContent, page.t('callOn'));
  assert.equal(page.run('DOCKMIN'), true, 'the panel stays small over the viewer');
  page.run('lineHold')(line.k);
  assert.deepEqual(dc.ctl.sent.at(-1), { t: 'hold', on: true });
  assert.equal(s.vaud.muted, true);
  assert.equal(page.$('#vCall').textContent, page.t('lnVoiceHeld'));
  page.run('sessionCallBtn')(s);
  assert.equal(line.held, false, 'the voice button puts a held line back on the air');
  dc.ctl.sent = [];
  page.run('toggleSessionCall()');
  assert.equal(s.line, null);
  assert.equal(s.voice.sender.track, null);
  assert.deepEqual(dc.ctl.sent, [{ t: 'call', on: false }, { t: 'hold', on: false }]);
  assert.equal(s.vaud.muted, false);
  assert.deepEqual(page.posted('/api/llamada').at(-1), { k: line.k, activa: false });
  assert.equal(page.run('MIX.mic'), null);
});

test('the other side\'s voice switched on: a toast and an offer in the panel that starts this side\'s voice; a session\'s end ends its line quietly', async () => {
  const { page, sessions } = await techPage(1, { name: '<img src=x onerror=alert(1)>' });
  const { s, dc } = sessions[0];
  dc.ctl.receive({ t: 'call', on: true });
  assert.deepEqual(page.toast(), { text: page.t('peerCallOn', s.peer), ms: 6000 });
  const offer = page.$('#dock').querySelector('.offer');
  assert.ok(offer, 'an offer row');
  assert.equal(offer.querySelector('b').textContent, '<img src=x onerror=alert(1)>');
  assert.equal(page.$('#dock').querySelectorAll('img').length, 0, 'the name is text');
  offer.querySelector('button').click();
  await settle();
  assert.ok(s.line, 'the voice started');
  assert.equal(page.$('#dock').querySelector('.offer'), null, 'no offer once the line exists');
  dc.ctl.receive({ t: 'hold', on: true });
  assert.match(page.$('#lnList').querySelector('.lnst').textContent, new RegExp(page.t('lnPeerHold')));
  dc.ctl.sent = [];
  await page.run('endSession')(s, 'local');
  assert.equal(page.run('LINES.size'), 0);
  assert.deepEqual(dc.ctl.sent.filter((m) => m.t !== 'bye'), [], 'an ended session is told nothing about its voice');
});

test('the calls panel: header, rows with their buttons by state, merge-all and the conference note, minimised and stored', async () => {
  const page = await switchboard(['A', 'B']);
  const buttons = (row) => [...row.querySelectorAll('button')].map((b) => b.textContent);
  const rows = () => [...page.$('#dock').querySelectorAll('.lnrow')];
  page.run('renderDock(true)');
  assert.equal(page.$('#dock').querySelector('.dkhead').querySelector('b').textContent, page.t('lnCalls', 2));
  assert.deepEqual(rows().map(buttons), [[page.t('lnResume'), page.t('lnMerge'), page.t('dkHang')], [page.t('lnHold'), page.t('dkHang')]]);
  assert.ok(page.$('#dock').querySelector('.lnmergeall'));
  op(page, 'mergeAll');
  assert.deepEqual(rows().map(buttons), [[page.t('lnHold'), page.t('lnSplit'), page.t('dkHang')], [page.t('lnHold'), page.t('lnSplit'), page.t('dkHang')]]);
  assert.equal(page.$('#dock').querySelector('.lnmergeall'), null);
  assert.match(page.$('#dock').textContent, new RegExp(page.t('lnConfInfo').slice(0, 20)));
  const full = page.$('#lnList').querySelector('.lnrow');
  assert.ok(full.querySelector('input'), 'the call tab\'s row has the volume');
  assert.ok(buttons(full).includes(page.t('dkConnect')));
  assert.equal(page.$('#lnCard').classList.contains('hide'), false);
  page.$('#dkMinBtn').click();
  assert.equal(page.storage.get?.('vts_dockmin') ?? page.run("localStorage.getItem('vts_dockmin')"), '1');
  assert.equal(page.$('#dock').querySelectorAll('.lnrow').length, 0, 'minimised: the header only');
  page.$('#dkMute').click();
  assert.equal(page.$('#dkMute').textContent, page.t('dkMicOff'));
  page.run('MIX.mic.level = 0.5');
  page.lines.A.remote.level = 0.2;
  page.run('dockToggle()');
  page.timers.advance(200);
  assert.equal(page.$('#dock').querySelector('.lnname[data-k="' + page.lines.A.k + '"]').classList.contains('talk'), true, 'A is heard');
  assert.equal(page.$('#dock').querySelector('.lnname[data-k="' + page.lines.B.k + '"]').classList.contains('talk'), false);
});

test('line statuses: calling, ringing, connecting, and for an active line its hold, conference, time, round trip, relay and the other side', async () => {
  const page = await switchboard(['A']);
  const line = page.lines.A;
  const status = (fields) => {
    Object.assign(line, fields);
    return page.run('lineStatus')(line);
  };
  line.started = page.run('Date.now()') - 75000;
  assert.equal(status({ state: 'calling', peer: '305 118 440' }), page.t('phCalling', '305 118 440'));
  assert.equal(status({ state: 'ringing' }), page.t('phRinging', '305 118 440'));
  assert.equal(status({ state: 'connecting' }), page.t('phConnecting'));
  assert.equal(status({ state: 'active', rtt: 0.0421 }), `${page.t('phActive')} · 1:15 · 42 ms`);
  assert.equal(status({ relay: true, peerMuted: true }), `${page.t('phActive')} · 1:15 · 42 ms · TURN · ${page.t('dkPeerMuted')}`);
  assert.equal(status({ held: true, peerHold: true }), `${page.t('lnHeld')} · 1:15 · TURN · ${page.t('lnPeerHold')}`);
  assert.equal(status({ held: false, conf: true, relay: false, peerHold: false, peerMuted: false, kind: 'ses' }), `${page.t('lnConf')} · 1:15 · 42 ms · ${page.t('lnSesTag')}`);
});

test('a host that allows the voice call starts its line with the session; the technician is told once the channel opens', async () => {
  const page = await startedPage();
  page.reg.receive(request());
  await settle();
  page.timers.advance(1200);
  page.$('#rqCall').checked = true;
  page.$('#reqAccept').click();
  await settle();
  page.world.captures[0].resolve(new FakeMediaStream([new FakeTrack('video')]));
  await settle();
  const s = page.run('HSES');
  assert.equal(s.line && s.line.state, 'active');
  assert.equal(s.voice.sender.track, s.line.track);
  const ctl = page.world.pcs[0].channels.find((c) => c.label === 'ctl');
  assert.deepEqual(ctl.sent, [], 'nothing can go before the channel opens');
  ctl.open();
  assert.deepEqual(ctl.sent.map((m) => m.t), ['hello', 'call']);
  assert.deepEqual(ctl.sent[1], { t: 'call', on: true });
});

test('the panel is built again only when what it shows changes; in between its statuses are rewritten', async () => {
  const page = await switchboard(['A']);
  page.run('MIX.mic.level = 0.5');
  const row = () => page.$('#dock').querySelector('.lnrow');
  const first = row();
  const status = first.querySelector('.lnst');
  page.timers.advance(61000);
  assert.equal(row(), first, 'the same row after a minute of ticks');
  assert.equal(status.textContent, `${page.t('phActive')} · 1:01`);
  page.lines.A.peerMuted = true;
  page.timers.advance(200);
  assert.notEqual(row(), first, 'the other side\'s mute changes what the row shows');
  assert.equal(row().querySelector('.lnst').textContent, `${page.t('phActive')} · 1:01 · ${page.t('dkPeerMuted')}`);
});

test('a silent microphone: after 6 s the panel warns, and its buttons open the Windows pages', async () => {
  const page = await switchboard(['A']);
  page.timers.advance(5800);
  assert.equal(page.$('#dkWarn'), null);
  page.timers.advance(400);
  const warning = page.$('#dkWarn');
  assert.equal(warning.querySelector('p').textContent, page.run('micWarning()'));
  for (const button of warning.querySelectorAll('button')) button.click();
  assert.deepEqual(page.posted('/api/abrir'), [{ what: 'privmic' }, { what: 'sonido' }]);
  page.run('MIX.mic.level = 0.5');
  page.timers.advance(200);
  assert.equal(page.$('#dkWarn'), null, 'gone once sound comes');
});
