// Attacks on the server from one client address, each held by its limit, and the everyday
// flows that the same limits must leave alone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { limitAddress } from '../src/addresses.mjs';
import {
  serverFor, Peer, registeredHost, joining, acceptedSession, keyOf, freshId,
} from './support.mjs';

const TRY_LATER = 1013;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const from = (address) => ({ 'X-Forwarded-For': address });

// What a "hello" for `id` gets: the type of the first frame, or the close code when the socket
// closes without one.
async function helloOutcome(server, id, { key = keyOf(id), headers } = {}) {
  const host = await Peer.open(server, `/host/${id}`, headers);
  host.send({ t: 'hello', key, name: 'PC' });
  const frame = await host.next().catch(() => null);
  if (!frame) return host.closed;
  host.ws.terminate();
  return frame.t;
}

// Technicians to `ids` whose "join" frames all leave at once: [{ tech, id, first }], `first`
// being the type of the first frame each got.
async function joinAtOnce(server, ids, { pass = '', headers } = {}) {
  const techs = await Promise.all(ids.map((id) => Peer.open(server, `/join/${id}`, headers)));
  for (const tech of techs) tech.send({ t: 'join', name: 'Tech', pass });
  const firsts = await Promise.all(techs.map((tech) => tech.next()));
  return techs.map((tech, i) => ({ tech, id: ids[i], first: firsts[i].t }));
}

// The "req" frames a host has got by now and gets within a short while.
async function requestsAt(host, expected) {
  const reqs = [];
  for (let i = 0; i < expected; i++) reqs.push(await host.expect('req'));
  await host.quiet();
  return reqs;
}

const tally = (answers) => answers.reduce((out, a) => ({ ...out, [a.first]: (out[a.first] ?? 0) + 1 }), {});

test('a flood of new IDs never pushes an owner out of a full table to let another key take its ID', async (t) => {
  const server = await serverFor(t, { maxIds: 100, newIdLimit: 1000 });
  const victim = freshId();
  await (await registeredHost(server, victim)).close();
  const outcomes = [];
  for (let i = 0; i < 101; i++) {
    outcomes.push(await helloOutcome(server, String(300000000 + i), { key: 'j'.repeat(64) }));
  }
  // 99 fit beside the victim; the rest wait, closed without an answer.
  assert.deepEqual(outcomes.slice(0, 99), Array(99).fill('ready'));
  assert.deepEqual(outcomes.slice(99), [TRY_LATER, TRY_LATER]);
  assert.equal(await helloOutcome(server, victim, { key: 't'.repeat(64) }), 'taken');
  assert.equal(await helloOutcome(server, victim), 'ready');
});

test('new IDs are limited per address; a host registering again is not', async (t) => {
  const server = await serverFor(t, { newIdLimit: 3, newIdMs: 60 * 1000, trustProxy: true });
  const office = from('198.51.100.4');
  const ids = [freshId(), freshId(), freshId()];
  for (const id of ids) assert.equal(await helloOutcome(server, id, { headers: office }), 'ready');
  const cases = [
    ['a fourth new ID from that address waits', freshId(), office, TRY_LATER],
    ['and again when it retries', freshId(), office, TRY_LATER],
    ['an owner reconnecting after a drop is welcome', ids[0], office, 'ready'],
    ['and so is every further reconnection', ids[0], office, 'ready'],
    ['another owner of that address too', ids[2], office, 'ready'],
    ['a new ID from another address is welcome', freshId(), from('198.51.100.5'), 'ready'],
    ['an IPv6 address counts by its /64', freshId(), from('2001:db8:7:1::a'), 'ready'],
    ['', freshId(), from('2001:db8:7:1::b'), 'ready'],
    ['', freshId(), from('2001:db8:7:1:ffff::1'), 'ready'],
    ['a fourth in that /64 waits', freshId(), from('2001:db8:7:1:1:2:3:4'), TRY_LATER],
    ['the next /64 is another subscriber', freshId(), from('2001:db8:7:2::a'), 'ready'],
  ];
  for (const [name, id, headers, expected] of cases) {
    assert.equal(await helloOutcome(server, id, { headers }), expected, name);
  }
});

