// The capture window's page (captura.html) in a vm with stand-ins for the browser: what it
// captures, what it leaves in the mailbox for the app window's page, and how it answers that
// page's messages.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { FakeMediaStream, FakePeerConnection, FakeTrack } from './testing/browser-fakes.mjs';
import { fakeTimers, readWeb } from './testing/page-sandbox.mjs';
import { plain, settle } from './testing/signal-fixture.mjs';

const TOKEN = 'f'.repeat(32);

function script() {
  const html = readWeb('captura.html').replace('__TOKEN__', TOKEN);
  return /<script>([\s\S]*)<\/script>/.exec(html)[1];
}

// Runs the page with the screen number `n`; `capture` settles the display capture. The test
// reads what reached box "main" and puts messages into box "cap". `read`, when given, answers
// every read of box "cap" in place of the mailbox (a response, or a throw for no answer). The
// page's timers move only with `timers`.
function capturePage({ search = '?n=2&t=' + TOKEN, capture, read = null, timers = fakeTimers() }) {
  const world = { pcs: [] };
  const main = [];
  const posts = [];
  let reader = null;
  const cap = [];
  const deliver = () => {
    if (reader && cap.length) {
      reader({ ok: true, m: cap.splice(0) });
      reader = null;
    }
  };
  const ctx = {
    document: { querySelector: (s) => (s === 'meta[name="vts-token"]' ? { content: TOKEN } : null) },
    location: { search },
    URLSearchParams,
    navigator: { mediaDevices: { getDisplayMedia: async (options) => ((world.options = options), capture()) } },
    RTCPeerConnection: class extends FakePeerConnection {
      constructor(config) {
        super(world, config);
      }
    },
    setTimeout: timers.setTimeout,
    fetch: async (path, init) => {
      const body = JSON.parse(init.body);
      posts.push({ path, token: init.headers['X-Token'], body });
      if (path === '/api/buzon/poner') main.push(body.m);
      if (path === '/api/buzon/leer' && read) return read();
      const answer = path === '/api/buzon/leer'
        ? await new Promise((resolve) => {
          reader = resolve;
          deliver();
        })
        : { ok: true };
      return { json: async () => answer };
    },
  };
  ctx.window = ctx;
  vm.createContext(ctx);
  vm.runInContext(script(), ctx, { filename: 'captura.html' });
  return {
    world, main, posts, ctx, timers,
    toCap(...messages) {
      cap.push(...messages);
      deliver();
    },
  };
}

function screen(label = 'screen:1:0') {
  const track = new FakeTrack('video', label);
  track.getSettings = () => ({ width: 1024, height: 768 });
  return track;
}

