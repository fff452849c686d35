// This PC's registration with the signalling server, in the page sandbox: the greeting, the
// keep-alive, the retry schedule, every message of the registration socket in every state of
// the page, the availability switch, the server's health and the ICE list with its cache.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { IDENTITY, SERVER, TURN_ICE, plain, request, settle, startedPage } from './testing/signal-fixture.mjs';

test('the registration greets with the ID\'s key, and keeps alive only after "ready"', async () => {
  const page = await startedPage({ ready: false });
  const reg = page.reg;
  assert.equal(reg.url, 'wss://senal.example.net/host/482915736');
  assert.equal(page.run('HOST.state'), 'connecting');
  assert.equal(page.$('#hostStatus').className, 'status warn');
  reg.open();
  assert.deepEqual(reg.sent, [{ t: 'hello', key: 'LLAVE-1', name: 'RECEPCION', ver: page.run('VER') }]);
  page.timers.advance(60000);
  assert.deepEqual(reg.types(), ['hello'], 'no ping before "ready"');
  reg.receive({ t: 'ready' });
  assert.equal(page.run('HOST.state'), 'online');
  assert.equal(page.$('#hostStatus').className, 'status ok');
  assert.equal(page.$('#hostStatus').textContent, page.t('online'));
  page.timers.advance(24999);
  assert.deepEqual(reg.types(), ['hello']);
  page.timers.advance(1);
  page.timers.advance(25000);
  assert.deepEqual(reg.types(), ['hello', 'ping', 'ping']);
  reg.receive({ t: 'ready' });
  page.timers.advance(25000);
  assert.deepEqual(reg.types(), ['hello', 'ping', 'ping', 'ping'], 'a second "ready" replaces the keep-alive');
});

test('an address without TLS gives a plain socket address', async () => {
  const page = await startedPage({ ready: false, routes: { 'POST /api/identidad': { ...IDENTITY, servidor: 'http://127.0.0.1:8443' } } });
  assert.equal(page.reg.url, 'ws://127.0.0.1:8443/host/482915736');
});

// Seconds until the next socket after the current one is lost.
async function nextWait(page) {
  const before = page.world.sockets.length;
  page.world.sockets.at(-1).drop();
  for (let s = 1; s <= 60; s++) {
    page.timers.advance(1000);
    if (page.world.sockets.length > before) return s;
  }
  return null;
}

test('lost registrations are retried after 3, 5, 8, 13, 20 and then every 30 s; "ready" starts again at 3', async () => {
  const page = await startedPage({ ready: false });
  const waits = [];
  for (let i = 0; i < 8; i++) waits.push(await nextWait(page));
  assert.deepEqual(waits, [3, 5, 8, 13, 20, 30, 30, 30]);
  assert.equal(page.run('HOST.state'), 'connecting');
  page.world.sockets.at(-1).open();
  page.world.sockets.at(-1).receive({ t: 'ready' });
  assert.deepEqual([await nextWait(page), await nextWait(page)], [3, 5]);
  // While waiting the box says the server is out of reach.
  page.world.sockets.at(-1).drop();
  assert.equal(page.run('HOST.state'), 'error');
  assert.equal(page.$('#hostStatus').className, 'status bad');
  // A socket the browser refuses to make is retried on the same schedule.
  page.world.refuseSockets = true;
  page.timers.advance(8000);
  const made = page.world.sockets.length;
  page.world.refuseSockets = false;
  page.timers.advance(12999);
  assert.equal(page.world.sockets.length, made);
  page.timers.advance(1);
  assert.equal(page.world.sockets.length, made + 1);
});

test('"taken" and "replaced" end the retries; "replaced" offers to reconnect', async () => {
  for (const state of ['taken', 'replaced']) {
    const page = await startedPage();
    page.reg.receive({ t: state });
    page.reg.drop();
    page.timers.advance(120000);
    assert.equal(page.world.sockets.length, 1, `${state}: no retry`);
    assert.equal(page.run('HOST.state'), state);
    assert.equal(page.$('#hostStatus').querySelector('span').textContent, page.t(state === 'taken' ? 'srvTaken' : 'srvReplaced'));
    const button = page.$('#hostStatus').querySelector('button');
    assert.equal(!!button, state === 'replaced');
    if (button) {
      button.click();
      assert.equal(page.world.sockets.length, 2, 'the reconnect button registers again');
      assert.equal(page.run('HOST.state'), 'connecting');
    }
  }
});

