// Microphones, speakers and tones in the page sandbox: device names, the chosen device found
// again by name and healed, the choices drawn, opening the microphone with its retries and
// fallbacks, the speaker of every element, reopening after device changes and losses, the
// silent-microphone watch, and the tones.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FakeMediaStream, FakeTrack } from './testing/browser-fakes.mjs';
import { IDENTITY, request, settle, startedPage } from './testing/signal-fixture.mjs';
import { PEERS, openSession } from './testing/tech-fixture.mjs';

const plain = (v) => JSON.parse(JSON.stringify(v));

const dev = (kind, deviceId, label) => ({ kind, deviceId, label, groupId: 'g' });
// The browser's list once the microphone was allowed: aliases first, as Chrome lists them.
const LISTED = [
  dev('audioinput', 'default', 'Default - Micrófono USB (C-Media)'),
  dev('audioinput', 'communications', 'Communications - Micrófono USB (C-Media)'),
  dev('audioinput', 'usb-2', 'Micrófono USB (C-Media)'),
  dev('audioinput', 'int-1', 'Micrófono interno (Realtek)'),
  dev('audiooutput', 'default', 'Default - Bocinas (Realtek)'),
  dev('audiooutput', 'spk-1', 'Bocinas (Realtek)'),
  dev('audiooutput', 'hdmi-1', 'Monitor HDMI'),
];
// Before any permission: one nameless entry per kind.
const NAMELESS = [dev('audioinput', '', ''), dev('audiooutput', '', '')];

async function devicePage(llamada = {}, devices = LISTED) {
  const page = await startedPage({ settings: { llamada } });
  page.world.devices = devices.map((d) => ({ ...d }));
  // Every toast shown, in order, since a toast shown later replaces the earlier one on screen.
  page.toasts = [];
  const show = page.ctx.toast;
  page.ctx.toast = (text, ms) => (page.toasts.push(text), show(text, ms));
  return page;
}

// A host session started as the page starts one: the right password with unattended access
// on, and the screen captured.
async function startHosting(page) {
  page.run("AJ.recibir.desatendido = 'si'");
  page.reg.receive(request({ pass: IDENTITY.clave }));
  await settle();
  page.world.captures.at(-1).resolve(new FakeMediaStream([new FakeTrack('video', 'screen:0:0')]));
  await settle();
  return page.run('HSES');
}

// Unplugs (or plugs back) devices and lets the page's handling of the change run.
async function devicesChange(page, devices) {
  page.world.devices = devices.map((d) => ({ ...d }));
  for (const fn of page.world.deviceListeners) fn();
  page.timers.advance(900);
  await settle();
}

test('a device\'s name drops what Windows puts before the device of a role', async () => {
  const page = await devicePage();
  const cases = [
    ['Default - Micrófono USB', 'Micrófono USB'],
    ['default -   Micrófono USB ', 'Micrófono USB'],
    ['Predeterminado - Bocinas', 'Bocinas'],
    ['Predeterminada - Bocinas', 'Bocinas'],
    ['Communications - Diadema', 'Diadema'],
    ['Comunicaciones -Diadema', 'Diadema'],
    ['Default Micrófono', 'Default Micrófono'],
    ['Micrófono - Default', 'Micrófono - Default'],
    ['  Diadema  ', 'Diadema'],
    [undefined, ''],
  ];
  for (const [label, name] of cases) assert.equal(page.run(`devName(${JSON.stringify(label)})`), name, label);
});

