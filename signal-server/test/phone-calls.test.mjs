import { test } from 'node:test';
import assert from 'node:assert/strict';
import { serverFor, registeredHost, freshId, calling, ringing, answered } from './support.mjs';

const OFFER = { sdp: { type: 'offer', sdp: 'v=0\r\n' } };
const ANSWER = { sdp: { type: 'answer', sdp: 'v=0\r\n' } };

test('phone calls', async (t) => {
  const scenarios = [
    {
      name: 'the ring reaches the host with a fresh cid, the caller\'s name and ID and an ICE list',
      run: async (server, id) => {
        const host = await registeredHost(server, id);
        const caller = await calling(server, id, { name: 'Marta', from: '987654321' });
        const ring = await host.expect('ring', { name: 'Marta', from: '987654321', iceServers: [] });
        assert.match(ring.cid, /^[A-Za-z0-9_-]{16,}$/);
        await caller.expect('ringing', { timeout: 45 });
      },
    },
    {
      name: 'a malformed caller ID is passed on as empty',
      run: async (server, id) => {
        const host = await registeredHost(server, id);
        await calling(server, id, { from: 'not an id' });
        await host.expect('ring', { from: '' });
        await calling(server, id, { from: '1'.repeat(500) });
        await host.expect('ring', { from: '' });
      },
    },
    {
      name: 'answered: signals pass as "signal" on the caller side and "csignal" on the host side',
      run: async (server, id) => {
        const { host, caller, cid } = await answered(server, id);
        caller.send({ t: 'signal', data: OFFER });
        await host.expect('csignal', { cid, data: OFFER });
        host.send({ t: 'csignal', cid, data: ANSWER });
        await caller.expect('signal', { data: ANSWER });
      },
    },
    {
      name: 'no signalling passes before the answer',
      run: async (server, id) => {
        const { host, caller, cid } = await ringing(server, id);
        caller.send({ t: 'signal', data: OFFER });
        host.send({ t: 'csignal', cid, data: ANSWER });
        await host.quiet();
        await caller.quiet();
      },
    },
    {
      name: 'the caller hangs up an answered call: "hangup" to the host',
      run: async (server, id) => {
        const { host, caller, cid } = await answered(server, id);
        caller.send({ t: 'hangup' });
        await host.expect('hangup', { cid });
        await caller.expectClosed();
      },
    },
    {
      name: 'the host hangs up: "hangup" to the caller',
      run: async (server, id) => {
        const { host, caller, cid } = await answered(server, id);
        host.send({ t: 'hangup', cid });
        await caller.expect('hangup');
        await caller.expectClosed();
      },
    },
    {
      name: 'the caller gives up while ringing: "ringcancel" to the host',
      run: async (server, id) => {
        const { host, caller, cid } = await ringing(server, id);
        caller.send({ t: 'hangup' });
        await host.expect('ringcancel', { cid });
        host.send({ t: 'ringans', cid, ok: true }); // too late
        await host.quiet();
      },
    },
    {
      name: 'a caller socket that closes while ringing is a "ringcancel"',
      run: async (server, id) => {
        const { host, caller, cid } = await ringing(server, id);
        await caller.close();
        await host.expect('ringcancel', { cid });
      },
    },
    {
      name: 'a caller socket that closes after the answer leaves the call to the two PCs',
      run: async (server, id) => {
        const { host, caller } = await answered(server, id);
        await caller.close();
        await host.quiet();
      },
    },
    {
      name: 'an ID that is not registered answers "offline"',
      run: async (server, id) => {
        const caller = await calling(server, id);
        await caller.expect('offline');
        await caller.expectClosed();
      },
    },
    {
      name: 'the host going away while it rings is "offline" to the caller',
      run: async (server, id) => {
        const { host, caller } = await ringing(server, id);
        await host.close();
        await caller.expect('offline');
      },
    },
    {
      name: 'the host going away after the answer closes the caller\'s socket without a frame',
      run: async (server, id) => {
        const { host, caller } = await answered(server, id);
        await host.close();
        await caller.expectClosed();
        assert.deepEqual(caller.frames, []);
      },
    },
    {
      name: 'another host cannot answer the call',
      run: async (server, id) => {
        const { caller, cid } = await ringing(server, id);
        const stranger = await registeredHost(server, freshId());
        stranger.send({ t: 'ringans', cid, ok: true });
        stranger.send({ t: 'hangup', cid });
        await caller.quiet();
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

test('a declined call reaches the caller with the callee\'s reason', async (t) => {
  const server = await serverFor(t);
  const id = freshId();
  const host = await registeredHost(server, id);
  const cases = [
    ['declined', 'declined'], ['busy', 'busy'], ['timeout', 'timeout'], ['unavailable', 'unavailable'],
    [undefined, 'declined'], ['limit', 'declined'], ['r'.repeat(5000), 'declined'],
  ];
  for (const [given, passed] of cases) {
    const caller = await calling(server, id);
    const { cid } = await host.expect('ring');
    await caller.expect('ringing');
    host.send({ t: 'ringans', cid, ok: false, ...(given ? { reason: given } : {}) });
    await caller.expect('declined', { reason: passed });
    await caller.expectClosed();
  }
});

test('an unanswered call is given up by the server after the announced ring time', async (t) => {
  const server = await serverFor(t, { ringSecs: 1, graceMs: 100 });
  const id = freshId();
  const host = await registeredHost(server, id);
  const caller = await calling(server, id);
  const { cid } = await host.expect('ring');
  await caller.expect('ringing', { timeout: 1 });
  await caller.expect('declined', { reason: 'timeout' });
  await host.expect('ringcancel', { cid });
});

test('too many calls from one address to one ID are declined with "limit"', async (t) => {
  const server = await serverFor(t, { ringLimit: 2 });
  const id = freshId();
  const host = await registeredHost(server, id);
  for (let i = 0; i < 2; i++) {
    const caller = await calling(server, id);
    await caller.expect('ringing');
    const { cid } = await host.expect('ring');
    caller.send({ t: 'hangup' });
    await host.expect('ringcancel', { cid });
  }
  const third = await calling(server, id);
  await third.expect('declined', { reason: 'limit' });
  await host.quiet();
  // Other IDs can still be called.
  const other = freshId();
  const otherHost = await registeredHost(server, other);
  const caller = await calling(server, other);
  await otherHost.expect('ring');
  await caller.expect('ringing');
});
