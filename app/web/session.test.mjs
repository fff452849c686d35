// The session's peer connection, in the page sandbox: the Opus rewrite and the codec order, the
// host's media and channels in their fixed order, ICE servers and policies, the connection
// timers with the one retry through the relay, the grace after a drop, the diagnostic lines,
// the end of a session on either side, and the session record that holds every field from the
// start.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SESSION_SDP } from './testing/browser-fakes.mjs';
import { IDENTITY, STUN_ICE, TURN_ICE, plain, request, settle, startedPage } from './testing/signal-fixture.mjs';

const PEER = '305118442';

// A host session let in by the password; its peer connection.
async function hosting({ settings = {}, ice = TURN_ICE, routes } = {}) {
  const page = await startedPage({ settings: { ...settings, recibir: { desatendido: 'si', ...settings.recibir } }, routes });
  page.reg.receive(request({ pass: IDENTITY.clave, iceServers: ice }));
  await settle();
  const track = page.run('({ kind: "video", label: "screen:0:0", stopped: false, stop() { this.stopped = true; } })');
  page.track = track;
  page.world.captures[0].resolve(page.run('(t) => new MediaStream([t])')(track));
  await settle();
  page.pc = page.world.pcs[0];
  return page;
}

// A technician session, accepted with `ice`; its socket and peer connection.
async function giving({ settings = {}, ice = TURN_ICE } = {}) {
  const page = await startedPage({ settings });
  page.$('#tId').value = PEER;
  page.run('connectTo()');
  const ws = page.world.sockets.at(-1);
  ws.open();
  ws.receive({ t: 'accepted', name: 'Caja', iceServers: ice });
  await settle();
  page.ws = ws;
  page.pc = page.world.pcs[0];
  return page;
}

const sdp = (...lines) => lines.join('\r\n');