test('the chosen device: found by identifier, else by name (and its new identifier saved), else missing; taken as saved before labels', async () => {
  // Each case: the saved choice, the list, then the state and what is saved.
  const cases = [
    { name: 'none chosen', saved: {}, st: { id: '', want: false, missing: false, name: '' }, saves: [] },
    { name: 'found', saved: { microfono: 'usb-2', microfono_nombre: 'Micrófono USB (C-Media)' },
      st: { id: 'usb-2', want: true, missing: false, name: 'Micrófono USB (C-Media)' }, saves: [] },
    { name: 'back with another identifier', saved: { microfono: 'usb-1', microfono_nombre: 'Micrófono USB (C-Media)' },
      st: { id: 'usb-2', want: true, missing: false, name: 'Micrófono USB (C-Media)' }, saves: [{ llamada: { microfono: 'usb-2' } }],
      logs: ['[MICROFONO] «Micrófono USB (C-Media)» volvió con otro identificador; lo actualizo'] },
    { name: 'saved with its default label', saved: { microfono: 'usb-1', microfono_nombre: 'Default - Micrófono USB (C-Media)' },
      st: { id: 'usb-2', want: true, missing: false, name: 'Micrófono USB (C-Media)' },
      saves: [{ llamada: { microfono: 'usb-2', microfono_nombre: 'Micrófono USB (C-Media)' } }],
      logs: ['[MICROFONO] «Micrófono USB (C-Media)» volvió con otro identificador; lo actualizo'] },
    { name: 'renamed', saved: { microfono: 'int-1', microfono_nombre: 'Micrófono' },
      st: { id: 'int-1', want: true, missing: false, name: 'Micrófono interno (Realtek)' }, saves: [{ llamada: { microfono_nombre: 'Micrófono interno (Realtek)' } }] },
    { name: 'gone', saved: { microfono: 'bt-9', microfono_nombre: 'Diadema BT' },
      st: { id: '', want: true, missing: true, name: 'Diadema BT' }, saves: [] },
    { name: 'no labels yet', devices: NAMELESS, saved: { microfono: 'bt-9', microfono_nombre: 'Diadema BT' },
      st: { id: 'bt-9', want: true, missing: false, name: 'Diadema BT' }, saves: [] },
  ];
  for (const c of cases) {
    const page = await devicePage(c.saved, c.devices);
    await page.run('loadDevs()');
    assert.deepEqual(plain(page.run("devState('mic')")), c.st, c.name);
    assert.deepEqual(page.posted('/api/ajustes'), c.saves, c.name);
    assert.deepEqual(page.diags(), c.logs || [], c.name);
  }
  const page = await devicePage({ bocina: 'hdmi-0', bocina_nombre: 'Monitor HDMI' });
  await page.run('loadDevs()');
  assert.deepEqual(plain(page.run('DEVS')).mics.map((d) => d.deviceId), ['usb-2', 'int-1'], 'the aliases are not devices');
  assert.equal(page.run('DEVS.defMic'), 'Micrófono USB (C-Media)');
  assert.deepEqual(page.posted('/api/ajustes'), [{ llamada: { bocina: 'hdmi-1' } }]);
  assert.deepEqual(page.diags(), ['[BOCINA] «Monitor HDMI» volvió con otro identificador; lo actualizo']);
});