test('password guesses sent at once on many sockets are no more than the limit allows', async (t) => {
  const cases = [
    { name: '16 guesses at one ID', limits: {}, ids: 1, sockets: 16, reach: 5 },
    { name: 'a lower limit for the ID', limits: { passwordLimit: 3 }, ids: 1, sockets: 16, reach: 3 },
    { name: '16 guesses spread over 8 IDs, held by the address limit', limits: { addressPasswordLimit: 4 }, ids: 8, sockets: 16, reach: 4 },
  ];
  for (const c of cases) {
    await t.test(c.name, async (st) => {
      const server = await serverFor(st, c.limits);
      const ids = Array.from({ length: c.ids }, () => freshId());
      const hosts = await Promise.all(ids.map((id) => registeredHost(server, id)));
      const targets = Array.from({ length: c.sockets }, (_, i) => ids[i % ids.length]);
      const answers = await joinAtOnce(server, targets, { pass: 'guess' });
      assert.deepEqual(tally(answers), { waiting: c.reach, busy: c.sockets - c.reach });
      // Each host got exactly the requests that were told "waiting"; all are wrong guesses.
      for (const [i, host] of hosts.entries()) {
        const admitted = answers.filter((a) => a.id === ids[i] && a.first === 'waiting').length;
        for (const { sid } of await requestsAt(host, admitted)) host.send({ t: 'answer', sid, ok: false, reason: 'badkey' });
      }
      // The last wrong answer locked: nothing more reaches a host with a password.
      const waited = answers.filter((a) => a.first === 'waiting');
      const finals = await Promise.all(waited.map((a) => a.tech.next()));
      assert.equal(finals.filter((f) => f.t === 'locked').length, 1, JSON.stringify(finals));
      const later = await joining(server, ids[0], { pass: 'right' });
      await later.expect('locked');
    });
  }
});

test('a password request holds its place only until the host answers it', async (t) => {
  const server = await serverFor(t, { passwordLimit: 2 });
  const id = freshId();
  const host = await registeredHost(server, id);
  const answers = await joinAtOnce(server, [id, id, id], { pass: 'right' });
  assert.deepEqual(tally(answers), { waiting: 2, busy: 1 });
  const [first] = await requestsAt(host, 2);
  host.send({ t: 'answer', sid: first.sid, ok: true }); // a right password counts nothing
  const next = await joining(server, id, { pass: 'right' });
  await next.expect('waiting');
  await host.expect('req');
  // A technician who gives up frees the place as well.
  const [third] = await joinAtOnce(server, [id], { pass: 'right' });
  assert.equal(third.first, 'busy');
  await next.close();
  await host.expect('cancel');
  const last = await joining(server, id, { pass: 'right' });
  await last.expect('waiting');
});

test('one address holds few of a host\'s slots and cannot flood its person with requests', async (t) => {
  const server = await serverFor(t, { requestLimit: 6, requestLimitMs: 60 * 1000, trustProxy: true });
  const [id, otherId] = [freshId(), freshId()];
  const host = await registeredHost(server, id);
  const other = await registeredHost(server, otherId);
  const squatter = from('203.0.113.9');
  // 16 sockets at once: two wait at the host, the rest are told "busy".
  const answers = await joinAtOnce(server, Array(16).fill(id), { headers: squatter });
  assert.deepEqual(tally(answers), { waiting: 2, busy: 14 });
  await requestsAt(host, 2);
  // A real technician elsewhere still reaches the person, and the squatter another ID.
  const [real] = await joinAtOnce(server, [id], { headers: from('203.0.113.10') });
  assert.equal(real.first, 'waiting');
  const [elsewhere] = await joinAtOnce(server, [otherId], { headers: squatter });
  assert.equal(elsewhere.first, 'waiting');
  await requestsAt(host, 1);
  await requestsAt(other, 1);
  // Requests withdrawn one after another: only the limit ever reaches the person.
  for (const { tech } of answers) tech.ws.terminate();
  await host.expect('cancel');
  await host.expect('cancel');
  const outcomes = [];
  for (let i = 0; i < 10; i++) {
    const [{ tech, first }] = await joinAtOnce(server, [id], { headers: squatter });
    outcomes.push(first);
    if (first !== 'waiting') continue;
    await host.expect('req');
    await tech.close();
    await host.expect('cancel');
  }
  assert.deepEqual(outcomes, [...Array(4).fill('waiting'), ...Array(6).fill('busy')]);
  await host.quiet();
  // A password request is held by the password limits instead.
  const [withPassword] = await joinAtOnce(server, [id], { pass: 'secret', headers: squatter });
  assert.equal(withPassword.first, 'waiting');
});

test('the request limit ends after its time', async (t) => {
  const server = await serverFor(t, { requestLimit: 1, requestLimitMs: 300 });
  const id = freshId();
  const host = await registeredHost(server, id);
  const first = await joining(server, id);
  await first.expect('waiting');
  await host.expect('req');
  await first.close();
  await host.expect('cancel');
  const second = await joining(server, id);
  await second.expect('busy');
  await pause(400);
  const third = await joining(server, id);
  await third.expect('waiting');
});