test('the Opus rewrite: stereo and a high rate for the PC\'s sound, short packets for the voice', (t) => {
  const page = { run: null };
  return startedPage({ ready: false }).then((p) => {
    const munge = (text, voice) => p.ctx.mungeOpus(text, voice);
    const cases = [
      {
        name: 'a session: PC sound first, then the voice; the existing pairs keep their place',
        in: SESSION_SDP,
        fmtp: ['a=fmtp:111 minptime=10;useinbandfec=1;stereo=1;sprop-stereo=1;maxaveragebitrate=192000', 'a=fmtp:111 minptime=10;useinbandfec=1;usedtx=0'],
      },
      {
        name: 'voice only: every audio section is a voice',
        in: SESSION_SDP, voice: true,
        fmtp: ['a=fmtp:111 minptime=10;useinbandfec=1;usedtx=0', 'a=fmtp:111 minptime=10;useinbandfec=1;usedtx=0'],
      },
      {
        name: 'no format line: one is added after the Opus line',
        in: sdp('v=0', 'm=audio 9 RTP/SAVPF 109 0', 'a=rtpmap:109 OPUS/48000/2', 'a=rtpmap:0 PCMU/8000', ''),
        out: sdp('v=0', 'm=audio 9 RTP/SAVPF 109 0', 'a=rtpmap:109 OPUS/48000/2', 'a=fmtp:109 stereo=1;sprop-stereo=1;maxaveragebitrate=192000;useinbandfec=1', 'a=rtpmap:0 PCMU/8000', ''),
      },
      {
        name: 'values replaced in place, empty pairs dropped, names trimmed',
        in: sdp('m=audio 9 RTP/SAVPF 111', 'a=rtpmap:111 opus/48000/2', 'a=fmtp:111 usedtx=1;; useinbandfec=0 ;x-google=a=b;minptime=20', 'm=audio 9 RTP/SAVPF 111', 'a=rtpmap:111 opus/48000/2', 'a=fmtp:111 usedtx=1;; useinbandfec=0 ;x-google=a=b;minptime=20'),
        out: sdp('m=audio 9 RTP/SAVPF 111', 'a=rtpmap:111 opus/48000/2', 'a=fmtp:111 usedtx=1;useinbandfec=1;x-google=a;minptime=20;stereo=1;sprop-stereo=1;maxaveragebitrate=192000', 'm=audio 9 RTP/SAVPF 111', 'a=rtpmap:111 opus/48000/2', 'a=fmtp:111 usedtx=0;useinbandfec=1;x-google=a;minptime=10'),
      },
      {
        name: 'a section without Opus at 48 kHz, and a video section, are left alone',
        in: sdp('v=0', 'm=video 9 RTP/SAVPF 96', 'a=rtpmap:96 VP8/90000', 'a=fmtp:96 x=1', 'm=audio 9 RTP/SAVPF 0', 'a=rtpmap:0 PCMU/8000', 'm=audio 9 RTP/SAVPF 111', 'a=rtpmap:111 opus/48000/2', ''),
        out: sdp('v=0', 'm=video 9 RTP/SAVPF 96', 'a=rtpmap:96 VP8/90000', 'a=fmtp:96 x=1', 'm=audio 9 RTP/SAVPF 0', 'a=rtpmap:0 PCMU/8000', 'm=audio 9 RTP/SAVPF 111', 'a=rtpmap:111 opus/48000/2', 'a=fmtp:111 minptime=10;useinbandfec=1;usedtx=0', ''),
      },
      {
        name: 'the format line of another payload type is not taken for Opus\'s',
        in: sdp('m=audio 9 RTP/SAVPF 11 111', 'a=rtpmap:11 opus/48000/2', 'a=fmtp:111 foo=1', 'a=rtpmap:111 red/48000/2'),
        out: sdp('m=audio 9 RTP/SAVPF 11 111', 'a=rtpmap:11 opus/48000/2', 'a=fmtp:11 stereo=1;sprop-stereo=1;maxaveragebitrate=192000;useinbandfec=1', 'a=fmtp:111 foo=1', 'a=rtpmap:111 red/48000/2'),
      },
      {
        name: 'a description that begins with the audio section',
        in: sdp('m=audio 9 RTP/SAVPF 111', 'a=rtpmap:111 opus/48000/2', 'a=fmtp:111 stereo=0'),
        out: sdp('m=audio 9 RTP/SAVPF 111', 'a=rtpmap:111 opus/48000/2', 'a=fmtp:111 stereo=1;sprop-stereo=1;maxaveragebitrate=192000;useinbandfec=1'),
      },
    ];
    for (const c of cases) {
      const out = munge(c.in, c.voice);
      if (c.out) assert.equal(out, c.out, c.name);
      if (c.fmtp) assert.deepEqual(out.match(/a=fmtp:[^\r]*/g), c.fmtp, c.name);
      const rest = (text) => text.replace(/a=fmtp:[^\r]*(\r\n)?/g, '');
      assert.equal(rest(out), rest(c.in), `${c.name}: nothing else changes`);
    }
    assert.equal(p.ctx.mungeVoice(SESSION_SDP), munge(SESSION_SDP, true));
  });
});

test('the screen prefers H.264 in several packets, then H.264, VP9, AV1, VP8; the rest last, in the browser\'s order', async () => {
  const page = await hosting();
  const order = page.pc.transceivers[0].codecs.map((c) => `${c.mimeType}${/packetization-mode=(\d)/.exec(c.sdpFmtpLine || '')?.[1] ?? ''}${c.sdpFmtpLine?.includes('640034') ? '+' : ''}`);
  assert.deepEqual(plain(order), ['video/H2641', 'video/H2641+', 'video/H2640', 'video/VP9', 'video/AV1', 'video/VP8', 'video/rtx', 'video/red', 'video/ulpfec']);
});