test('the choices: the Windows default (with the microphone it is now), a chosen device gone or not listed, then every device', async () => {
  const cases = [
    { name: 'default', saved: {}, mic: [['', 'Predeterminado de Windows (Micrófono USB (C-Media))'], ['usb-2', 'Micrófono USB (C-Media)'], ['int-1', 'Micrófono interno (Realtek)']], value: '' },
    { name: 'chosen', saved: { microfono: 'int-1' }, mic: [['', 'Predeterminado de Windows (Micrófono USB (C-Media))'], ['usb-2', 'Micrófono USB (C-Media)'], ['int-1', 'Micrófono interno (Realtek)']], value: 'int-1' },
    { name: 'gone', saved: { microfono: 'bt-9', microfono_nombre: 'Diadema BT' },
      mic: [['', 'Predeterminado de Windows (Micrófono USB (C-Media))'], ['bt-9', '⚠ Diadema BT — desconectado'], ['usb-2', 'Micrófono USB (C-Media)'], ['int-1', 'Micrófono interno (Realtek)']], value: 'bt-9' },
    { name: 'gone without a name', saved: { microfono: 'abcdefghijklmnop' },
      mic: [['', 'Predeterminado de Windows (Micrófono USB (C-Media))'], ['abcdefghijklmnop', '⚠ abcdefghij — desconectado'], ['usb-2', 'Micrófono USB (C-Media)'], ['int-1', 'Micrófono interno (Realtek)']], value: 'abcdefghijklmnop' },
    { name: 'no labels', devices: NAMELESS, saved: { microfono: 'bt-9', microfono_nombre: 'Diadema BT' }, mic: [['', 'Predeterminado de Windows'], ['bt-9', 'Diadema BT']], value: 'bt-9' },
  ];
  for (const c of cases) {
    const page = await devicePage(c.saved, c.devices);
    await page.run('loadDevs(); drawCallCard()');
    await settle();
    const options = [...page.$('#s_mic').querySelectorAll('option')];
    assert.deepEqual(options.map((o) => [o.value, o.textContent]), c.mic, c.name);
    assert.equal(page.$('#s_mic').value, c.value, c.name);
    assert.deepEqual(options.map((o) => o.dataset.n).slice(-1), [c.devices ? 'Diadema BT' : 'Micrófono interno (Realtek)'], `${c.name}: the name each option carries`);
  }
  const page = await devicePage({}, NAMELESS);
  await page.run('loadDevs().then(renderAudioDevs)');
  assert.equal(page.$('#audioDevs').textContent, page.t('devsHint'), 'no devices: how their names come');
  page.world.devices = LISTED;
  await page.run('loadDevs().then(renderAudioDevs)');
  assert.deepEqual([...page.$('#dSpk').querySelectorAll('option')].map((o) => o.value), ['', 'spk-1', 'hdmi-1']);
});

// What each try to open the microphone does: a name of an error to throw, or 'ok'.
function scriptMic(page, outcomes) {
  const left = [...outcomes];
  page.world.openMic = (constraints) => {
    const next = left.shift() || 'ok';
    if (next !== 'ok') throw Object.assign(new Error('falla ' + next), { name: next });
    const exact = constraints.audio && constraints.audio.deviceId && constraints.audio.deviceId.exact;
    const label = exact ? page.world.devices.find((d) => d.deviceId === exact).label : 'Default - Micrófono USB (C-Media)';
    return new page.ctx.MediaStream([new FakeTrack('audio', label)]);
  };
}

