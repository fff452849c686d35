// The host side of a session in the page sandbox: which monitor the picture is, the picture
// quality, the PC's sound from the program's PCM stream, the input queue with its bound, the
// technician's messages, the host bar, and another monitor through the capture window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { FakeMediaStream, FakeTrack } from './testing/browser-fakes.mjs';
import { IDENTITY, MONITORS, PAGE_TOKEN, plain, pcmStream, request, settle, startedPage } from './testing/signal-fixture.mjs';

const AUDIO_PATH = `/api/audio?t=${PAGE_TOKEN}`;
const AUDIO = `GET ${AUDIO_PATH}`;

// A screen track of the given size and label.
function screenTrack({ label = 'screen:0:0', width = 1920, height = 1080 } = {}) {
  const track = new FakeTrack('video', label);
  track.getSettings = () => ({ width, height });
  return track;
}

// A host session let in by the password, on a page with the given settings and answers.
async function hosting({ settings = {}, routes = {}, track = screenTrack() } = {}) {
  const page = await startedPage({
    settings: { ...settings, recibir: { desatendido: 'si', permitir_control: 'si', ...settings.recibir } },
    routes,
  });
  page.reg.receive(request({ pass: IDENTITY.clave }));
  await settle();
  page.track = track;
  page.world.captures[0].resolve(new FakeMediaStream([track]));
  await settle();
  page.pc = page.world.pcs[0];
  page.s = page.run('HSES');
  page.ctl = page.pc.channels[0];
  page.mov = page.pc.channels[2];
  page.ctl.open();
  page.mov.open();
  page.sent = (type) => page.ctl.sent.filter((m) => m.t === type);
  page.inputs = () => page.posted('/api/input');
  return page;
}

// An answer the test gives later: the route's function returns `promise`; `give` answers it.
function later() {
  const waiting = [];
  const route = () => new Promise((resolve) => waiting.push(resolve));
  route.waiting = () => waiting.length;
  route.give = (body = { ok: true }) => waiting.shift()(body);
  return route;
}

test('which monitor the picture is: the only one, the one of its size, of its shape, the primary', async () => {
  const page = await startedPage({ ready: false });
  const mon = (name, w, h, primary = false) => ({ name, w, h, primary });
  const cases = [
    { name: 'one monitor is index 0 whatever the picture', list: [mon('DISPLAY1', 800, 600)], size: [1920, 1080], index: 0 },
    { name: 'no monitor list', list: [], size: [1920, 1080], index: 0 },
    { name: 'the one of the same size', list: [mon('DISPLAY1', 1920, 1080, true), mon('DISPLAY2', 1280, 1024)], size: [1280, 1024], index: 1 },
    { name: 'same size: the primary wins', list: [mon('DISPLAY1', 1920, 1080), mon('DISPLAY2', 1920, 1080, true)], size: [1920, 1080], index: 1 },
    { name: 'same size, no primary among them: the first', list: [mon('DISPLAY1', 1024, 768, true), mon('DISPLAY2', 1920, 1080), mon('DISPLAY3', 1920, 1080)], size: [1920, 1080], index: 1 },
    { name: 'no size matches: the same shape, primary first', list: [mon('DISPLAY1', 1280, 1024), mon('DISPLAY2', 2560, 1440), mon('DISPLAY3', 1920, 1080, true)], size: [1280, 720], index: 2 },
    { name: 'the same shape within 0.02, the first', list: [mon('DISPLAY1', 1280, 1024, true), mon('DISPLAY2', 1366, 768), mon('DISPLAY3', 2560, 1440)], size: [1280, 720], index: 1 },
    { name: 'no size reported: 16:9', list: [mon('DISPLAY1', 1280, 1024, true), mon('DISPLAY2', 1920, 1080)], size: [0, 0], index: 1 },
    { name: 'nothing close: the primary', list: [mon('DISPLAY1', 1280, 1024), mon('DISPLAY2', 1024, 768, true)], size: [1920, 1080], index: 1 },
    { name: 'nothing close, no primary: the first', list: [mon('DISPLAY1', 1280, 1024), mon('DISPLAY2', 1024, 768)], size: [1920, 1080], index: 0 },
  ];
  for (const c of cases) assert.equal(page.ctx.monitorForSize(c.list, ...c.size), c.index, c.name);

  const labels = [['screen:0:0', 0], ['screen:1:0', 1], ['web-contents-media-stream://screen:1', 1], ['screen:2:0', -1], ['window:1:0', -1], ['', -1], [null, -1]];
  for (const [label, index] of labels) assert.equal(page.ctx.monFromLabel(label, MONITORS), index, String(label));

  const allowed = [[null, 2], [[], 2], [['DISPLAY9'], 2], [['DISPLAY2'], 1], [['DISPLAY1', 'DISPLAY2'], 2]];
  for (const [names, count] of allowed) assert.equal(page.ctx.allowedMonitors(MONITORS, names).length, count, JSON.stringify(names));
});

