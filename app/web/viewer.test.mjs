// The technician's viewer in the page sandbox: what each message of the host does, the tabs and
// the bar of the session in view, the unattended prompt, full screen, which session is heard,
// the statistics line, and the list of open sessions with its once-a-second refresh.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { settle, startedPage } from './testing/signal-fixture.mjs';
import { PEERS, openSession, techPage } from './testing/tech-fixture.mjs';

const MONS = [
  { i: 0, w: 1280, h: 800, primary: true, name: 'DISPLAY1' },
  { i: 1, w: 1024, h: 768, primary: false, name: 'DISPLAY2' },
];

const state = (page) => {
  const s = page.run('curS()');
  return { canControl: s.canControl, control: s.control, hostAudio: s.hostAudio, mons: JSON.parse(JSON.stringify(s.mons)), mon: s.mon, monsw: s.monsw, quality: s.quality, fps: s.fps };
};

test('"hello": the host\'s name and what it allows; control only when wanted and allowed, else the toast', async () => {
  const cases = [
    { name: 'allowed and wanted', want: true, hello: { control: true, mons: MONS, mon: 1, monsw: true, quality: 'nitidez', fps: 15 },
      state: { canControl: true, control: true, hostAudio: true, mons: MONS, mon: 1, monsw: true, quality: 'nitidez', fps: 15 }, toast: '' },
    { name: 'not allowed, wanted', want: true, hello: { control: false, audio: false },
      state: { canControl: false, control: false, hostAudio: false, mons: [], mon: 0, monsw: true, quality: 'auto', fps: 30 }, toast: 'ctlDenied' },
    { name: 'allowed, not wanted', want: false, hello: { control: true, hasAudio: false },
      state: { canControl: true, control: false, hostAudio: false, mons: [], mon: 0, monsw: true, quality: 'auto', fps: 30 }, toast: '' },
    { name: 'fields missing', want: true, hello: { control: 'yes', quality: undefined, fps: undefined, monsw: undefined, mons: 'DISPLAY1' },
      state: { canControl: false, control: false, hostAudio: true, mons: [], mon: 0, monsw: false, quality: 'auto', fps: 30 }, toast: 'ctlDenied' },
  ];
  for (const c of cases) {
    const page = await startedPage();
    await openSession(page, PEERS[0], { control: c.want, name: 'Caja <i>1</i>', hello: c.hello });
    assert.deepEqual(state(page), c.state, c.name);
    assert.equal(page.run('curS().peer'), 'Caja <i>1</i>', c.name);
    assert.deepEqual(page.toast(), c.toast ? { text: 'Caja <i>1</i>: ' + page.t(c.toast), ms: 5000 } : { text: '', ms: null }, c.name);
    page.timers.advance(300);
    assert.equal(page.document.activeElement === page.$('#vlayer'), c.state.control, `${c.name}: the layer takes the keys`);
  }
});

test('"perm": control taken away says so, control allowed again comes back when wanted; monitors kept when absent, switching stays offered', async () => {
  const { page, sessions } = await techPage(1, { hello: { mons: MONS, monsw: true } });
  const { dc } = sessions[0];
  const perm = (fields) => dc.ctl.receive({ t: 'perm', control: true, audio: true, hasAudio: true, mon: 0, monsw: false, surface: 'monitor', ...fields });
  perm({ control: false });
  assert.deepEqual(state(page), { canControl: false, control: false, hostAudio: true, mons: MONS, mon: 0, monsw: true, quality: 'auto', fps: 30 });
  assert.deepEqual(page.toast(), { text: 'Caja 2: ' + page.t('ctlDenied'), ms: 5000 });
  assert.equal(page.$('#vCtl').disabled, true);
  assert.equal(page.$('#vCtl').title, page.t('ctlDenied'));
  page.$('#toast').textContent = '';
  perm({ control: false });
  assert.equal(page.$('#toast').textContent, '', 'no second toast while already off');
  perm({ control: true, mon: 1, mons: [MONS[1]], audio: false });
  assert.deepEqual(state(page), { canControl: true, control: true, hostAudio: false, mons: [MONS[1]], mon: 1, monsw: true, quality: 'auto', fps: 30 });
  assert.equal(page.$('#vCtl').textContent, page.t('ctlOn'));
  assert.equal(page.$('#vlayer').classList.contains('ctl'), true);
  // Switched off by the technician: allowing again does not switch it back on.
  page.run('techToggleCtl()');
  perm({ control: true });
  assert.equal(state(page).control, false);
});