test('opening the microphone: chosen, default, unconstrained; a busy device retried twice 800 ms apart; a refusal stops at once', async () => {
  const chosen = { audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true, deviceId: { exact: 'usb-2' } } };
  const fallback = { audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true } };
  const bare = { audio: true };
  const cases = [
    { name: 'chosen opens', saved: { microfono: 'usb-2' }, outcomes: ['ok'], tries: [chosen], at: [0], opened: true, logs: [] },
    { name: 'busy, then the default', saved: { microfono: 'usb-2', microfono_nombre: 'Micrófono USB (C-Media)' },
      outcomes: ['NotReadableError', 'NotReadableError', 'NotReadableError', 'ok'], tries: [chosen, chosen, chosen, fallback], at: [0, 800, 1600, 1600],
      opened: true, toast: ['micFallback', 'Micrófono USB (C-Media)', 8000],
      logs: [...Array(3).fill('[MICROFONO] no abrió (elegido «Micrófono USB (C-Media)»): NotReadableError falla NotReadableError'),
        '[MICROFONO] abierto con «Default - Micrófono USB (C-Media)» (predeterminado) después de: NotReadableError'] },
    { name: 'busy once', saved: { microfono: 'usb-2' }, outcomes: ['AbortError', 'ok'], tries: [chosen, chosen], at: [0, 800], opened: true },
    { name: 'refused', saved: { microfono: 'usb-2' }, outcomes: ['NotAllowedError'], tries: [chosen], at: [0], opened: false, toast: ['micDenied2', 9000] },
    { name: 'refused by security', saved: {}, outcomes: ['SecurityError'], tries: [fallback], at: [0], opened: false, toast: ['micDenied2', 9000] },
    { name: 'constraints not met', saved: { microfono: 'usb-2' }, outcomes: ['OverconstrainedError', 'ok'], tries: [chosen, fallback], at: [0, 0], opened: true, toast: ['micFallback', 'Micrófono USB (C-Media)', 8000] },
    { name: 'none anywhere', saved: {}, outcomes: ['NotFoundError', 'NotFoundError'], tries: [fallback, bare], at: [0, 0], opened: false, toast: ['micNone', 9000] },
    { name: 'something else', saved: {}, outcomes: ['TypeError', 'TypeError'], tries: [fallback, bare], at: [0, 0], opened: false, toast: ['micErr', 'falla TypeError', 9000] },
    { name: 'the chosen one is gone', saved: { microfono: 'bt-9', microfono_nombre: 'Diadema BT' }, outcomes: ['ok'], tries: [fallback], at: [0], opened: true, toast: ['micFallback', 'Diadema BT', 8000] },
    { name: 'without voice processing', saved: { procesar_voz: 'no' }, outcomes: ['ok'], tries: [{ audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false } }], at: [0], opened: true },
  ];
  for (const c of cases) {
    const page = await devicePage(c.saved);
    await page.run('loadDevs()');
    scriptMic(page, c.outcomes);
    const start = page.timers.now;
    const times = [];
    const open = page.world.openMic;
    page.world.openMic = (constraints) => (times.push(page.timers.now - start), open(constraints));
    let result;
    page.run('getMic()').then((r) => (result = r));
    for (let i = 0; i < 5; i++) {
      await settle();
      page.timers.advance(800);
    }
    await settle();
    assert.deepEqual(plain(page.world.micCalls), c.tries, `${c.name}: the tries`);
    assert.deepEqual(times, c.at, `${c.name}: when`);
    assert.equal(!!result, c.opened, `${c.name}: opened`);
    if (c.toast) {
      assert.deepEqual(page.toast(), { text: page.t(...c.toast.slice(0, -1)), ms: c.toast.at(-1) }, c.name);
    } else {
      assert.equal(page.$('#toast').textContent, '', c.name);
    }
    if (c.logs) assert.deepEqual(page.diags(), c.logs, c.name);
  }
});

test('a microphone opened before any permission reloads the devices, so their names show', async () => {
  const page = await devicePage({}, NAMELESS);
  page.world.openMic = () => {
    page.world.devices = LISTED.map((d) => ({ ...d }));
    return new page.ctx.MediaStream([]);
  };
  await page.run('getMic()');
  assert.equal(page.run('DEVS.labels'), true);
  assert.deepEqual([...page.$('#dMic').querySelectorAll('option')].map((o) => o.value), ['', 'usb-2', 'int-1']);
});

test('every element plays on the chosen speaker; a speaker that is gone is said once, one that refuses leaves the default', async () => {
  const page = await devicePage({ bocina: 'hdmi-1', bocina_nombre: 'Monitor HDMI' });
  await page.run('loadDevs()');
  const a = page.run('audioOut()');
  await settle();
  assert.equal(a.sinkId, 'hdmi-1');
  // Gone: the default, said once per speaker.
  page.world.devices = LISTED.filter((d) => d.deviceId !== 'hdmi-1');
  await page.run('loadDevs()');
  for (let i = 0; i < 2; i++) await page.run('applySink(audioOut())');
  assert.deepEqual(page.toast(), { text: page.t('spkFallback', 'Monitor HDMI'), ms: 8000 });
  page.$('#toast').textContent = '';
  await page.run('applySink(audioOut())');
  assert.equal(page.$('#toast').textContent, '');
  assert.equal(page.world.audios.at(-1).sinkId, '');
  // Refused: logged, and the default.
  page.world.devices = LISTED;
  await page.run('loadDevs()');
  page.world.badSinks.add('hdmi-1');
  const b = page.run('new Audio()');
  b.sinkId = 'x';
  await page.ctx.applySink(b, true);
  assert.equal(b.sinkId, '');
  assert.deepEqual(page.diags().slice(-1), ['[BOCINA] «Monitor HDMI» no se pudo usar: NotFoundError; uso la predeterminada']);
});