test('the session finds its main monitor by the label, else by the size; a main monitor not allowed gives way to the first allowed', async () => {
  const cases = [
    { name: 'label names DISPLAY2', track: screenTrack({ label: 'screen:1:0', width: 1920, height: 1080 }), main: 1 },
    { name: 'label names nothing: by size', track: screenTrack({ label: 'x', width: 1280, height: 1024 }), main: 1 },
    { name: 'unreadable list: index 0', track: screenTrack({ label: 'x' }), routes: { 'GET /api/monitores': new Error('down') }, main: 0, mons: 0 },
  ];
  for (const c of cases) {
    const page = await hosting({ track: c.track, routes: c.routes });
    assert.equal(page.s.mainMon, c.main, c.name);
    assert.equal(page.s.mon, c.main, c.name);
    assert.equal(page.s.mons.length, c.mons ?? 2, c.name);
    if (c.mons !== 0) assert.deepEqual(plain(page.run('[...CAPN]')), [[MONITORS[c.main].name, 1]], c.name);
  }

  // Only DISPLAY2 allowed (the unattended setting): the first allowed is shown at once, through
  // the capture window.
  const page = await hosting({ settings: { recibir: { monitores: 'DISPLAY2' } } });
  assert.deepEqual(plain(page.s.mons.map((m) => m.name)), ['DISPLAY2']);
  assert.deepEqual(page.posted('/api/captura'), [{ pantalla: 2 }]);
  assert.equal(page.s.capBusy, true);
});

test('picture quality: the table by quality, and the technician\'s frame rate kept within 5..60', async () => {
  const page = await hosting({ settings: { recibir: { calidad: 'nitidez', fps: '24' } } });
  const sender = page.pc.transceivers[0].sender;
  const applied = () => ({
    hint: page.track.contentHint, rate: plain(page.track.constraints.at(-1).frameRate),
    enc: plain(sender.params.encodings[0]), pref: sender.params.degradationPreference,
  });
  assert.deepEqual(applied(), { hint: 'text', rate: { ideal: 24, max: 24 }, enc: { maxFramerate: 24, maxBitrate: 8000000 }, pref: 'maintain-resolution' });
  const steps = [
    [{ q: 'fluidez', fps: 100 }, 'fluidez', 60, 'motion', 6000000, 'maintain-framerate'],
    [{ q: 'auto', fps: 1 }, 'auto', 5, 'detail', 5000000, 'balanced'],
    [{ q: 'otra', fps: 'mucho' }, 'auto', 30, 'detail', 5000000, 'balanced'],
    [{ q: 'nitidez', fps: 0 }, 'nitidez', 30, 'text', 8000000, 'maintain-resolution'],
    [{ fps: 45 }, 'nitidez', 45, 'text', 8000000, 'maintain-resolution'],
    [{ q: 'fluidez' }, 'fluidez', 45, 'motion', 6000000, 'maintain-framerate'],
    [{ q: 'constructor', fps: null }, 'fluidez', 45, 'motion', 6000000, 'maintain-framerate'],
  ];
  for (const [message, quality, fps, hint, bitrate, pref] of steps) {
    page.ctl.receive({ t: 'quality', ...message });
    await settle();
    const name = JSON.stringify(message);
    assert.deepEqual([page.s.quality, page.s.fps], [quality, fps], name);
    assert.deepEqual(applied(), { hint, rate: { ideal: fps, max: fps }, enc: { maxFramerate: fps, maxBitrate: bitrate }, pref }, name);
  }
  assert.deepEqual(page.posted('/api/buzon/poner'), [], 'no capture window: no frame rate for it');
});

