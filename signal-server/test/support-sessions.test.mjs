import { test } from 'node:test';
import assert from 'node:assert/strict';
import { serverFor, Peer, registeredHost, joining, acceptedSession, freshId } from './support.mjs';

const OFFER = { sdp: { type: 'offer', sdp: 'v=0\r\n' } };
const CANDIDATE = { ice: { candidate: 'candidate:1 1 udp 1 198.18.0.1 5000 typ host', sdpMid: '0' } };

test('support requests and sessions', async (t) => {
  const scenarios = [
    {
      name: 'an ID that is not registered answers "offline"',
      run: async (server, id) => {
        const tech = await joining(server, id);
        await tech.expect('offline');
        await tech.expectClosed();
      },
    },
    {
      name: 'a request reaches the host with a fresh sid, the name, the password as typed and an ICE list',
      run: async (server, id) => {
        const host = await registeredHost(server, id, { name: 'Reception' });
        const tech = await joining(server, id, { name: 'Ana', pass: ' typed ' });
        const req = await host.expect('req', { name: 'Ana', pass: ' typed ', iceServers: [] });
        assert.match(req.sid, /^[A-Za-z0-9_-]{16,}$/);
        await tech.expect('waiting', { timeout: 60 });
        const other = await joining(server, id, { name: 'Beto' });
        const second = await host.expect('req', { name: 'Beto' });
        assert.notEqual(second.sid, req.sid);
        await other.expect('waiting');
      },
    },
    {
      name: 'accepted: the technician gets the host name, then signals pass both ways by sid',
      run: async (server, id) => {
        const host = await registeredHost(server, id, { name: 'Reception' });
        const tech = await joining(server, id);
        const { sid } = await host.expect('req');
        await tech.expect('waiting');
        host.send({ t: 'answer', sid, ok: true });
        await tech.expect('accepted', { name: 'Reception', iceServers: [] });
        host.send({ t: 'signal', sid, data: OFFER });
        await tech.expect('signal', { data: OFFER });
        tech.send({ t: 'signal', data: CANDIDATE });
        await host.expect('signal', { sid, data: CANDIDATE });
        tech.send({ t: 'signal', data: { relay: 1 } });
        await host.expect('signal', { sid, data: { relay: 1 } });
      },
    },
    {
      name: 'signals before acceptance and answers for unknown sids go nowhere',
      run: async (server, id) => {
        const host = await registeredHost(server, id);
        const tech = await joining(server, id);
        const { sid } = await host.expect('req');
        await tech.expect('waiting');
        tech.send({ t: 'signal', data: OFFER });
        host.send({ t: 'signal', sid, data: OFFER });
        host.send({ t: 'answer', sid: 'not-a-sid', ok: true });
        await host.quiet();
        await tech.quiet();
      },
    },
    {
      name: 'a host cannot answer or signal for another host\'s request',
      run: async (server, id) => {
        const host = await registeredHost(server, id);
        const stranger = await registeredHost(server, freshId());
        const tech = await joining(server, id);
        const { sid } = await host.expect('req');
        await tech.expect('waiting');
        stranger.send({ t: 'answer', sid, ok: true });
        stranger.send({ t: 'bye', sid, why: 'bye' });
        await tech.quiet();
        host.send({ t: 'answer', sid, ok: true });
        await tech.expect('accepted');
      },
    },
    {
      name: 'cancel before acceptance reaches the host as "cancel"',
      run: async (server, id) => {
        const host = await registeredHost(server, id);
        const tech = await joining(server, id);
        const { sid } = await host.expect('req');
        await tech.expect('waiting');
        tech.send({ t: 'cancel', why: 'bye' });
        await host.expect('cancel', { sid });
        await tech.expectClosed();
        host.send({ t: 'answer', sid, ok: true }); // too late: nothing happens
        await host.quiet();
      },
    },
    {
      name: 'a technician socket that closes before acceptance cancels the request',
      run: async (server, id) => {
        const host = await registeredHost(server, id);
        const tech = await joining(server, id);
        const { sid } = await host.expect('req');
        await tech.close();
        await host.expect('cancel', { sid });
      },
    },
    {
      name: '"bye" from the technician reaches the host as "left" with the reason',
      run: async (server, id) => {
        const { host, tech, sid } = await acceptedSession(server, id);
        tech.send({ t: 'bye', why: 'stopped' });
        await host.expect('left', { sid, reason: 'stopped' });
        await tech.expectClosed();
      },
    },
    {
      name: 'a technician socket that closes after acceptance is reported as "ended"',
      run: async (server, id) => {
        const { host, tech, sid } = await acceptedSession(server, id);
        await tech.close();
        await host.expect('ended', { sid, reason: 'closed' });
      },
    },
    {
      name: '"bye" from the host reaches the technician as "ended" with the reason',
      run: async (server, id) => {
        const { host, tech, sid } = await acceptedSession(server, id);
        host.send({ t: 'bye', sid, why: 'failed' });
        await tech.expect('ended', { reason: 'failed' });
        await tech.expectClosed();
        host.send({ t: 'signal', sid, data: OFFER }); // the sid is gone
        await host.quiet();
      },
    },
    {
      name: 'an unknown "bye" reason reaches the other side as "bye"',
      run: async (server, id) => {
        const { host, tech, sid } = await acceptedSession(server, id);
        host.send({ t: 'bye', sid, why: '<script>' });
        await tech.expect('ended', { reason: 'bye' });
      },
    },
    {
      name: 'the host going away mid-session ends it with "hostgone"',
      run: async (server, id) => {
        const { host, tech } = await acceptedSession(server, id);
        const pending = await joining(server, id);
        await host.expect('req');
        await pending.expect('waiting');
        await host.close();
        await tech.expect('ended', { reason: 'hostgone' });
        await pending.expect('ended', { reason: 'hostgone' });
        await tech.expectClosed();
        await pending.expectClosed();
      },
    },
    {
      name: 'a replaced host ends its requests with "hostgone"; the new socket starts clean',
      run: async (server, id) => {
        const { host, tech } = await acceptedSession(server, id);
        const again = await registeredHost(server, id);
        await host.expect('replaced');
        await tech.expect('ended', { reason: 'hostgone' });
        await again.quiet();
      },
    },
    {
      name: 'a second "join" on the same socket is ignored',
      run: async (server, id) => {
        const host = await registeredHost(server, id);
        const tech = await joining(server, id);
        await host.expect('req');
        await tech.expect('waiting');
        tech.send({ t: 'join', name: 'Again', pass: '' });
        await host.quiet();
      },
    },
  ];
  for (const s of scenarios) {
    await t.test(s.name, async (st) => {
      const server = await serverFor(st);
      await s.run(server, freshId());
    });
  }
});