test('TURN in an ICE list: turn: and turns: URLs, alone or in a list', async () => {
  const page = await startedPage({ ready: false });
  const cases = [
    [TURN_ICE, true], [STUN_ICE, false], [[], false], [null, false], ['turn:x', false],
    [[{ urls: 'turns:relay.example:443' }], true], [[{ urls: ['stun:a', 'TURN:b:3478'] }], true], [[{ urls: 'stun:turn.example' }], false], [[null, {}], false],
  ];
  for (const [list, turn] of cases) assert.equal(page.ctx.hasTurnList(list), turn, JSON.stringify(list));
});

test('the host\'s media in their fixed order, the three channels, the offer and the report', async () => {
  const page = await hosting({ settings: { recibir: { permitir_control: 'si' } } });
  const pc = page.pc;
  assert.deepEqual(plain(pc.config), { iceServers: TURN_ICE, bundlePolicy: 'max-bundle', iceTransportPolicy: 'all' });
  // The PC's sound is shared (the setting's default): its track is on the second sender.
  assert.deepEqual(pc.transceivers.map((x) => [x.kind, x.direction, !!x.sender.track]), [['video', 'sendonly', true], ['audio', 'sendonly', true], ['audio', 'sendrecv', false]]);
  assert.equal(pc.transceivers[1].sender.track, page.world.audioContexts[0].nodes.find((n) => n.kind === 'worklet').outs[0].stream.getTracks()[0]);
  assert.equal(pc.transceivers[0].sender.track, page.track);
  assert.equal(pc.transceivers[0].streams[0].getTracks()[0], page.track);
  assert.deepEqual(pc.channels.map((c) => [c.label, plain(c.options ?? {})]), [['ctl', {}], ['file', {}], ['mov', { ordered: false, maxRetransmits: 0 }]]);
  const offers = page.reg.sent.filter((m) => m.t === 'signal');
  assert.equal(offers.length, 1);
  assert.equal(offers[0].sid, 's1');
  assert.equal(offers[0].data.sdp.type, 'offer');
  assert.equal(offers[0].data.sdp.sdp, page.ctx.mungeOpus(SESSION_SDP));
  assert.equal(pc.localDescription.sdp, offers[0].data.sdp.sdp);
  assert.deepEqual(page.posted('/api/sesion').at(-1), { k: 'h1', activa: true, rol: 'host', control: true, con: 'Técnico Ana', id: '' });
  const s = page.run('HSES');
  assert.equal(s.vaud.srcObject.getTracks()[0], pc.transceivers[2].receiver.track, 'the technician\'s voice plays');
  assert.equal(page.$('#hostbar').classList.contains('hide'), false);
  assert.equal(page.$('#hostbar').querySelector('b').textContent, page.t('hbLive', 'Técnico Ana'));
  pc.channels[0].open();
  assert.deepEqual(plain(pc.channels[0].sent), [{
    t: 'hello', name: 'RECEPCION', id: IDENTITY.id, control: true, audio: true, hasAudio: true,
    mons: plain(s.allMons), mon: 0, monsw: true, surface: 'monitor', quality: 'auto', fps: 30, unattended: true, ver: page.run('VER'),
  }]);
  page.reg.receive({ t: 'signal', sid: 's1', data: { sdp: { type: 'answer', sdp: SESSION_SDP } } });
  await settle();
  assert.equal(pc.remoteDescription.type, 'answer');
  page.reg.receive({ t: 'signal', sid: 's1', data: { sdp: { type: 'offer', sdp: 'x' } } });
  await settle();
  assert.equal(pc.remoteDescription.type, 'answer', 'a host ignores offers');
});