test('the availability switch saves the setting and starts or stops the registration', async () => {
  const page = await startedPage();
  await page.run('setAvail(false)');
  assert.deepEqual(page.posted('/api/ajustes').at(-1), { recibir: { disponible: 'no' } });
  assert.equal(page.reg.closed, true);
  await settle();
  page.timers.advance(120000);
  assert.equal(page.world.sockets.length, 1, 'stopped: no retry');
  assert.equal(page.run('HOST.state'), 'off');
  assert.equal(page.$('#hostStatus').textContent, page.t('unavailable'));
  assert.equal(page.$('#avail').checked, false);
  page.run('hostConnect()');
  assert.equal(page.world.sockets.length, 1, 'not available: nothing opens');
  await page.run('setAvail(true)');
  assert.deepEqual(page.posted('/api/ajustes').at(-1), { recibir: { disponible: 'si' } });
  assert.equal(page.world.sockets.length, 2);
  page.run('hostConnect()');
  assert.equal(page.world.sockets.length, 2, 'a socket being opened is not opened twice');
});

// The page's states in which a message of the registration socket may arrive.
const STATES = {
  idle: async () => {},
  asked: async (page) => {
    page.reg.receive(request());
    await settle();
  },
  hosting: async (page) => {
    page.reg.receive(request({ pass: IDENTITY.clave }));
    page.run("AJ.recibir.desatendido = 'si'");
    await settle();
    page.world.captures[0].resolve(page.screen());
    await settle();
  },
  connected: async (page) => {
    await STATES.hosting(page);
    page.world.pcs[0].setState('connected');
  },
};

// What each message does in each state: the registration state, the pending request, the host
// session and what the page sent or showed.
const MESSAGES = [
  { m: { t: 'ready' }, all: { host: 'online' } },
  { m: { t: 'taken' }, all: { host: 'taken' } },
  { m: { t: 'replaced' }, all: { host: 'replaced' } },
  { m: { t: 'locked', mins: 15 }, all: { toast: ['lockedMsg', 15, 8000] } },
  { m: request({ sid: 's2' }), idle: { asked: 's2' }, asked: { sent: { t: 'answer', sid: 's2', ok: false, reason: 'busy' } }, hosting: { sent: { t: 'answer', sid: 's2', ok: false, reason: 'busy' } }, connected: { sent: { t: 'answer', sid: 's2', ok: false, reason: 'busy' } } },
  { m: { t: 'ring', cid: 'c1', name: 'Ana', from: '305118442', iceServers: [] }, all: {} },
  { m: { t: 'ringcancel', cid: 'c1' }, all: {} },
  { m: { t: 'csignal', cid: 'c1', data: { ice: {} } }, all: {} },
  { m: { t: 'hangup', cid: 'c1' }, all: {} },
  { m: { t: 'cancel', sid: 's1' }, asked: { asked: null, toast: ['reqCancelled', 3600] }, hosting: { ended: ['endedPeer', 5000] }, all: {} },
  { m: { t: 'cancel', sid: 'otro' }, all: {} },
  { m: { t: 'left', sid: 's1', reason: 'failed' }, hosting: { ended: ['connFailTurn', 14000] }, all: {} },
  { m: { t: 'left', sid: 's1', reason: 'gone' }, hosting: { ended: ['endedPeer', 5000] }, all: {} },
  { m: { t: 'ended', sid: 's1', reason: 'x' }, hosting: { ended: ['endedPeer', 5000] }, all: {} },
  { m: { t: 'ended', sid: 'otro', reason: 'failed' }, all: {} },
  { m: { t: 'signal', sid: 's1', data: { ice: { candidate: 'candidate:1 1 udp 1 10.0.0.2 5000 typ host', sdpMid: '0' } } }, hosting: { queuedIce: 1 }, connected: { queuedIce: 1 }, all: {} },
  { m: { t: 'signal', sid: 'otro', data: { ice: { candidate: 'x' } } }, all: {} },
  { m: 'not json', all: {} },
  { m: { t: 'nonsense', sid: 's1' }, all: {} },
];