test('the PC sound\'s body: whole stereo frames only, the rest waits for the next piece', async () => {
  const page = await startedPage({ ready: false });
  const bytes = (...values) => Uint8Array.from(values);
  const cases = [
    { name: 'one frame', rest: [], piece: [1, 0, 2, 0], samples: [1, 2], left: [] },
    { name: '4n+2 bytes carry 2 bytes', rest: [], piece: [1, 0, 2, 0, 3, 0], samples: [1, 2], left: [3, 0] },
    { name: 'the carried bytes begin the next frame', rest: [3, 0], piece: [4, 0, 5, 0, 6, 0], samples: [3, 4, 5, 6], left: [] },
    { name: 'a sample split across pieces', rest: [0x34], piece: [0x12, 0xff, 0xff], samples: [0x1234, -1], left: [] },
    { name: 'less than a frame', rest: [1], piece: [2], samples: [], left: [1, 2] },
    { name: 'little-endian signed', rest: [], piece: [0x00, 0x80, 0xff, 0x7f], samples: [-32768, 32767], left: [] },
  ];
  for (const c of cases) {
    const out = page.ctx.pcmFrames(bytes(...c.rest), bytes(...c.piece));
    assert.deepEqual([...out.samples], c.samples, c.name);
    assert.deepEqual([...out.rest], c.left, c.name);
  }
});