// Peer connection configuration and the first timer, by the connection setting and the lists.
test('ICE servers and policies: relay only when chosen and a TURN URL is offered; the first timer 18 s with a relay to try, else 35 s', async () => {
  const cases = [
    { conexion: 'auto', ice: TURN_ICE, policy: 'all', servers: TURN_ICE, relayAt: 18000 },
    { conexion: 'auto', ice: STUN_ICE, policy: 'all', servers: STUN_ICE, relayAt: null },
    { conexion: 'relevo', ice: TURN_ICE, policy: 'relay', servers: TURN_ICE, relayAt: null },
    { conexion: 'relevo', ice: STUN_ICE, policy: 'all', servers: STUN_ICE, relayAt: null },
    // No list with the request: the cached list (with TURN) is used, but only the request's
    // own list counts for the relay.
    { conexion: 'auto', ice: [], policy: 'all', servers: TURN_ICE, relayAt: null },
    { conexion: 'relevo', ice: [], policy: 'relay', servers: TURN_ICE, relayAt: null },
  ];
  for (const c of cases) {
    for (const side of [hosting, giving]) {
      const name = `${side.name} ${c.conexion} ${JSON.stringify(c.ice)}`;
      const page = await side({ settings: { general: { conexion: c.conexion } }, ice: c.ice });
      assert.deepEqual(plain(page.pc.config), { iceServers: c.servers, bundlePolicy: 'max-bundle', iceTransportPolicy: c.policy }, name);
      const key = side === hosting ? 'h1' : 't1';
      page.timers.advance((c.relayAt ?? 35000) - 1);
      await settle();
      assert.equal(page.run(`!!sesByK('${key}')`), true, `${name}: still trying`);
      page.timers.advance(1);
      await settle();
      const relayed = page.diags().some((d) => d.startsWith('[CONEXION] la conexión directa no se logró (sin respuesta'));
      assert.equal(relayed, c.relayAt !== null, `${name}: relay tried`);
      assert.equal(page.run(`!!sesByK('${key}')`), c.relayAt !== null, `${name}: ended as lost without a relay to try`);
      if (c.relayAt === null) assert.deepEqual(page.toast().ms, 14000, name);
    }
  }
});

test('the host retries through the relay: relay policy, an ICE-restart offer, 30 s more, then lost', async () => {
  const page = await hosting();
  page.timers.advance(18000);
  await settle();
  assert.deepEqual(page.pc.config.iceTransportPolicy, 'relay');
  assert.deepEqual(plain(page.pc.offers), [{}, { iceRestart: true }]);
  const offers = page.reg.sent.filter((m) => m.t === 'signal' && m.data.sdp);
  assert.equal(offers.length, 2);
  assert.equal(offers[1].data.sdp.sdp, page.ctx.mungeOpus(SESSION_SDP));
  assert.deepEqual(page.toast(), { text: page.t('tryRelay'), ms: 6000 });
  assert.deepEqual(page.diags(), ['[SESION] acceso desatendido de Técnico Ana', '[CONEXION] la conexión directa no se logró (sin respuesta, rol host): reintento por el relevo TURN']);
  page.timers.advance(29999);
  await settle();
  assert.equal(page.run('!!HSES'), true);
  page.pc.stats = [
    { type: 'local-candidate', candidateType: 'host' }, { type: 'local-candidate', candidateType: 'relay' }, { type: 'local-candidate', candidateType: 'relay' },
    { type: 'remote-candidate', candidateType: 'srflx' }, { type: 'remote-candidate', candidateType: 'peer' },
    { type: 'candidate-pair', state: 'failed' }, { type: 'candidate-pair', state: 'in-progress' },
  ];
  page.pc.iceConnectionState = 'failed';
  page.timers.advance(1);
  await settle();
  assert.equal(page.run('HSES'), null);
  assert.equal(page.diags().at(-1), '[CONEXION] no se logró (lost, rol host) · TURN sí (se probó el relevo) · locales {"host":1,"srflx":0,"relay":2,"prflx":0} · remotos {"host":0,"srflx":1,"relay":0,"prflx":0,"peer":1} · pares 2 (fallidos 1) · estado ICE failed');
  assert.deepEqual(page.reg.sent.at(-1), { t: 'bye', sid: 's1', why: 'failed' });
  assert.deepEqual(page.toast(), { text: page.t('connFailTurn'), ms: 14000 });
  assert.deepEqual(page.posted('/api/sesion').at(-1), { k: 'h1', activa: false });
});