test('the elements of every session play on the chosen speaker; one unplugged moves them quietly, and the next sound says it once', async () => {
  const page = await devicePage({ bocina: 'hdmi-1', bocina_nombre: 'Monitor HDMI' });
  await page.run('loadDevs(); watchDevices()');
  const host = await startHosting(page);
  await settle();
  assert.ok(host.vaud, 'the host session plays the technician\'s voice');
  assert.equal(host.vaud.srcObject.getAudioTracks()[0], host.voice.receiver.track);
  assert.equal(host.vaud.sinkId, 'hdmi-1', 'the host session\'s voice');
  const first = await openSession(page, PEERS[0]);
  await settle();
  assert.deepEqual([first.s.aud.sinkId, first.s.vaud.sinkId], ['hdmi-1', 'hdmi-1'], 'a technician session\'s sound and voice');
  assert.deepEqual(page.toasts.filter((text) => text === page.t('spkFallback', 'Monitor HDMI')), [], 'nothing to say while it is there');

  // Unplugged: every element goes to the Windows default without a word.
  await devicesChange(page, LISTED.filter((d) => d.deviceId !== 'hdmi-1'));
  assert.deepEqual([host.vaud, first.s.aud, first.s.vaud].map((a) => a.sinkId), ['', '', '']);
  assert.deepEqual(page.toasts.filter((text) => text === page.t('spkFallback', 'Monitor HDMI')), [], 'the change itself is quiet');
  // The next session's two elements: said once, for 8 s; a later line says nothing more.
  const second = await openSession(page, PEERS[1]);
  await settle();
  assert.deepEqual([second.s.aud.sinkId, second.s.vaud.sinkId], ['', '']);
  assert.deepEqual(page.toasts.filter((text) => text === page.t('spkFallback', 'Monitor HDMI')), [page.t('spkFallback', 'Monitor HDMI')]);
  page.run('newLine({})');
  await settle();
  assert.equal(page.toasts.filter((text) => text === page.t('spkFallback', 'Monitor HDMI')).length, 1, 'once per speaker');

  // Plugged back: every element returns to it.
  await devicesChange(page, LISTED);
  assert.deepEqual(plain(page.run('audioEls()').map((a) => a.sinkId)), Array(6).fill('hdmi-1'));
});

test('choosing a speaker saves it with its name and moves every element; choosing a microphone saves it and reopens it', async () => {
  const page = await devicePage();
  await page.run('loadDevs()');
  const elements = [(await startHosting(page)).vaud, page.run('audioOut()')];
  page.run('setSpeaker("spk-1")');
  await settle();
  assert.deepEqual(page.posted('/api/ajustes').at(-1), { llamada: { bocina: 'spk-1', bocina_nombre: 'Bocinas (Realtek)' } });
  assert.equal(elements[0].sinkId, 'spk-1', 'the host session\'s voice');
  assert.equal(page.$('#toast').textContent, page.t('spkSet'));
  page.run('setSpeaker("")');
  await settle();
  assert.deepEqual(page.posted('/api/ajustes').at(-1), { llamada: { bocina: '', bocina_nombre: '' } });
  assert.equal(elements[0].sinkId, '');
  page.run('setSpeaker("nuevo")');
  assert.deepEqual(page.posted('/api/ajustes').at(-1), { llamada: { bocina: 'nuevo', bocina_nombre: '' } }, 'a name it does not know is kept');
  // The microphone: saved, and reopened where one is in use.
  page.run('MIX = { mic: new MediaStream([]) }');
  const mixed = [];
  page.ctx.setMixMic = (stream) => mixed.push(stream);
  page.run('setMicDev("int-1")');
  await settle();
  assert.deepEqual(page.posted('/api/ajustes').at(-1), { llamada: { microfono: 'int-1', microfono_nombre: 'Micrófono interno (Realtek)' } });
  assert.equal(mixed.length, 1);
  assert.equal(mixed[0].getAudioTracks()[0].label, 'Micrófono interno (Realtek)');
  assert.equal(page.$('#toast').textContent, page.t('micSet'));
});