test('the PC sound reaches the session through the worklet, at the stream\'s rate; without a stream the session goes on', async () => {
  const frame = (l, r) => [l & 0xff, (l >> 8) & 0xff, r & 0xff, (r >> 8) & 0xff];
  const pieces = [Uint8Array.from([...frame(1, 2), ...frame(3, 4), 5, 0]), Uint8Array.from([6, 0, 7, 0]), Uint8Array.from([0, 0])];
  const page = await hosting({ routes: { [AUDIO]: pcmStream(pieces, '44100') } });
  const [context] = page.world.audioContexts;
  assert.deepEqual(plain(context.options), { sampleRate: 44100, latencyHint: 'interactive' });
  assert.equal(context.audioWorklet.modules.length, 1);
  const node = context.nodes.find((n) => n.kind === 'worklet');
  assert.equal(node.name, 'vantri-pcm');
  assert.deepEqual(plain(node.options), { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
  assert.deepEqual(node.received.map((m) => [...m.data]), [[1, 2, 3, 4], [5, 6], [7, 0]]);
  assert.ok(node.received.every((m) => m.transfer[0] === m.data.buffer), 'handed over, not copied');
  assert.equal(node.outs[0].kind, 'streamDestination');
  assert.equal(page.s.audioTrack, node.outs[0].stream.getTracks()[0]);
  assert.equal(page.pc.transceivers[1].sender.track, page.s.audioTrack);
  const stream = page.requests.find((r) => r.path === AUDIO_PATH);
  assert.equal(page.s.audioPipe.stop(), undefined);
  await settle();
  assert.equal(stream.signal.aborted, true);
  assert.equal(context.state, 'closed');

  const cases = [
    { name: 'no stream (the program\'s refusal)', answer: { ok: false, msg: '0x88890003' } },
    { name: 'refused token', answer: { status: 403, headers: { 'Content-Type': 'application/octet-stream' }, chunks: [] } },
    { name: 'no rate header: 48 kHz', answer: { headers: { 'Content-Type': 'application/octet-stream' }, chunks: [] }, rate: 48000 },
  ];
  for (const c of cases) {
    const p = await hosting({ routes: { [AUDIO]: c.answer } });
    assert.equal(p.run('!!HSES'), true, c.name);
    if (c.rate) {
      assert.equal(p.world.audioContexts[0].options.sampleRate, c.rate, c.name);
      continue;
    }
    assert.equal(p.s.audioTrack, null, c.name);
    assert.ok(p.diags().includes('[AUDIO] no se pudo mandar el audio de la PC: sin audio'), c.name);
    assert.equal(p.sent('hello')[0].hasAudio, false, c.name);
    assert.equal(p.pc.transceivers[1].sender.track, null, c.name);
  }

  const off = await hosting({ settings: { recibir: { compartir_audio: 'no' } } });
  assert.equal(off.requests.some((r) => r.path === AUDIO_PATH), false, 'not shared: not opened');
  off.$('#hbAud').click();
  await settle();
  assert.notEqual(off.s.audioTrack, null, 'the host bar opens it');
  assert.deepEqual(plain(off.sent('perm').at(-1)), { t: 'perm', control: true, audio: true, hasAudio: true, mon: 0, mons: plain(off.s.mons), monsw: true, surface: 'monitor' });
  off.$('#hbAud').click();
  await settle();
  assert.equal(off.s.audioTrack.enabled, false, 'off: the track is disabled');
  assert.equal(off.world.audioContexts.length, 1, 'the stream is opened once');
  assert.equal(off.$('#hbAud').textContent, `${off.t('hbAudio')}: ${off.t('no')}`);
});

// The worklet's processor, run on its own with the globals of an audio worklet.
function worklet(source, rate) {
  const ctx = { sampleRate: rate, registered: {} };
  ctx.AudioWorkletProcessor = class { constructor() { this.port = {}; } };
  ctx.registerProcessor = (name, cls) => (ctx.registered[name] = cls);
  vm.createContext(ctx);
  vm.runInContext(source, ctx);
  const processor = new ctx.registered['vantri-pcm']();
  const render = (frames, channels = 2) => {
    const out = Array.from({ length: channels }, () => new Float32Array(frames));
    assert.equal(processor.process([], [out]), true, 'it never stops by itself');
    return out.map((ch) => [...ch].map((v) => Math.round(v * 32768)));
  };
  return { send: (samples) => processor.port.onmessage({ data: Int16Array.from(samples) }), render };
}

test('the worklet plays left and right in order across arrays, silence when empty, and keeps at most half a second', async () => {
  const page = await startedPage({ ready: false });
  const source = page.run('PCM_WORKLET');
  const w = worklet(source, 8);
  assert.deepEqual(w.render(2), [[0, 0], [0, 0]], 'silence before anything came');
  w.send([1, -1, 2, -2]);
  w.send([3, -3]);
  assert.deepEqual(w.render(4), [[1, 2, 3, 0], [-1, -2, -3, 0]]);
  assert.deepEqual(w.render(2, 1), [[0, 0]]);

  // At 8 Hz half a second is 8 samples: older arrays go once more are queued; the newest stays.
  const kept = worklet(source, 8);
  kept.send([1, 1, 2, 2]);
  kept.send([3, 3, 4, 4]);
  kept.send([5, 5, 6, 6]);
  assert.deepEqual(kept.render(6)[0], [3, 4, 5, 6, 0, 0], 'the oldest array went');
  const big = worklet(source, 8);
  big.send(Array.from({ length: 20 }, (_, i) => i));
  assert.deepEqual(big.render(3)[0], [0, 2, 4], 'one array alone is always kept');
  big.send([100, 100]);
  assert.deepEqual(big.render(2)[0], [100, 0], 'the rest of a long array goes for the newest');
});

test('input: nothing without control, the newest move only, batches of 200, discarded after a monitor switch', async () => {
  const input = later();
  const page = await hosting({ settings: { recibir: { permitir_control: 'no' } }, routes: { 'POST /api/input': input } });
  const move = (x) => ({ k: 'm', x, y: 0.5 });
  const key = (c) => ({ k: 'kd', c });
  page.mov.receive({ t: 'in', ev: [move(0.1)] });
  page.ctl.receive({ t: 'in', ev: [key('KeyA')] });
  page.ctl.receive({ t: 'text', s: 'hola' });
  await settle();
  assert.deepEqual(page.inputs(), [], 'control off: dropped');

  page.s.control = true;
  page.mov.receive({ t: 'in', ev: [move(0.1)] });
  await settle();
  assert.deepEqual(page.inputs(), [{ mon: 0, ev: [move(0.1)] }]);
  // While that batch is on its way, moves collapse into the newest.
  page.mov.receive({ t: 'in', ev: [move(0.2), move(0.3)] });
  page.mov.receive({ t: 'in', ev: [move(0.4)] });
  input.give();
  await settle();
  assert.deepEqual(page.inputs().at(-1), { mon: 0, ev: [move(0.4)] });
  // Keys make the waiting move stale; 450 of them go as 200, 200, 50.
  page.mov.receive({ t: 'in', ev: [move(0.5)] });
  page.ctl.receive({ t: 'in', ev: Array.from({ length: 450 }, (_, i) => key('K' + i)) });
  for (let i = 0; i < 4; i++) {
    input.give();
    await settle();
  }
  assert.deepEqual(page.inputs().slice(2).map((b) => [b.ev.length, b.ev[0].c]), [[200, 'K0'], [200, 'K200'], [50, 'K400']]);
  assert.equal(input.waiting(), 0);

  // A monitor switch drops what waits; the batch on its way is not sent again.
  page.ctl.receive({ t: 'in', ev: [key('A')] });
  page.ctl.receive({ t: 'in', ev: [key('B')] });
  page.mov.receive({ t: 'in', ev: [move(0.6)] });
  const before = page.inputs().length;
  page.run('clearInput()');
  input.give({ ok: false, msg: 'sin permiso de control' });
  await settle();
  assert.equal(page.inputs().length, before);
  page.ctl.receive({ t: 'text', s: 'hola' });
  await settle();
  assert.deepEqual(page.inputs().at(-1), { mon: 0, ev: [{ k: 't', s: 'hola' }] });
});

test('control taken away from the host bar: reported before it shows, nothing more sent, the batch on its way not resent', async () => {
  const input = later();
  const note = later();
  const page = await hosting({ routes: { 'POST /api/input': input } });
  page.answers['POST /api/sesion'] = note;
  page.ctl.receive({ t: 'in', ev: [{ k: 'd', b: 0, x: 0.5, y: 0.5 }] });
  await settle();
  page.ctl.receive({ t: 'in', ev: [{ k: 'u', b: 0, x: 0.5, y: 0.5 }] });
  assert.equal(page.$('#hbCtl').textContent, `${page.t('hbCtl')}: ${page.t('yes')}`);
  page.$('#hbCtl').click();
  await settle();
  assert.deepEqual(page.posted('/api/sesion').at(-1), { k: 'h1', activa: true, rol: 'host', control: false, con: 'Técnico Ana', id: '' });
  assert.deepEqual(page.sent('perm'), [], 'not shown before the program has it');
  assert.equal(page.$('#hbCtl').className, 'btn sm on');
  note.give();
  await settle();
  assert.deepEqual(plain(page.sent('perm')), [{ t: 'perm', control: false, audio: true, hasAudio: true, mon: 0, mons: plain(page.s.mons), monsw: true, surface: 'monitor' }]);
  assert.equal(page.$('#hbCtl').textContent, `${page.t('hbCtl')}: ${page.t('no')}`);
  assert.equal(page.$('#hbCtl').className, 'btn sm off');
  // The refused batch on its way is not sent again, nor is what waited, nor anything new.
  input.give({ ok: false, msg: 'sin permiso de control' });
  page.mov.receive({ t: 'in', ev: [{ k: 'm', x: 0.1, y: 0.1 }] });
  page.ctl.receive({ t: 'in', ev: [{ k: 'kd', c: 'KeyA' }] });
  page.ctl.receive({ t: 'clip-get' });
  await settle();
  assert.equal(page.inputs().length, 1);
  assert.deepEqual(page.posted('/api/portapapeles/leer'), []);
  assert.deepEqual(plain(page.run('INQ')), { q: [], move: null, busy: false, dropped: 0 });
});

test('a flood of input loses its oldest events past the bound, and the log says so once', async () => {
  const input = later();
  const page = await hosting({ routes: { 'POST /api/input': input } });
  const key = (i) => ({ k: 'kd', c: 'K' + i });
  page.ctl.receive({ t: 'in', ev: [key(-1)] });
  await settle();
  for (let i = 0; i < 12; i++) page.ctl.receive({ t: 'in', ev: Array.from({ length: 1000 }, (_, j) => key(i * 1000 + j)) });
  const inq = page.run('INQ');
  assert.equal(inq.q.length, 10000);
  assert.equal(inq.q[0].c, 'K2000', 'the oldest went');
  assert.equal(inq.q.at(-1).c, 'K11999');
  const floods = () => page.diags().filter((d) => d.startsWith('[SESION]') && d.includes('entrada'));
  assert.deepEqual(floods(), ['[SESION] demasiada entrada del técnico en espera: se descartan los eventos más viejos (límite 10000)']);
  for (let i = 0; i < 51; i++) {
    input.give();
    await settle();
  }
  assert.equal(page.inputs().length, 51);
  assert.deepEqual(floods().slice(1), ['[SESION] se descartaron 2000 eventos de entrada del técnico']);
});

test('the technician\'s messages: clipboard, resolution and typing need control; the rest do not', async () => {
  const routes = {
    'POST /api/portapapeles/leer': { ok: true, texto: 'copiado <b>allá</b>' },
    'POST /api/portapapeles/poner': { ok: true },
    'POST /api/resolucion': (body) => ({ ok: true, monitor: 'DISPLAY1', mon: body.mon }),
    'POST /api/resolucion/poner': (body) => (body.original ? { ok: true } : { ok: true, actual: { w: 1280, h: 720, hz: 60 } }),
  };
  const page = await hosting({ routes });
  const cases = [
    { m: { t: 'clip-set', text: 'pegar' }, posts: [['/api/portapapeles/poner', { texto: 'pegar' }]], reply: { t: 'clip-ok', ok: true } },
    { m: { t: 'clip-get' }, posts: [['/api/portapapeles/leer', {}]], reply: { t: 'clip', text: 'copiado <b>allá</b>', ok: true } },
    { m: { t: 'res-get' }, posts: [['/api/resolucion', { mon: 0 }]], reply: { t: 'res-info', r: { ok: true, monitor: 'DISPLAY1', mon: 0 } } },
    {
      m: { t: 'res-set', w: 1280, h: 720 }, posts: [['/api/resolucion/poner', { mon: 0, w: 1280, h: 720 }]],
      reply: { t: 'res-ok', r: { ok: true, actual: { w: 1280, h: 720, hz: 60 } } }, toast: ['resChanged', '1280×720', 7000],
    },
    {
      m: { t: 'res-set', fit: [1500, 900] }, posts: [['/api/resolucion/poner', { mon: 0, ajustar_w: 1500, ajustar_h: 900 }]],
      reply: { t: 'res-ok', r: { ok: true, actual: { w: 1280, h: 720, hz: 60 } } }, toast: ['resChanged', '1280×720', 7000],
    },
    { m: { t: 'res-set', original: true, w: 5 }, posts: [['/api/resolucion/poner', { original: true }]], reply: { t: 'res-ok', r: { ok: true } }, toast: ['resBack', null, 5000] },
    { m: { t: 'text', s: 'hola' }, posts: [['/api/input', { mon: 0, ev: [{ k: 't', s: 'hola' }] }]] },
    { m: { t: 'nada' }, posts: [] },
  ];
  const run = async (p, c) => {
    const before = p.requests.length;
    const replies = p.ctl.sent.length;
    p.ctl.receive(c.m);
    await settle();
    const posts = p.requests.slice(before).filter((r) => r.method === 'POST' && r.path !== '/api/diag').map((r) => [r.path, r.body]);
    return { posts, replies: plain(p.ctl.sent.slice(replies)) };
  };
  for (const c of cases) {
    const { posts, replies } = await run(page, c);
    const name = JSON.stringify(c.m);
    assert.deepEqual(posts.filter(([path]) => path !== '/api/monitores'), c.posts, name);
    const perm = c.m.t === 'res-set' ? [{ t: 'perm', control: true, audio: true, hasAudio: true, mon: 0, mons: plain(page.s.mons), monsw: true, surface: 'monitor' }] : [];
    assert.deepEqual(replies, [...perm, ...(c.reply ? [c.reply] : [])], name);
    if (c.toast) assert.deepEqual(page.toast(), { text: page.t(c.toast[0], ...(c.toast[1] ? [c.toast[1]] : [])), ms: c.toast[2] }, name);
  }

  const viewOnly = await hosting({ settings: { recibir: { permitir_control: 'no' } }, routes });
  for (const c of cases) {
    const { posts, replies } = await run(viewOnly, c);
    const name = `without control ${JSON.stringify(c.m)}`;
    if (c.m.t === 'res-get') {
      assert.deepEqual(posts, c.posts, name);
    } else {
      assert.deepEqual(posts, [], name);
      assert.deepEqual(replies, c.m.t === 'res-set' ? [{ t: 'res-ok', r: { ok: false, msg: 'control' } }] : [], name);
    }
  }
});

test('chat, voice, hold and bye from the technician', async () => {
  const page = await hosting();
  page.run('var seen = []; chatAdd = (...a) => seen.push(["chat", a[1], a[2], a[3]]); voicePeer = (s, on) => seen.push(["call", on]); renderDock = () => seen.push(["dock"]);');
  page.ctl.receive({ t: 'chat', text: 'hola <i>tú</i>' });
  page.ctl.receive({ t: 'chat', text: 5 });
  page.ctl.receive({ t: 'call', on: true });
  page.ctl.receive({ t: 'hold', on: 1 });
  assert.deepEqual(plain(page.run('seen')), [['chat', 'Técnico Ana', 'hola <i>tú</i>', false], ['call', true], ['dock']]);
  assert.equal(page.s.peerHold, true);
  page.ctl.receive({ t: 'bye', why: 'bye' });
  await settle();
  assert.equal(page.run('HSES'), null);
  assert.equal(page.reg.sent.some((m) => m.t === 'bye'), false, 'the peer is not told again');
});

test('the host bar: who as text, control, sound, voice, chat, file, the monitor choice, end', async () => {
  const page = await hosting();
  page.s.peer = 'Ana <img src=x onerror=alert(1)>';
  page.run('renderHostbar()');
  const bar = page.$('#hostbar');
  assert.equal(page.$('#hbWho').textContent, page.t('hbLive', 'Ana <img src=x onerror=alert(1)>'));
  assert.equal(bar.querySelectorAll('img').length, 0, 'the name is text');
  assert.deepEqual([...bar.querySelectorAll('button')].map((b) => b.textContent), [
    `${page.t('hbCtl')}: ${page.t('yes')}`, `${page.t('hbAudio')}: ${page.t('yes')}`, page.t('callOff'), page.t('hbChat'), page.t('hbFile'), page.t('hbEnd'),
  ]);
  assert.deepEqual([...page.$('#hbMon').querySelectorAll('option')].map((o) => [o.value, o.textContent]), [['0', '1 · 1920×1080 ★'], ['1', '2 · 1280×1024']]);
  assert.equal(page.$('#hbMon').value, '0');
  page.s.unread = 3;
  page.s.line = { held: true };
  page.run('renderHostbar()');
  assert.equal(page.$('#hbChat').textContent, page.t('hbChat') + '3');
  assert.equal(page.$('#hbCall').textContent, page.t('lnVoiceHeld'));
  page.s.line = null;

  const one = await hosting({ settings: { recibir: { monitores: 'DISPLAY1' } } });
  assert.equal(one.$('#hbMon'), null, 'one monitor allowed: no choice');
  one.$('#hbEnd').click();
  await settle();
  assert.equal(one.run('HSES'), null);
  assert.equal(one.$('#hostbar').classList.contains('hide'), true);
});

// The program's mailbox as the test plays it: posts kept per box, reads answered when the box
// has something (the test's capture page posts to "main").
function mailbox() {
  const boxes = { main: [], cap: [] };
  const readers = [];
  const wake = () => {
    for (const reader of readers.splice(0)) {
      if (boxes[reader.box].length) reader.resolve({ ok: true, m: boxes[reader.box].splice(0) });
      else readers.push(reader);
    }
  };
  return {
    boxes,
    capSeen: [],
    routes: {
      'POST /api/buzon/poner': (body) => {
        boxes[body.a].push(body.m);
        wake();
        return { ok: true };
      },
      'POST /api/buzon/leer': (body) => new Promise((resolve) => {
        readers.push({ box: body.de, resolve });
        wake();
      }),
    },
    toMain(m) {
      boxes.main.push(m);
      wake();
    },
    takeCap() {
      return boxes.cap.splice(0);
    },
  };
}

const THREE = [...MONITORS, { i: 2, x: 3200, y: 0, w: 1024, h: 768, primary: false, name: 'DISPLAY3' }];

test('another monitor through the capture window: a screen number that shows another monitor is remembered, the next is tried', async () => {
  const box = mailbox();
  const page = await hosting({ routes: { ...box.routes, 'GET /api/monitores': THREE, 'POST /api/captura': { ok: true } } });
  page.ctl.receive({ t: 'in', ev: [{ k: 'kd', c: 'KeyA' }] });
  page.run('INQ.q.push({ k: "kd", c: "KeyB" })');
  page.ctl.receive({ t: 'mon', i: 2 });
  await settle();
  assert.deepEqual(page.posted('/api/captura'), [{ pantalla: 2 }], 'screen 1 is the main monitor\'s');
  // Screen 2 shows DISPLAY2: remembered, and the next free number is tried.
  box.toMain({ t: 'offer', n: 2, sdp: { type: 'offer', sdp: 'v=0' }, label: 'screen:1:0', w: 1280, h: 1024 });
  await settle();
  assert.deepEqual(page.posted('/api/captura'), [{ pantalla: 2 }, { off: true }, { pantalla: 3 }]);
  assert.deepEqual(box.takeCap(), [{ t: 'stop' }]);
  const lpc = page.world.pcs.at(-1);
  assert.deepEqual(plain(lpc.config), { iceServers: [] });
  box.toMain({ t: 'error', n: 2, msg: 'ended' });
  box.toMain({ t: 'offer', n: 3, sdp: { type: 'offer', sdp: 'v=0' }, label: 'screen:2:0', w: 1024, h: 768 });
  await settle();
  assert.deepEqual(box.takeCap(), [{ t: 'answer', sdp: { type: 'answer', sdp: lpc.localDescription.sdp } }], 'the earlier window\'s error is not this one\'s');
  lpc.gather({ candidate: 'candidate:1', toJSON: () => ({ candidate: 'candidate:1' }) });
  await settle();
  assert.deepEqual(box.takeCap(), [{ t: 'ice', c: { candidate: 'candidate:1' } }]);
  box.toMain({ t: 'ice', c: { candidate: 'candidate:2' } });
  await settle();
  assert.deepEqual(lpc.candidates, [{ candidate: 'candidate:2' }]);
  const picture = new FakeTrack('video', 'remote');
  lpc.receiveTrack(picture);
  await settle();
  assert.equal(picture.contentHint, 'detail');
  assert.equal(page.pc.transceivers[0].sender.track, picture);
  assert.equal(page.s.mon, 2);
  assert.deepEqual(plain(page.run('[...CAPN]')), [['DISPLAY1', 1], ['DISPLAY2', 2], ['DISPLAY3', 3]]);
  assert.deepEqual(plain(page.run('INQ.q')), [], 'input for the other monitor is dropped');
  assert.deepEqual(plain(page.sent('perm').at(-1)), { t: 'perm', control: true, audio: true, hasAudio: true, mon: 2, mons: plain(page.s.mons), monsw: true, surface: 'monitor' });
  assert.equal(page.$('#hbMon').value, '2');
  page.ctl.receive({ t: 'in', ev: [{ k: 'kd', c: 'KeyC' }] });
  await settle();
  assert.deepEqual(page.inputs().at(-1), { mon: 2, ev: [{ k: 'kd', c: 'KeyC' }] }, 'input goes to the monitor shown');
  page.ctl.receive({ t: 'quality', fps: 12 });
  await settle();
  assert.deepEqual(box.takeCap(), [{ t: 'fps', fps: 12 }]);
  page.ctl.receive({ t: 'mon', i: 2 });
  await settle();
  assert.equal(page.posted('/api/captura').length, 3, 'the monitor shown: nothing');

  // Back to the main monitor from the host bar: the link ends, and the capture window is closed
  // after its "stop".
  page.$('#hbMon').value = '0';
  page.$('#hbMon').dispatch('change');
  await settle();
  assert.equal(page.pc.transceivers[0].sender.track, page.track);
  assert.equal(page.s.mon, 0);
  assert.equal(lpc.closed, true);
  assert.deepEqual(box.takeCap(), [{ t: 'stop' }]);
  assert.deepEqual(page.posted('/api/captura').at(-1), { off: true });

  // Known now: DISPLAY3 goes straight to screen 3; a switch meanwhile is ignored.
  page.ctl.receive({ t: 'mon', i: 2 });
  await settle();
  assert.deepEqual(page.posted('/api/captura').at(-1), { pantalla: 3 });
  page.ctl.receive({ t: 'mon', i: 1 });
  await settle();
  assert.deepEqual(page.posted('/api/captura').at(-1), { pantalla: 3 }, 'a switch runs: another is ignored');
  page.run('endSession(HSES, "local")');
  await settle();
  assert.deepEqual(page.posted('/api/captura').at(-1), { off: true }, 'the end of the session closes the capture window');
  assert.deepEqual(box.takeCap(), [{ t: 'stop' }]);
});

test('a monitor that cannot be shown: the window\'s error, the program\'s refusal, the time-out; the picture stays', async () => {
  const cases = [
    { name: 'capture page error', play: (box) => box.toMain({ t: 'error', n: 2, msg: 'NotAllowedError: Permission denied' }), msg: 'NotAllowedError: Permission denied' },
    { name: 'program refuses', capture: { ok: false, msg: 'sin navegador' }, msg: 'sin navegador' },
    { name: 'nothing within 15 s', play: (box, page) => page.timers.advance(15000), msg: 'timeout' },
    { name: 'no free screen number shows it', play: (box) => box.toMain({ t: 'offer', n: 2, sdp: {}, label: 'screen:0:0' }), msg: 'monitor', known: { DISPLAY3: 1 } },
  ];
  for (const c of cases) {
    const box = mailbox();
    const page = await hosting({ routes: { ...box.routes, 'POST /api/captura': (body) => (body.off ? { ok: true } : c.capture || { ok: true }) } });
    for (const [name, n] of Object.entries(c.known || {})) page.run(`CAPN.set(${JSON.stringify(name)}, ${n})`);
    page.ctl.receive({ t: 'mon', i: 1 });
    await settle();
    if (c.play) c.play(box, page);
    await settle();
    assert.deepEqual(page.toast(), { text: page.t('monFail'), ms: 7000 }, c.name);
    assert.ok(page.diags().includes(`[CAPTURA] no se pudo mostrar el monitor DISPLAY2: ${c.msg}`), `${c.name}: ${page.diags().join('\n')}`);
    assert.equal(page.s.mon, 0, c.name);
    assert.equal(page.pc.transceivers[0].sender.track, page.track, c.name);
    assert.equal(page.s.capBusy, false, c.name);
    assert.equal(page.s.cap, null, `${c.name}: no capture window left`);
    assert.deepEqual(page.posted('/api/captura').at(-1), { off: true }, c.name);
    assert.deepEqual(plain(page.sent('perm').at(-1)).mon, 0, c.name);
  }
});