test('the clipboard\'s answers: only when asked, written here or said to be empty; a sent clipboard\'s answer', async () => {
  const cases = [
    { name: 'not asked', wait: false, m: { t: 'clip', ok: true, text: 'hola' }, posts: [], toast: '' },
    { name: 'text', wait: true, m: { t: 'clip', ok: true, text: 'hola <b>' }, posts: [{ texto: 'hola <b>' }], toast: 'clipGot' },
    { name: 'text, write refused', wait: true, answer: { ok: false }, m: { t: 'clip', ok: true, text: 'x' }, posts: [{ texto: 'x' }], toast: 'copyFail' },
    { name: 'empty', wait: true, m: { t: 'clip', ok: true, text: '' }, posts: [], toast: 'clipEmpty' },
    { name: 'failed', wait: true, m: { t: 'clip', ok: false, text: 'x' }, posts: [], toast: 'clipEmpty' },
    { name: 'sent', m: { t: 'clip-ok', ok: true }, posts: [], toast: 'clipSent' },
    { name: 'not sent', m: { t: 'clip-ok', ok: false }, posts: [], toast: 'copyFail' },
  ];
  for (const c of cases) {
    const { page, sessions } = await techPage(1, { page: { routes: { 'POST /api/portapapeles/escribir_local': c.answer || { ok: true } } } });
    page.run(`curS().clipWait = ${!!c.wait}`);
    sessions[0].dc.ctl.receive(c.m);
    await settle();
    assert.deepEqual(page.posted('/api/portapapeles/escribir_local'), c.posts, c.name);
    assert.equal(page.$('#toast').textContent, c.toast ? page.t(c.toast) : '', c.name);
    assert.equal(page.run('curS().clipWait'), false, `${c.name}: nothing awaited any more`);
  }
});

test('"res-ok": a refusal is told unless it is the quiet one of adaptive mode, a new size is told, and the host is asked again', async () => {
  const cases = [
    { r: { ok: true, actual: { w: 1600, h: 900, hz: 60 } }, toast: ['resNow', '1600×900'] },
    { r: { ok: true, actual: { w: 1600, h: 900, hz: 60 } }, adaptive: true, toast: null },
    { r: { ok: true }, toast: null },
    { r: { ok: false, msg: 'control' }, toast: ['ctlDenied'], ms: 6000 },
    { r: { ok: false, msg: 'control' }, adaptive: true, toast: null },
    { r: undefined, adaptive: true, toast: null },
    { r: undefined, toast: ['resFail'], ms: 6000 },
    { r: { ok: false, msg: 'modo no válido' }, toast: ['resFail'], more: ' · modo no válido', ms: 6000 },
    { r: { ok: false, msg: 'modo no válido' }, adaptive: true, toast: ['resFail'], more: ' · modo no válido', ms: 6000 },
  ];
  for (const c of cases) {
    const { page, sessions } = await techPage(1);
    page.run(`curS().adaptive = ${!!c.adaptive}`);
    const { dc } = sessions[0];
    const from = dc.ctl.sent.length;
    dc.ctl.receive({ t: 'res-ok', r: c.r });
    const name = JSON.stringify(c);
    if (c.toast) assert.deepEqual(page.toast(), { text: page.t(...c.toast) + (c.more || ''), ms: c.ms || 3600 }, name);
    else assert.equal(page.$('#toast').textContent, '', name);
    assert.deepEqual(dc.ctl.sent.slice(from), [{ t: 'res-get' }], name);
  }
  const { page, sessions } = await techPage(1);
  sessions[0].dc.ctl.receive({ t: 'res-info', r: { ok: true, actual: { w: 1, h: 2 } } });
  assert.deepEqual(JSON.parse(JSON.stringify(page.run('curS().resInfo'))), { ok: true, actual: { w: 1, h: 2 } });
});

test('chat, voice, hold and bye are handed on; other messages are ignored', async () => {
  const { page, sessions } = await techPage(1);
  const calls = [];
  page.ctx.chatAdd = (s, who, text, me) => calls.push(['chat', s.k, who, text, me]);
  page.ctx.voicePeer = (s, on) => calls.push(['voice', s.k, on]);
  page.ctx.renderDock = () => calls.push(['dock']);
  const { dc } = sessions[0];
  dc.ctl.receive({ t: 'chat', text: '<img src=x onerror=alert(1)>' });
  dc.ctl.receive({ t: 'chat', text: 5 });
  dc.ctl.receive({ t: 'call', on: true });
  dc.ctl.receive({ t: 'hold', on: true });
  assert.equal(page.run('curS().peerHold'), true);
  dc.ctl.receive({ t: 'nada' });
  dc.ctl.receive({ t: 'in', ev: [{ k: 'rel' }] });
  assert.deepEqual(JSON.parse(JSON.stringify(calls)), [['chat', 't1', 'Caja 2', '<img src=x onerror=alert(1)>', false], ['voice', 't1', true], ['dock']]);
  assert.equal(page.run('TS.size'), 1);
  dc.ctl.receive({ t: 'bye', why: 'bye' });
  await settle();
  assert.equal(page.run('TS.size'), 0);
  assert.deepEqual(dc.ctl.sent.filter((m) => m.t === 'bye'), [], 'the peer is not told back');
  assert.equal(page.$('#toast').textContent, page.t('endedPeer'));
});