test('a failed direct connection tries the relay at once; the technician asks the host, who retries', async () => {
  const host = await hosting();
  host.pc.setState('failed');
  await settle();
  assert.ok(host.diags().includes('[CONEXION] la conexión directa no se logró (falló la directa, rol host): reintento por el relevo TURN'));
  assert.equal(host.run('!!HSES'), true);
  host.pc.setState('failed');
  await settle();
  assert.equal(host.run('!!HSES'), true, 'a failure while the retry runs is left to its timer');
  host.timers.advance(29999);
  await settle();
  assert.equal(host.run('!!HSES'), true);
  host.timers.advance(1);
  await settle();
  assert.equal(host.run('HSES'), null, 'still not connected 30 s after the retry began');
  assert.deepEqual(host.toast(), { text: host.t('connFailTurn'), ms: 14000 });

  const tech = await giving();
  tech.pc.setState('failed');
  await settle();
  assert.deepEqual(tech.ws.sent.filter((m) => m.t === 'signal').map((m) => m.data), [{ relay: 1 }]);
  assert.equal(tech.pc.config.iceTransportPolicy, 'relay');
  assert.equal(tech.$('#vWaitTxt').textContent, tech.t('tryRelay'));

  // Both first attempts fail at once: the host's retry offer reaches the technician, whose own
  // "failed" of the first attempt comes a moment later; the retry goes on and connects.
  const both = await giving();
  both.ws.receive({ t: 'signal', data: { sdp: { type: 'offer', sdp: SESSION_SDP } } });
  await settle();
  both.ws.receive({ t: 'signal', data: { sdp: { type: 'offer', sdp: SESSION_SDP } } });
  await settle();
  both.pc.setState('failed');
  await settle();
  assert.equal(both.run('TS.size'), 1, 'the first attempt\'s failure does not end the retry');
  assert.deepEqual(both.ws.sent.filter((m) => m.t === 'signal' && m.data.relay), [], 'no second retry asked');
  both.pc.setState('connected');
  both.timers.advance(60000);
  await settle();
  assert.equal(both.run('TS.size'), 1);

  // A session that is relay-only from the start has no retry running: a failure ends it.
  const relayOnly = await hosting({ settings: { general: { conexion: 'relevo' } } });
  relayOnly.pc.setState('failed');
  await settle();
  assert.equal(relayOnly.run('HSES'), null);

  const asked = await hosting();
  asked.reg.receive({ t: 'signal', sid: 's1', data: { relay: 1 } });
  await settle();
  assert.ok(asked.diags().includes('[CONEXION] la conexión directa no se logró (lo pidió la otra PC, rol host): reintento por el relevo TURN'));
  assert.deepEqual(plain(asked.pc.offers), [{}, { iceRestart: true }]);
  asked.reg.receive({ t: 'signal', sid: 's1', data: { relay: 1 } });
  await settle();
  assert.equal(asked.pc.offers.length, 2, 'once per session');

  const noTurn = await hosting({ ice: STUN_ICE });
  noTurn.pc.setState('failed');
  await settle();
  assert.equal(noTurn.run('HSES'), null, 'without a relay, a failure ends the session');
  assert.deepEqual(noTurn.toast(), { text: noTurn.t('connFail'), ms: 14000 });
});

test('the technician takes a second offer before the connection as the host\'s retry through the relay', async () => {
  const page = await giving();
  page.ws.receive({ t: 'signal', data: { sdp: { type: 'offer', sdp: SESSION_SDP } } });
  await settle();
  assert.equal(page.pc.config.iceTransportPolicy, 'all');
  page.timers.advance(10000);
  page.ws.receive({ t: 'signal', data: { sdp: { type: 'offer', sdp: SESSION_SDP } } });
  await settle();
  assert.equal(page.pc.config.iceTransportPolicy, 'relay');
  assert.equal(page.$('#vWaitTxt').textContent, page.t('tryRelay'));
  assert.equal(page.ws.sent.filter((m) => m.t === 'signal' && m.data.sdp).length, 2, 'both offers answered');
  page.timers.advance(29999);
  await settle();
  assert.equal(page.run('TS.size'), 1, 'the timer starts again with 30 s');
  page.pc.setState('connected');
  page.timers.advance(60000);
  await settle();
  assert.equal(page.run('TS.size'), 1);
  assert.ok(page.diags().includes('[CONEXION] conectado por el relevo TURN (rol tech)'));
});