test('the host\'s refusals reach the technician as "denied" with the reason', async (t) => {
  const server = await serverFor(t);
  const id = freshId();
  const host = await registeredHost(server, id);
  const cases = [
    ['busy', 'busy'], ['unavailable', 'unavailable'], ['timeout', 'timeout'], ['denied', 'denied'],
    ['cancelled', 'cancelled'], ['badkey', 'badkey'], [undefined, 'denied'], ['whatever', 'denied'],
    ['r'.repeat(5000), 'denied'],
  ];
  for (const [given, passed] of cases) {
    const tech = await joining(server, id, { pass: 'guess' });
    const { sid } = await host.expect('req');
    await tech.expect('waiting');
    host.send({ t: 'answer', sid, ok: false, ...(given ? { reason: given } : {}) });
    await tech.expect('denied', { reason: passed });
    await tech.expectClosed();
  }
});

test('an unanswered request is given up by the server after the announced wait', async (t) => {
  const server = await serverFor(t, { waitSecs: 1, graceMs: 100 });
  const id = freshId();
  const host = await registeredHost(server, id);
  const tech = await joining(server, id);
  const { sid } = await host.expect('req');
  await tech.expect('waiting', { timeout: 1 });
  await tech.expect('denied', { reason: 'timeout' });
  await host.expect('cancel', { sid });
});

test('a host holds a bounded number of requests; beyond it technicians get "busy"', async (t) => {
  const server = await serverFor(t, { maxRequestsPerHost: 2, waitingLimit: 10 });
  const id = freshId();
  const host = await registeredHost(server, id);
  for (let i = 0; i < 2; i++) {
    const tech = await joining(server, id);
    await tech.expect('waiting');
    await host.expect('req');
  }
  const third = await joining(server, id);
  await third.expect('busy');
  await host.quiet();
});