test('an unattended access asks once how to view it: full screen with the keyboard locked, and the PC\'s sound', async () => {
  for (const [full, sound] of [[true, true], [false, false]]) {
    const { page, sessions } = await techPage(1, { pass: 'clave1' });
    assert.equal(page.$('#modal').classList.contains('on'), false, 'not before 400 ms');
    page.timers.advance(400);
    assert.equal(page.$('#modal').classList.contains('on'), true);
    assert.equal(page.$('#modalBox').querySelector('h3').textContent, page.t('uaTitle'));
    assert.equal(page.$('#modalBox').querySelector('p').textContent, page.t('uaTxt', 'Caja 2'));
    page.$('#uaFull').checked = full;
    page.$('#uaAud').checked = sound;
    page.$('#uaGo').click();
    await settle();
    assert.equal(page.$('#modal').classList.contains('on'), false);
    assert.equal(page.document.fullscreenElement === page.$('#viewer'), full, 'full screen');
    assert.deepEqual([...page.world.keyboardLocks], full ? ['lock'] : []);
    assert.equal(page.run('curS().audioOn'), sound);
    assert.equal(sessions[0].s.aud.muted, !sound);
    sessions[0].dc.ctl.receive({ t: 'hello', name: 'Caja 2', control: true });
    page.timers.advance(400);
    assert.equal(page.$('#modal').classList.contains('on'), false, 'asked once');
  }
  const { page } = await techPage(1);
  page.timers.advance(1000);
  assert.equal(page.$('#modal').classList.contains('on'), false, 'not asked without a password');
  // The prompt of a session that ends before an answer goes with it.
  const ended = await techPage(1, { pass: 'clave1' });
  ended.page.timers.advance(400);
  assert.equal(ended.page.$('#modal').classList.contains('on'), true);
  ended.sessions[0].dc.ctl.receive({ t: 'bye' });
  await settle();
  assert.equal(ended.page.$('#modal').classList.contains('on'), false);
});

test('full screen: the button enters it and locks the keyboard, again leaves it and lets the keyboard go; minimising leaves it', async () => {
  const { page } = await techPage(1);
  page.run('techFull()');
  await settle();
  assert.equal(page.document.fullscreenElement, page.$('#viewer'));
  page.run('techFull()');
  await settle();
  assert.equal(page.document.fullscreenElement, null);
  page.run('techFull()');
  await settle();
  page.run('minViewer()');
  await settle();
  assert.equal(page.document.fullscreenElement, null);
  assert.deepEqual([...page.world.keyboardLocks], ['lock', 'unlock', 'lock', 'unlock']);
});

test('only the session in view is heard, when its sound is on, at its volume; the bar\'s sound controls', async () => {
  const { page, sessions } = await techPage(3);
  const muted = () => sessions.map(({ s }) => s.aud.muted);
  assert.deepEqual(muted(), [true, true, false]);
  page.run(`showSes('${sessions[0].s.k}')`);
  assert.deepEqual(muted(), [false, true, true]);
  page.run('techToggleAudio()');
  assert.deepEqual(muted(), [true, true, true]);
  assert.equal(page.$('#vAud').textContent, page.t('audOff'));
  page.run('techVol(40)');
  assert.deepEqual(muted(), [false, true, true], 'a volume above 0 switches the sound on');
  assert.equal(sessions[0].s.aud.volume, 0.4);
  assert.equal(page.$('#vAud').textContent, page.t('audOn'));
  for (const [v, vol] of [[150, 1], [-5, 0], ['x', 0], [0, 0]]) {
    page.run(`techVol(${JSON.stringify(v)})`);
    assert.equal(sessions[0].s.vol, vol, String(v));
  }
  assert.equal(page.$('#vVol').value, '0');
  assert.equal(sessions[1].s.aud.volume, 1, 'the other sessions keep their volume');
});