test('group-call codes cannot be probed: an address that keeps missing hears "notfound" for every code', async (t) => {
  const server = await serverFor(t, { codeProbeLimit: 5, codeProbeMs: 60 * 1000, trustProxy: true });
  const creator = await Peer.open(server, '/call/REAL42', from('192.0.2.1'));
  creator.send({ t: 'join', name: 'Ana', create: true });
  await creator.expect('welcome');
  const prober = from('192.0.2.66');
  const probe = async (code, create = false, headers = prober) => {
    const peer = await Peer.open(server, `/call/${code}`, headers);
    peer.send({ t: 'join', name: 'P', create });
    const { t: answer } = await peer.next();
    await peer.close();
    return answer;
  };
  // Joining a call that exists does not count, however often.
  for (let i = 0; i < 6; i++) assert.equal(await probe('REAL42'), 'welcome');
  const cases = [
    ['four unknown codes', ['AAAA01', 'AAAA02', 'AAAA03', 'AAAA04'].map((c) => [c, false]), 'notfound'],
    ['a new call counts as well', [['NEW001', true]], 'welcome'],
    ['then the real code answers "notfound"', [['REAL42', false]], 'notfound'],
    ['and so does "create"', [['NEW002', true]], 'notfound'],
  ];
  for (const [name, probes, expected] of cases) {
    for (const [code, create] of probes) assert.equal(await probe(code, create), expected, name);
  }
  assert.equal(await probe('REAL42', false, from('192.0.2.67')), 'welcome', 'another address');
});

test('at their defaults the limits leave everyday use from one address alone', async (t) => {
  const flows = [
    ['a technician asks again and again, and the person answers each time', async (server) => {
      const id = freshId();
      const host = await registeredHost(server, id);
      for (const reason of ['timeout', 'denied', 'busy', 'unavailable', 'timeout', 'denied', 'cancelled', 'denied']) {
        const tech = await joining(server, id);
        const { sid } = await host.expect('req');
        await tech.expect('waiting');
        host.send({ t: 'answer', sid, ok: false, reason });
        await tech.expect('denied', { reason });
      }
      const { tech } = await acceptedSession(server, id);
      await tech.close();
    }],
    ['unattended sessions one after another with the right password', async (server) => {
      const id = freshId();
      const host = await registeredHost(server, id);
      for (let i = 0; i < 12; i++) {
        const tech = await joining(server, id, { pass: 'right' });
        const { sid } = await host.expect('req');
        await tech.expect('waiting');
        host.send({ t: 'answer', sid, ok: true });
        await tech.expect('accepted');
        tech.send({ t: 'bye', why: 'bye' });
        await host.expect('left', { sid });
      }
    }],
    ['a mistyped password four times, then the right one', async (server) => {
      const id = freshId();
      const host = await registeredHost(server, id);
      for (const pass of ['rihgt', 'righ', 'Right', 'right ', 'right']) {
        const tech = await joining(server, id, { pass });
        const { sid } = await host.expect('req');
        await tech.expect('waiting');
        const ok = pass === 'right';
        host.send(ok ? { t: 'answer', sid, ok } : { t: 'answer', sid, ok, reason: 'badkey' });
        await tech.expect(ok ? 'accepted' : 'denied');
      }
    }],
    ['a host reconnecting after every drop', async (server) => {
      const id = freshId();
      for (let i = 0; i < 40; i++) assert.equal(await helloOutcome(server, id), 'ready');
    }],
    ['a test bench registering two dozen fresh PCs, each asked once', async (server) => {
      for (let i = 0; i < 24; i++) {
        const { host, tech } = await acceptedSession(server, freshId());
        await tech.close();
        await host.close();
      }
    }],
    ['group calls made and joined one after another', async (server) => {
      for (let i = 0; i < 12; i++) {
        const code = `GRP${String(i).padStart(3, '0')}`;
        const a = await Peer.open(server, `/call/${code}`);
        a.send({ t: 'join', name: 'A', create: true });
        await a.expect('welcome');
        const b = await Peer.open(server, `/call/${code}`);
        b.send({ t: 'join', name: 'B' });
        await b.expect('welcome');
        await a.close();
        await b.close();
      }
    }],
  ];
  for (const [name, run] of flows) {
    await t.test(name, async (st) => run(await serverFor(st)));
  }
});

test('the address the limits count', () => {
  const cases = [
    ['127.0.0.1', '127.0.0.1'],
    ['::ffff:127.0.0.1', '127.0.0.1'],
    ['::FFFF:192.0.2.1', '192.0.2.1'],
    ['::1', '0:0:0:0::/64'],
    ['2001:db8::1', '2001:db8:0:0::/64'],
    ['2001:0DB8:0000:0001:aaaa::1', '2001:db8:0:1::/64'],
    ['2001:db8:0:1:ffff:ffff:ffff:ffff', '2001:db8:0:1::/64'],
    ['fe80::1%eth0', 'fe80:0:0:0::/64'],
    ['64:ff9b::192.0.2.1', '64:ff9b:0:0::/64'],
    ['::', '0:0:0:0::/64'],
    ['unknown', 'unknown'],
    ['x'.repeat(500), 'x'.repeat(64)],
    ['', ''],
  ];
  for (const [address, expected] of cases) assert.equal(limitAddress(address), expected, address);
});