test('after a connection: a drop is forgiven for 12 s, a failure ends it at once', async () => {
  const cases = [
    { name: 'back within 12 s', steps: ['disconnected', 11999, 'connected', 20000], alive: true },
    { name: 'away 12 s', steps: ['disconnected', 12000], alive: false, toast: 'endedLost' },
    { name: 'failed', steps: ['failed'], alive: false, toast: 'endedLost' },
    { name: 'the server gone', steps: ['serverGone', 60000], alive: true },
  ];
  for (const c of cases) {
    const page = await hosting();
    page.pc.setState('connected');
    for (const step of c.steps) {
      if (typeof step === 'number') page.timers.advance(step);
      else if (step === 'serverGone') page.reg.drop();
      else page.pc.setState(step);
      await settle();
    }
    assert.equal(page.run('!!HSES'), c.alive, c.name);
    if (c.toast) {
      assert.deepEqual(page.toast(), { text: page.t(c.toast), ms: 5000 }, c.name);
      assert.deepEqual(page.pc.channels[0].sent ?? [], [], 'the channel was not open');
      assert.equal(page.diags().some((d) => d.startsWith('[CONEXION] no se logró')), false, 'no diagnosis after a connection');
    }
  }
});

test('the end of a session: what each side tells the other, by reason and by how far it got', async () => {
  const cases = [
    { side: 'host', reason: 'local', connected: true, ctl: 'bye', reg: 'bye', toast: ['ended', 5000] },
    { side: 'host', reason: 'lost', connected: true, ctl: 'closed', reg: 'closed', toast: ['endedLost', 5000] },
    { side: 'host', reason: 'lost', connected: false, ctl: null, reg: 'failed', toast: ['connFailTurn', 14000] },
    { side: 'host', reason: 'stopped', connected: true, ctl: 'stopped', reg: 'stopped', toast: ['endedStop', 5000] },
    { side: 'host', reason: 'local', connected: false, ctl: null, reg: 'bye', toast: null },
    { side: 'tech', reason: 'local', connected: true, ctl: 'bye', ws: ['bye', 'bye'], toast: ['ended', 5000] },
    { side: 'tech', reason: 'local', connected: false, ctl: null, ws: ['bye', 'bye'], toast: null },
    { side: 'tech', reason: 'local', waiting: true, ctl: null, ws: ['cancel', 'bye'], toast: null },
    { side: 'tech', reason: 'lost', connected: true, ctl: 'closed', ws: ['bye', 'closed'], toast: ['endedLost', 5000] },
    { side: 'tech', reason: 'lost', connected: false, ctl: null, ws: ['bye', 'failed'], toast: ['connFailTurn', 14000] },
  ];
  for (const c of cases) {
    const name = JSON.stringify(c);
    let page;
    if (c.side === 'host') {
      page = await hosting();
    } else if (c.waiting) {
      page = await startedPage();
      page.$('#tId').value = PEER;
      page.run('connectTo()');
      page.ws = page.world.sockets.at(-1);
      page.ws.open();
    } else {
      page = await giving();
    }
    const ctlChannel = c.side === 'host' ? page.pc?.channels[0] : page.pc?.offerChannel('ctl');
    if (c.connected) {
      page.pc.setState('connected');
      ctlChannel.open();
    }
    const s = page.run(c.side === 'host' ? 'HSES' : 'curS()');
    page.$('#toast').textContent = '';
    await page.run(`endSession(sesByK('${s.k}'), '${c.reason}')`);
    assert.equal(page.run(`sesByK('${s.k}')`), null, name);
    if (ctlChannel) assert.deepEqual(plain(ctlChannel.sent).filter((m) => m.t === 'bye'), c.ctl ? [{ t: 'bye', why: c.ctl }] : [], `${name}: on ctl`);
    if (c.reg) assert.deepEqual(page.reg.sent.at(-1), { t: 'bye', sid: 's1', why: c.reg }, `${name}: on the registration`);
    if (c.ws) assert.deepEqual(page.ws.sent.at(-1), { t: c.ws[0], why: c.ws[1] }, `${name}: on its socket`);
    if (c.toast) assert.deepEqual(page.toast(), { text: page.t(c.toast[0]), ms: c.toast[1] }, name);
    else assert.equal(page.$('#toast').textContent, '', `${name}: no toast`);
    assert.deepEqual(page.posted('/api/sesion').at(-1), { k: s.k, activa: false }, name);
    if (page.pc) assert.equal(page.pc.closed, true, `${name}: peer connection closed`);
    for (const media of [s.vid, s.aud, s.vaud].filter(Boolean)) assert.equal(media.srcObject, null, `${name}: media detached`);
    if (c.side === 'host') assert.equal(page.track.stopped, true, `${name}: capture stopped`);
    const left = [s.connTimer, s.lostT, s.waitT, s.statT, s.ping].filter((id) => id && page.timers.pending.has(id));
    assert.deepEqual(left, [], `${name}: the session's timers are stopped`);
  }
});