test('the capture page captures its screen, offers it to the app window\'s page and follows its messages to the stop', async () => {
  const track = screen();
  const page = capturePage({ capture: async () => new FakeMediaStream([track]) });
  await settle();
  assert.deepEqual(plain(page.world.options), {
    video: { displaySurface: 'monitor', frameRate: { ideal: 30, max: 60 }, cursor: 'always' },
    audio: false, selfBrowserSurface: 'exclude', monitorTypeSurfaces: 'include',
  });
  const [pc] = page.world.pcs;
  assert.deepEqual(plain(pc.config), { iceServers: [] });
  assert.deepEqual(pc.transceivers.map((x) => [x.direction, x.sender.track === track]), [['sendonly', true]]);
  assert.equal(track.contentHint, 'detail');
  assert.deepEqual(plain(page.main), [{ t: 'offer', n: 2, sdp: { type: 'offer', sdp: pc.localDescription.sdp }, label: 'screen:1:0', w: 1024, h: 768 }]);
  assert.deepEqual(plain(pc.transceivers[0].sender.params), { encodings: [{ maxBitrate: 25000000 }], degradationPreference: 'maintain-resolution' });
  pc.gather({ candidate: 'candidate:9', toJSON: () => ({ candidate: 'candidate:9', sdpMid: '0' }) });
  await settle();
  assert.deepEqual(plain(page.main.at(-1)), { t: 'ice', c: { candidate: 'candidate:9', sdpMid: '0' } });
  assert.ok(page.posts.every((p) => p.token === TOKEN));
  assert.ok(page.posts.some((p) => p.path === '/api/buzon/leer' && p.body.de === 'cap'));

  page.toCap({ t: 'answer', sdp: { type: 'answer', sdp: 'v=0' } }, { t: 'ice', c: { candidate: 'candidate:1' } }, null, { t: 'fps', fps: 12 });
  await settle();
  assert.deepEqual(plain(pc.remoteDescription), { type: 'answer', sdp: 'v=0' });
  assert.deepEqual(plain(pc.candidates), [{ candidate: 'candidate:1' }]);
  assert.deepEqual(plain(track.constraints), [{ frameRate: { ideal: 12, max: 12 } }]);
  page.toCap({ t: 'stop' });
  await settle();
  assert.equal(track.stopped, true);
  assert.equal(pc.closed, true);
  const reads = page.posts.filter((p) => p.path === '/api/buzon/leer').length;
  await settle();
  assert.equal(page.posts.filter((p) => p.path === '/api/buzon/leer').length, reads, 'no more reads after the stop');
});

test('the capture page reports a refused capture and a capture that ends, with its screen number', async () => {
  const refused = capturePage({ search: '?t=' + TOKEN, capture: async () => { throw Object.assign(new Error('Permission denied'), { name: 'NotAllowedError' }); } });
  await settle();
  assert.deepEqual(plain(refused.main), [{ t: 'error', n: 1, msg: 'NotAllowedError: Permission denied' }], 'no n: screen 1');
  assert.equal(refused.world.pcs.length, 0);

  const track = screen();
  const ended = capturePage({ capture: async () => new FakeMediaStream([track]) });
  await settle();
  track.end();
  await settle();
  assert.deepEqual(plain(ended.main.at(-1)), { t: 'error', n: 2, msg: 'ended' });
});

test('a read of box "cap" that brings no message list waits 1 s before the next; an empty list reads again at once', async () => {
  const json = (status, body) => ({ status, json: async () => body });
  const cases = [
    { name: 'a stale token (403)', answer: () => json(403, { ok: false, msg: 'token inválido' }), waits: true },
    { name: 'a server error (500) with a JSON body', answer: () => json(500, { ok: false }), waits: true },
    { name: 'a server error (500) that is not JSON', answer: () => ({ status: 500, json: async () => { throw new SyntaxError('Unexpected token'); } }), waits: true },
    { name: 'an answer without a list', answer: () => json(200, { ok: true, m: 'x' }), waits: true },
    { name: 'no answer', answer: () => { throw new TypeError('Failed to fetch'); }, waits: true },
    { name: 'an empty list, the long read ran out', answer: () => json(200, { ok: true, m: [] }), waits: false },
  ];
  // A page that reads in a tight loop is held after this many reads, so that the test ends.
  const HELD_AFTER = 20;
  for (const c of cases) {
    let reads = 0;
    const read = () => (++reads > HELD_AFTER ? new Promise(() => {}) : c.answer());
    const page = capturePage({ capture: async () => new FakeMediaStream([screen()]), read });
    await settle();
    if (!c.waits) {
      assert.equal(reads, HELD_AFTER + 1, `${c.name}: read again at once`);
      continue;
    }
    assert.equal(reads, 1, `${c.name}: one read, then a wait`);
    page.timers.advance(999);
    await settle();
    assert.equal(reads, 1, `${c.name}: not before 1 s`);
    for (let second = 1; second <= 3; second++) {
      page.timers.advance(second === 1 ? 1 : 1000);
      await settle();
      assert.equal(reads, 1 + second, `${c.name}: one read a second`);
    }
  }
});