test('tabs: one per session in order with state, voice and unread marks, new connection and minimise; names as text', async () => {
  const page = await startedPage();
  await openSession(page, PEERS[0], { name: '<b>Uno</b>' });
  await openSession(page, PEERS[1], { name: 'Dos', connected: false, hello: false });
  page.run(`TS.get('t1').unread = 3; TS.get('t1').line = { held: true }; renderViewer()`);
  const tabs = [...page.$('#vtabs').children];
  assert.deepEqual(tabs.map((b) => b.textContent), ['<b>Uno</b> ⏸3 ✕', 'Dos ✕', page.t('vtNew'), '', page.t('vtMin')]);
  assert.deepEqual(tabs.slice(0, 2).map((b) => b.querySelector('i').className), ['dot ok', 'dot warn']);
  assert.equal(tabs[1].classList.contains('on'), true);
  assert.equal(page.$('#vtabs').querySelectorAll('b').length, 0, 'the name is text');
  assert.deepEqual([...page.$('#vbox').querySelectorAll('video')].map((v) => v.classList.contains('hide')), [true, false]);
  tabs[0].click();
  assert.equal(page.run('CUR'), 't1');
  assert.equal(page.run("TS.get('t1').unread"), 0);
  assert.equal(page.$('#vWho').textContent, '<b>Uno</b> · 305 118 442');
  page.$('#vtabs').children[1].querySelector('.x').click();
  await settle();
  assert.deepEqual([...page.run('TS.keys()')], ['t1']);
  [...page.$('#vtabs').children].find((b) => b.textContent === page.t('vtMin')).click();
  assert.equal(page.$('#viewer').classList.contains('hide'), true, 'minimised');
  assert.equal(page.$('#sesChip').classList.contains('hide'), false);
  assert.equal(page.$('#sesChip').textContent, page.t('sesChip1'));
  page.$('#sesChip').click();
  assert.equal(page.$('#viewer').classList.contains('hide'), false);
});

test('the bar: the monitors\' buttons when switching is offered and there is more than one; a click asks for another monitor', async () => {
  const cases = [
    { hello: { mons: MONS, mon: 1, monsw: true }, buttons: [['🖥 1', false, 'Ver este monitor · 1280×800 · principal'], ['🖥 2', true, 'Ver este monitor · 1024×768']] },
    { hello: { mons: MONS, mon: 0, monsw: false }, buttons: [] },
    { hello: { mons: [MONS[1]], mon: 1, monsw: true }, buttons: [] },
  ];
  for (const c of cases) {
    const { page, sessions } = await techPage(1, { hello: c.hello });
    const buttons = [...page.$('#vMons').children];
    assert.deepEqual(buttons.map((b) => [b.textContent, b.classList.contains('on'), b.title]), c.buttons, JSON.stringify(c.hello));
    if (!buttons.length) continue;
    const { dc } = sessions[0];
    buttons[1].click();
    assert.deepEqual(dc.ctl.sent.filter((m) => m.t === 'mon'), [], 'the monitor shown is not asked for');
    buttons[0].click();
    assert.deepEqual(dc.ctl.sent.filter((m) => m.t === 'mon'), [{ t: 'mon', i: 0 }]);
    assert.deepEqual(page.toast(), { text: page.t('monSwitching'), ms: 2500 });
  }
});

test('Ctrl+Alt+arrows and sesStep go round the sessions in the order they were opened', async () => {
  const { page } = await techPage(3);
  const order = [];
  for (const d of [1, 1, 1, -1, -1]) {
    page.run(`sesStep(${d})`);
    order.push(page.run('CUR'));
  }
  assert.deepEqual(order, ['t1', 't2', 't3', 't2', 't1']);
  const one = await techPage(1);
  one.page.run('sesStep(1)');
  assert.equal(one.page.run('CUR'), 't1');
});