test('choosing a speaker that is not connected: the warning, once for all elements, stays in place of the confirmation', async () => {
  const page = await devicePage({ bocina: 'hdmi-1', bocina_nombre: 'Monitor HDMI' });
  await page.run('loadDevs(); watchDevices()');
  await startHosting(page);
  await openSession(page, PEERS[0]);
  await devicesChange(page, LISTED.filter((d) => d.deviceId !== 'hdmi-1'));
  // The choices still list the gone speaker, and the person picks it.
  page.run('setSpeaker("hdmi-1")');
  await settle();
  const warning = page.t('spkFallback', 'Monitor HDMI');
  assert.deepEqual(page.toast(), { text: warning, ms: 8000 });
  assert.equal(page.toasts.filter((text) => text === warning).length, 1, 'once for its three elements');
  assert.deepEqual(plain(page.run('audioEls()').map((a) => a.sinkId)), ['', '', '']);
});

test('devices that change: 900 ms later the lists, the speakers, and a microphone in use that is not the wanted one reopened', async () => {
  const cases = [
    { name: 'the wanted one already', using: 'Micrófono USB (C-Media)', reopened: 0 },
    { name: 'another one', using: 'Micrófono interno (Realtek)', reopened: 1, log: '[MICROFONO] cambio de dispositivos: en uso «Micrófono interno (Realtek)», toca «Micrófono USB (C-Media)»', toast: 'micBack' },
    { name: 'ended', using: 'Micrófono USB (C-Media)', ended: true, reopened: 1, log: '[MICROFONO] cambio de dispositivos: en uso «Micrófono USB (C-Media)» (caído), toca «Micrófono USB (C-Media)»', toast: 'micBack' },
  ];
  for (const c of cases) {
    const page = await devicePage();
    await page.run('loadDevs()');
    const mix = page.run(`watchDevices(); MIX = { mic: new MediaStream([]) }`);
    const track = new FakeTrack('audio', c.using);
    if (c.ended) track.readyState = 'ended';
    mix.mic.tracks.push(track);
    const mixed = [];
    page.ctx.setMixMic = (stream) => mixed.push(stream);
    for (const fn of page.world.deviceListeners) fn();
    page.timers.advance(500);
    for (const fn of page.world.deviceListeners) fn();
    page.timers.advance(899);
    await settle();
    assert.equal(page.world.micCalls.length, 0, `${c.name}: debounced`);
    page.timers.advance(1);
    await settle();
    assert.equal(mixed.length, c.reopened, c.name);
    assert.deepEqual(page.diags(), c.log ? [c.log] : [], c.name);
    assert.deepEqual(page.toast(), c.toast ? { text: page.t(c.toast), ms: 7000 } : { text: '', ms: null }, c.name);
  }
});

test('a microphone in use that ends is reopened once the devices settle; when none opens, it says so', async () => {
  for (const works of [true, false]) {
    const page = await devicePage();
    const stream = await page.run('getMic()');
    const mix = page.run('MIX = { mic: null }');
    mix.mic = stream;
    page.ctx.setMixMic = (s) => (mix.mic = s);
    if (!works) page.world.openMic = () => { throw Object.assign(new Error('x'), { name: 'NotFoundError' }); };
    stream.getAudioTracks()[0].end();
    stream.getAudioTracks()[0].end();
    assert.deepEqual(page.diags(), ['[MICROFONO] «Default - Micrófono USB (C-Media)» se cerró (desconectado o Windows lo quitó)',
      '[MICROFONO] «Default - Micrófono USB (C-Media)» se cerró (desconectado o Windows lo quitó)']);
    const calls = page.world.micCalls.length;
    page.timers.advance(900);
    await settle();
    assert.equal(page.world.micCalls.length, calls + (works ? 1 : 2), 'one repair');
    assert.deepEqual(page.toast(), { text: page.t(works ? 'micBack' : 'micLost'), ms: 8000 });
    assert.equal(mix.mic === stream, !works);
    assert.equal(page.run('MICFIX'), null);
  }
});