test('"bye" on the channel ends the session on the other side without an answer; the end of the capture ends it as stopped', async () => {
  const host = await hosting();
  host.pc.setState('connected');
  host.pc.channels[0].open();
  host.pc.channels[0].receive({ t: 'bye', why: 'bye' });
  await settle();
  assert.equal(host.run('HSES'), null);
  assert.deepEqual(host.pc.channels[0].sent.filter((m) => m.t === 'bye'), []);
  assert.deepEqual(host.toast(), { text: host.t('endedPeer'), ms: 5000 });

  const tech = await giving();
  const channel = tech.pc.offerChannel('ctl');
  tech.pc.setState('connected');
  channel.open();
  channel.receive({ t: 'hello', name: 'Caja <b>2</b>' });
  assert.equal(tech.run('curS().peer'), 'Caja <b>2</b>');
  channel.receive('not json');
  channel.receive({ t: 'bye' });
  await settle();
  assert.equal(tech.run('TS.size'), 0);
  assert.deepEqual(tech.toast(), { text: tech.t('endedPeer'), ms: 5000 });
  assert.equal(tech.$('#tId').value, '305 118 442', 'the form is ready to connect again');
  assert.equal(tech.$('#viewer').classList.contains('hide'), true);

  const stopped = await hosting();
  stopped.pc.setState('connected');
  stopped.track.onended();
  await settle();
  assert.equal(stopped.run('HSES'), null);
  assert.deepEqual(stopped.reg.sent.at(-1), { t: 'bye', sid: 's1', why: 'stopped' });
});

test('ending the current technician session shows the most recently made one; another session\'s name leads the toast', async () => {
  const page = await startedPage();
  for (const id of ['305118441', '305118442', '305118443']) {
    page.$('#tId').value = id;
    page.run('connectTo()');
    page.world.sockets.at(-1).open();
    page.world.sockets.at(-1).receive({ t: 'accepted', name: `PC ${id.at(-1)}`, iceServers: STUN_ICE });
  }
  await settle();
  for (const pc of page.world.pcs) pc.setState('connected');
  page.run("showSes('t1')");
  await page.run("endSession(sesByK('t1'), 'peer', false)");
  assert.equal(page.run('CUR'), 't3');
  assert.equal(page.$('#toast').textContent, 'PC 1: ' + page.t('endedPeer'));
  await page.run("endSession(sesByK('t2'), 'peer', false)");
  assert.equal(page.run('CUR'), 't3');
  await page.run("endSession(sesByK('t3'), 'peer', false)");
  assert.equal(page.run('CUR'), null);
  assert.equal(page.$('#toast').textContent, page.t('endedPeer'), 'the last one: no name');
});