test('wrong passwords up to the lock, counted per ID', async (t) => {
  const lines = [];
  const server = await serverFor(t, { passwordLimit: 3, lockMs: 90 * 1000, log: (l) => lines.push(l) });
  const id = freshId();
  const host = await registeredHost(server, id);
  const guess = async (pass) => {
    const tech = await joining(server, id, { pass });
    const { sid, pass: given } = await host.expect('req');
    assert.equal(given, pass);
    await tech.expect('waiting');
    host.send({ t: 'answer', sid, ok: false, reason: 'badkey' });
    return tech;
  };
  for (const pass of ['first-guess', 'second-guess']) {
    await (await guess(pass)).expect('denied', { reason: 'badkey' });
  }
  // The third wrong password locks the ID: both sides hear of it, with the minutes.
  const third = await guess('third-guess');
  await third.expect('locked', { mins: 2 });
  await host.expect('locked', { mins: 2 });
  // Further password requests are refused before they reach the host.
  const fourth = await joining(server, id, { pass: 'right-one' });
  await fourth.expect('locked', { mins: 2 });
  await fourth.expectClosed();
  await host.quiet();
  // A request without a password still reaches the person at the PC, who must accept it.
  const attended = await joining(server, id);
  await host.expect('req', { pass: '' });
  await attended.expect('waiting');
  // Passwords and keys never reach the log.
  assert.ok(lines.length > 0);
  for (const line of lines) assert.ok(!/guess|right-one|key-of/.test(line), line);
});

test('wrong passwords counted per source address, across IDs', async (t) => {
  const server = await serverFor(t, { passwordLimit: 100, addressPasswordLimit: 2, lockMs: 60 * 1000 });
  const ids = [freshId(), freshId(), freshId()];
  const hosts = await Promise.all(ids.map((id) => registeredHost(server, id)));
  for (const i of [0, 1]) {
    const tech = await joining(server, ids[i], { pass: 'wrong' });
    const { sid } = await hosts[i].expect('req');
    await tech.expect('waiting');
    hosts[i].send({ t: 'answer', sid, ok: false, reason: 'badkey' });
    await tech.expect(i === 0 ? 'denied' : 'locked');
  }
  // The ID itself is not locked, so its host is not told; the address is.
  await hosts[1].quiet();
  const third = await joining(server, ids[2], { pass: 'wrong' });
  await third.expect('locked', { mins: 1 });
  await hosts[2].quiet();
});

test('behind a trusted proxy the address is the forwarded one', async (t) => {
  const server = await serverFor(t, { trustProxy: true, passwordLimit: 100, addressPasswordLimit: 1 });
  const [a, b] = [freshId(), freshId()];
  const hostA = await registeredHost(server, a);
  const hostB = await registeredHost(server, b);
  const tech = await joining(server, a, { pass: 'wrong', headers: { 'X-Forwarded-For': '203.0.113.7' } });
  const { sid } = await hostA.expect('req');
  await tech.expect('waiting');
  hostA.send({ t: 'answer', sid, ok: false, reason: 'badkey' });
  await tech.expect('locked');
  // Another client behind the same proxy is not locked by it.
  const other = await joining(server, b, { pass: 'x', headers: { 'X-Forwarded-For': '203.0.113.8' } });
  await hostB.expect('req');
  await other.expect('waiting');
});

test('the lock ends after its time, and a badkey without a typed password is not counted', async (t) => {
  const server = await serverFor(t, { passwordLimit: 1, lockMs: 400 });
  const id = freshId();
  const host = await registeredHost(server, id);
  // An older host may refuse a request without password as "badkey": that is no guess.
  const nopass = await joining(server, id);
  const first = await host.expect('req');
  await nopass.expect('waiting');
  host.send({ t: 'answer', sid: first.sid, ok: false, reason: 'badkey' });
  await nopass.expect('denied', { reason: 'badkey' });

  const wrong = await joining(server, id, { pass: 'wrong' });
  const second = await host.expect('req');
  await wrong.expect('waiting');
  host.send({ t: 'answer', sid: second.sid, ok: false, reason: 'badkey' });
  await wrong.expect('locked', { mins: 1 });
  await host.expect('locked');
  await new Promise((resolve) => setTimeout(resolve, 500));
  const later = await joining(server, id, { pass: 'right' });
  await host.expect('req');
  await later.expect('waiting');
});