test('the silent-microphone watch: one log line after 6 s, the warning when the level stayed under 0.6, gone when it passes 2', async () => {
  const page = await devicePage({ microfono: 'usb-2', procesar_voz: 'si' });
  const stream = await page.run('getMic()');
  const track = stream.getAudioTracks()[0];
  track.getSettings = () => ({ sampleRate: 48000, channelCount: 1 });
  track.muted = true;
  const watch = (level) => page.ctx.micWatch(stream, level);
  watch(0.2);
  page.timers.advance(5900);
  watch(0.5);
  assert.equal(page.run('micWarning()'), '');
  page.timers.advance(100);
  watch(0.1);
  assert.deepEqual(page.diags(), ['[MICROFONO] «Micrófono USB (C-Media)» · live · SIN DATOS DE WINDOWS (muted) · nivel máx 0.5 en 6 s · 48000 Hz · canales 1 · elegido sí · procesar si']);
  assert.equal(page.run('micWarning()'), '⚠ ' + page.t('micSilent', 'Micrófono USB (C-Media)') + ' ' + page.t('micBlocked'));
  watch(2.5);
  assert.equal(page.run('micWarning()'), '');
  page.timers.advance(7000);
  watch(0);
  assert.equal(page.diags().length, 1, 'logged once');
  // Off: a disabled track or muted lines.
  track.enabled = false;
  watch(0);
  assert.equal(page.run('MICW'), null);
  // The level of a stream: 400 times the root mean square, at most 100.
  for (const [level, want] of [[0.01, 4], [0.1, 40], [0.5, 100], [0, 0]]) {
    const s = page.run('new MediaStream([])');
    s.level = level;
    assert.equal(Math.round(page.ctx.levelOf(s) * 1000) / 1000, want, String(level));
  }
});

test('tones: 440 and 480 Hz together, incoming two bursts every 3 s, ring-back one of 2 s every 6 s, one at a time', async () => {
  const page = await devicePage({ bocina: 'spk-1' });
  await page.run('loadDevs()');
  const tone = (ac) => {
    const oscillators = ac.nodes.filter((n) => n.kind === 'oscillator');
    const gain = ac.nodes.find((n) => n.kind === 'gain');
    return { hz: oscillators.map((o) => o.frequency.value), length: oscillators.map((o) => Math.round((o.stopped - o.started) * 100) / 100), gain: gain.gain.events.map(([, v, at]) => [v, Math.round((at - 0.05) * 100) / 100]) };
  };
  page.run("ringStart('in')");
  const inCtx = page.world.audioContexts.at(-1);
  assert.deepEqual(tone(inCtx), { hz: [440, 480], length: [1, 1], gain: [[0, 0], [0.2, 0], [0, 0.4], [0.2, 0.6], [0, 1]] });
  assert.equal(inCtx.sinkId, 'spk-1');
  page.timers.advance(3000);
  assert.equal(inCtx.nodes.filter((n) => n.kind === 'oscillator').length, 4, 'again after 3 s');
  page.run("ringStart('in')");
  assert.equal(page.world.audioContexts.length, 1, 'the same tone is not started twice');
  page.run("ringStart('out')");
  assert.equal(inCtx.state, 'closed');
  const outCtx = page.world.audioContexts.at(-1);
  assert.deepEqual(tone(outCtx), { hz: [440, 480], length: [2, 2], gain: [[0, 0], [0.06, 0], [0, 2]] });
  page.timers.advance(5999);
  assert.equal(outCtx.nodes.filter((n) => n.kind === 'oscillator').length, 2);
  page.timers.advance(1);
  assert.equal(outCtx.nodes.filter((n) => n.kind === 'oscillator').length, 4, 'again after 6 s');
  page.run('ringStop()');
  assert.equal(outCtx.state, 'closed');
  page.timers.advance(6000);
  assert.equal(outCtx.nodes.filter((n) => n.kind === 'oscillator').length, 4, 'stopped');
  // The speaker test: three notes 0.18 s apart, 0.16 s each, gain 0.15; closed after 1.2 s.
  page.run('testSpeaker()');
  const test = page.world.audioContexts.at(-1);
  const notes = test.nodes.filter((n) => n.kind === 'oscillator').map((o) => [o.frequency.value, Math.round(o.started * 100) / 100, Math.round((o.stopped - o.started) * 100) / 100]);
  assert.deepEqual(notes, [[523, 0, 0.16], [659, 0.18, 0.16], [784, 0.36, 0.16]]);
  assert.equal(test.nodes.find((n) => n.kind === 'gain').gain.value, 0.15);
  assert.equal(test.sinkId, 'spk-1');
  page.timers.advance(1199);
  assert.equal(test.state, 'running');
  page.timers.advance(1);
  assert.equal(test.state, 'closed');
});