test('every message of the registration socket in every state of the page', async () => {
  for (const row of MESSAGES) {
    for (const [state, reach] of Object.entries(STATES)) {
      const expect = { ...row.all, ...row[state] };
      const name = `${JSON.stringify(row.m)} while ${state}`;
      const page = await startedPage();
      page.screen = () => page.run('new MediaStream([{ kind: "video", label: "screen:0:0", stop() { this.stopped = true; } }])');
      await reach(page);
      assert.deepEqual([!!page.run('HOST.req'), page.run('HSES ? (HSES.connected ? "connected" : "hosting") : null')],
        [state === 'asked', ['hosting', 'connected'].includes(state) ? state : null], `reached ${state}`);
      const reqBefore = page.run('HOST.req && HOST.req.sid');
      const sesBefore = page.run('HSES && HSES.k');
      const sentBefore = page.reg.sent.length;
      page.$('#toast').textContent = '';
      page.reg.receive(row.m);
      await settle();
      assert.equal(page.run('HOST.state'), expect.host || 'online', name);
      const reqAfter = page.run('HOST.req && HOST.req.sid');
      assert.equal(reqAfter, 'asked' in expect ? expect.asked : reqBefore, `${name}: the pending request`);
      const sesAfter = page.run('HSES && HSES.k');
      assert.equal(sesAfter, expect.ended ? null : sesBefore, `${name}: the host session`);
      const sent = page.reg.sent.slice(sentBefore).filter((m) => m.t !== 'signal');
      assert.deepEqual(sent, expect.sent ? [expect.sent] : [], `${name}: sent`);
      const toast = expect.toast || expect.ended;
      if (toast) {
        const [key, ...rest] = toast;
        const ms = rest.pop();
        assert.deepEqual(page.toast(), { text: page.t(key, ...rest), ms }, `${name}: toast`);
      } else {
        assert.equal(page.$('#toast').textContent, '', `${name}: no toast`);
      }
      if (expect.queuedIce) {
        const s = page.run('HSES');
        assert.equal(s.iceq.length + page.world.pcs[0].candidates.length, expect.queuedIce, `${name}: candidate taken`);
      }
    }
  }
});

test('a lost registration closes the pending request\'s dialog and forgets it', async () => {
  const page = await startedPage();
  page.reg.receive(request());
  await settle();
  assert.equal(page.$('#reqModal').classList.contains('on'), true);
  page.reg.drop();
  assert.equal(page.$('#reqModal').classList.contains('on'), false);
  assert.equal(page.run('HOST.req'), null);
  assert.equal(page.run('HOST.state'), 'error');
});

test('the server\'s health: the relay state, "no" when not given, nothing when it fails', async () => {
  const cases = [
    { answer: { app: 'vantrisupport', v: '1.2.0', turn: 'si' }, srv: { turn: 'si', v: '1.2.0' }, pill: 'Relevo' },
    { answer: { app: 'vantrisupport', v: '1.2.0' }, srv: { turn: 'no', v: '1.2.0' }, pill: 'Sin relevo' },
    { answer: new Error('down'), srv: {}, pill: null },
  ];
  for (const c of cases) {
    const page = await startedPage({ routes: { [`GET ${SERVER}/health`]: c.answer } });
    assert.deepEqual(plain(page.run('SRV')), c.srv);
    const pills = [...page.document.querySelectorAll('.pill')].map((p) => p.textContent);
    assert.equal(pills.at(-1), c.pill || 'Admin', JSON.stringify(c.answer));
  }
});

test('ICE servers: the server\'s list kept an hour; the built-in STUN list when it gives none', async () => {
  const cases = [
    { answer: { iceServers: TURN_ICE }, list: TURN_ICE },
    { answer: { iceServers: [] }, list: 'builtin' },
    { answer: { nada: 1 }, list: 'builtin' },
    { answer: new Error('down'), list: 'builtin' },
  ];
  for (const c of cases) {
    const page = await startedPage({ routes: { [`GET ${SERVER}/ice`]: c.answer } });
    const asked = () => page.requests.filter((r) => r.path === `${SERVER}/ice`).length;
    assert.equal(asked(), 1, 'start-up fills the cache');
    const list = plain(await page.run('iceServers()'));
    if (c.list === 'builtin') {
      assert.equal(list.length, 1);
      const urls = [].concat(list[0].urls);
      assert.equal(urls.length, 2);
      assert.ok(urls.every((u) => /^stun:[\w.-]+:(3478|19302)$/.test(u)), urls.join(' '));
      assert.deepEqual(urls.map((u) => u.split(':')[2]).sort(), ['19302', '3478']);
    } else {
      assert.deepEqual(list, c.list);
    }
    page.timers.advance(3599000);
    await page.run('iceServers()');
    assert.equal(asked(), 1, `${JSON.stringify(c.answer)}: within the hour the cache serves`);
    page.timers.advance(1001);
    await page.run('iceServers()');
    assert.equal(asked(), 2, `${JSON.stringify(c.answer)}: after an hour it asks again`);
  }
});