test('statistics every 2 s: path, round trip, frame rate, size and bit rate; the host\'s line in the host bar', async () => {
  const pair = (local, remote) => [
    { id: 'L', type: 'local-candidate', candidateType: local },
    { id: 'R', type: 'remote-candidate', candidateType: remote },
    { id: 'P', type: 'candidate-pair', nominated: true, state: 'succeeded', localCandidateId: 'L', remoteCandidateId: 'R', currentRoundTripTime: 0.0234 },
  ];
  const video = (bytes) => ({ id: 'V', type: 'inbound-rtp', kind: 'video', framesPerSecond: 29.6, frameWidth: 1280, frameHeight: 800, bytesReceived: bytes });
  // Each reading: the reports and the line after it, 2 s apart.
  const readings = [
    [[...pair('host', 'srflx'), video(1000)], 'P2P · 23 ms · 30 fps · 1280×800'],
    [[...pair('host', 'relay'), video(1000 + 250000)], 'TURN · 23 ms · 30 fps · 1280×800 · 1.0 Mbps'],
    [[...pair('relay', 'host'), video(251000 + 100000)], 'TURN · 23 ms · 30 fps · 1280×800 · 400 kbps'],
    [[video(0)], '30 fps · 1280×800'],
    [[{ ...pair('host', 'host')[2], nominated: false, state: 'succeeded' }, video(10)], '30 fps · 1280×800 · 0 kbps'],
    [[{ ...pair('host', 'host')[2], state: 'in-progress' }], ''],
  ];
  const { page, sessions } = await techPage(1);
  const { pc } = sessions[0];
  for (const [reports, line] of readings) {
    pc.stats = reports;
    page.timers.advance(2000);
    await settle();
    assert.equal(page.$('#vStat').textContent, line, JSON.stringify(reports));
  }
  // The host: sent bytes, its line in the host bar.
  const host = { role: 'host', lastB: null, lastT: 0 };
  const out = [{ id: 'V', type: 'outbound-rtp', kind: 'video', framesPerSecond: 15, frameWidth: 800, frameHeight: 600, bytesSent: 5000 },
    { id: 'X', type: 'inbound-rtp', kind: 'video', framesPerSecond: 99, bytesReceived: 1 }];
  assert.equal(page.ctx.statLine(host, out, 1000), '15 fps · 800×600');
  out[0].bytesSent = 5000 + 125;
  assert.equal(page.ctx.statLine(host, out, 3000), '15 fps · 800×600 · 1 kbps');
});

test('the session list: the host session first, the clock cells rewritten each second, the list rebuilt when a row changes', async () => {
  const { page, sessions } = await techPage(2, { name: '<u>Caja</u>' });
  page.run(`HSES = newSession('host', { peer: 'Técnico <b>Ana</b>', connected: true, started: Date.now() - 65000 }); renderSessions()`);
  const rows = () => [...page.$('#sesList').children];
  const texts = () => rows().map((r) => [...r.children].map((c) => c.textContent));
  const ctl = page.t('sesView');
  assert.deepEqual(texts(), [
    ['', 'Técnico <b>Ana</b>', page.t('sesHost'), '1:05', page.run('voiceBtnTxt(HSES)'), page.t('sesEnd')],
    ['', '<u>Caja</u>', '305 118 442 · 🖱', '0:00', ctl, page.run('voiceBtnTxt(curS())'), page.t('sesEnd')],
    ['', '<u>Caja</u>', '305 118 443 · 🖱', '0:00', ctl, page.run('voiceBtnTxt(curS())'), page.t('sesEnd')],
  ]);
  assert.equal(page.$('#sesList').querySelectorAll('u').length, 0, 'names are text');
  assert.equal(page.$('#sesList').querySelectorAll('b').length, rows().length, 'one b per row: the name\'s own');
  const first = rows()[1];
  page.timers.advance(1000);
  assert.equal(rows()[1], first, 'a tick keeps the rows');
  assert.equal(texts()[0][3], '1:06');
  sessions[0].s.unread = 2;
  page.timers.advance(1000);
  assert.notEqual(rows()[1], first, 'a changed row rebuilds the list');
  assert.equal(rows()[1].querySelector('.btn').textContent, ctl + '2');
  rows()[1].click();
  assert.equal(page.run('CUR'), sessions[0].s.k, 'the row opens its session');
  // Waiting and connecting.
  const waiting = await startedPage();
  await openSession(waiting, PEERS[0], { hello: false, connected: false });
  assert.equal(waiting.$('#sesList').querySelector('.sestime').textContent, waiting.t('sesConnecting'));
  waiting.run(`TS.get('t1').accepted = false; renderSessions()`);
  assert.equal(waiting.$('#sesList').querySelector('.sestime').textContent, waiting.t('sesWaiting'));
  assert.equal(waiting.$('#sesList').querySelectorAll('.btn').length, 2, 'no voice button before the connection');
});

test('the chip shows while technician sessions run with the viewer hidden, with the count', async () => {
  const { page } = await techPage(2);
  assert.equal(page.$('#sesChip').classList.contains('hide'), true);
  page.run('minViewer()');
  assert.equal(page.$('#sesChip').textContent, page.t('sesChip', 2));
  assert.equal(page.$('#sesChip').classList.contains('hide'), false);
  page.run("CUR = 'nada'");
  page.$('#sesChip').click();
  assert.equal(page.run('CUR'), 't1', 'the first session when none is current');
  for (const lang of ['en', 'es']) {
    page.run('toggleLang(); minViewer()');
    assert.equal(page.$('#sesChip').textContent, page.t('sesChip', 2), lang);
  }
});