test('the microphone tests: the call tab\'s level and its verdict from 5 s, the settings\' bar; a second press or 15 s stop them', async () => {
  for (const level of [0.001, 0.05]) {
    const page = await devicePage();
    await page.run('loadDevs(); renderAudioDevs()');
    await page.run('micTest2()');
    const stream = page.run('TEST2.stream');
    stream.level = level;
    page.timers.advance(4920);
    assert.equal(page.$('#dMicRes').textContent, '');
    page.timers.advance(120);
    assert.equal(page.$('#dMicRes').textContent, level < 0.0015 ? page.t('micSilent', 'Default - Micrófono USB (C-Media)') : page.t('micOk'));
    assert.equal(page.$('#dMeter').querySelector('i').style.width, level < 0.0015 ? '0%' : '20%');
    page.timers.advance(10000);
    assert.equal(page.run('TEST2'), null, 'stopped after 15 s');
    assert.equal(stream.getAudioTracks()[0].stopped, true);
    assert.equal(page.$('#dMeter').querySelector('i').style.width, '0%');
  }
  const page = await devicePage();
  await page.run('loadDevs(); drawCallCard()');
  await settle();
  page.$('#s_mic').value = 'int-1';
  page.$('#s_proc').checked = false;
  await page.run('micTest()');
  assert.deepEqual(plain(page.world.micCalls.at(-1)), { audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false, deviceId: { exact: 'int-1' } } });
  const stream = page.run('MICTEST.stream');
  stream.level = 0.1;
  page.timers.advance(100);
  assert.equal(page.$('#testMeter').querySelector('i').style.width, '40%');
  await page.run('micTest()');
  assert.equal(page.run('MICTEST'), null, 'a second press stops it');
  assert.equal(stream.getAudioTracks()[0].stopped, true);
  assert.equal(page.$('#testMeter').querySelector('i').style.width, '0%');
});

test('a microphone test whose microphone ends (unplugged, taken by Windows) stops, on the call tab and in the settings', async () => {
  const cases = [
    { start: 'micTest2()', running: 'TEST2', meter: '#dMeter' },
    { start: 'micTest()', running: 'MICTEST', meter: '#testMeter' },
  ];
  for (const c of cases) {
    const page = await devicePage();
    await page.run('loadDevs(); renderAudioDevs(); drawCallCard()');
    await settle();
    await page.run(c.start);
    const stream = page.run(`${c.running}.stream`);
    stream.level = 0.1;
    page.timers.advance(120);
    assert.equal(page.$(c.meter).querySelector('i').style.width, '40%', c.start);
    stream.getAudioTracks()[0].end();
    assert.equal(page.run(c.running), null, `${c.start}: stopped`);
    assert.equal(page.$(c.meter).querySelector('i').style.width, '0%', c.start);
    assert.equal(page.run('METERS.size'), 0, `${c.start}: its meter let go`);
    assert.deepEqual(page.posted('/api/diag'), [], `${c.start}: a test's microphone is no loss to repair`);
  }
});