test('closing the window says bye on every session\'s channel; quitting ends them first', async () => {
  const page = await hosting();
  page.pc.setState('connected');
  page.pc.channels[0].open();
  for (const fn of page.ctx.listeners.beforeunload) fn({});
  assert.deepEqual(plain(page.pc.channels[0].sent.at(-1)), { t: 'bye' });
  assert.deepEqual(page.requests.at(-1).body, { activa: false });
  await page.run('quitApp()');
  assert.equal(page.run('HSES'), null);
  assert.deepEqual(plain(page.pc.channels[0].sent.at(-1)), { t: 'bye', why: 'bye' });
  assert.deepEqual(page.reg.sent.at(-1), { t: 'bye', sid: 's1', why: 'bye' });
  assert.equal(page.requests.at(-1).path, '/api/salir');
  assert.equal(page.reg.closed, true, 'the registration ends');
  assert.equal([...page.timers.pending.values()].filter((x) => x.every).length, 0, 'nothing keeps running');
  page.timers.advance(120000);
  assert.equal(page.world.sockets.length, 1);
});

// Every field a session ever holds starts in its record (newSession), so a reader never meets
// one that is missing: a session of either role taken through the wait, the connection, the
// greeting, statistics, chat, voice, hold, the screen menu and a file each way gains none.
test('a session record holds every field from the start; nothing a session goes through adds one', async () => {
  const fields = (page, role) => Object.keys(page.run(`newSession('${role}', {})`)).sort();
  const gained = (page, s) => {
    assert.ok(s.rx && Object.keys(s.ask).length, `${s.role}: a file each way is under way`);
    const start = fields(page, s.role);
    return { gained: Object.keys(s).filter((k) => !start.includes(k)), missing: start.filter((k) => !(k in s)) };
  };
  const file = (page) => page.run('new File([new Uint8Array(10)], "a.txt")');
  // What both sides go through once connected, on the session's own channels.
  const goThrough = async (page, s, ctl, fileDc) => {
    fileDc.receive({ t: 'fs', id: 'in1', name: 'b.txt', size: 10 });
    page.run('(f, s) => sendFile(f, s)')(file(page), s);
    ctl.receive({ t: 'chat', text: 'hola' });
    ctl.receive({ t: 'call', on: true });
    ctl.receive({ t: 'hold', on: true });
    page.timers.advance(2000);
    await settle();
  };

  const tech = await startedPage();
  tech.$('#tId').value = PEER;
  tech.$('#tKey').value = 'clave';
  tech.run('connectTo()');
  const ws = tech.world.sockets.at(-1);
  ws.open();
  ws.receive({ t: 'waiting', timeout: 60 });
  tech.timers.advance(1000);
  ws.receive({ t: 'accepted', name: 'Caja', iceServers: TURN_ICE });
  await settle();
  ws.receive({ t: 'signal', data: { sdp: { type: 'offer', sdp: SESSION_SDP } } });
  await settle();
  const pc = tech.world.pcs[0];
  const dc = {};
  for (const label of ['ctl', 'file', 'mov']) (dc[label] = pc.offerChannel(label)).open();
  pc.setState('connected');
  dc.ctl.receive({ t: 'hello', name: 'Caja', control: true, audio: true, hasAudio: true, mons: [], mon: 0, monsw: true, surface: 'monitor' });
  tech.run('screenMenu({ target: document.body })');
  dc.ctl.receive({ t: 'res-info', r: { ok: true } });
  const s = tech.run('curS()');
  await goThrough(tech, s, dc.ctl, dc.file);

  const host = await hosting();
  host.pc.channels[0].open();
  host.pc.channels[1].open();
  host.pc.setState('connected');
  const h = host.run('HSES');
  await goThrough(host, h, host.pc.channels[0], host.pc.channels[1]);
  const none = { gained: [], missing: [] };
  assert.deepEqual({ tech: gained(tech, s), host: gained(host, h) }, { tech: none, host: none });
});
