import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  serverFor, Peer, registeredHost, joining, acceptedSession, ringing, answered, freshId,
} from './support.mjs';

const EMPTY = { connections: 0, registered: 0, requests: 0, phoneCalls: 0, groupCalls: 0 };

async function settled(server) {
  for (let i = 0; i < 100; i++) {
    if (server.stats().connections === 0) break;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  assert.deepEqual(server.stats(), EMPTY);
}

// Sockets closed at each step of each flow, in either order or cut off: the server keeps nothing.
test('a socket that closes at any step leaves no state behind', async (t) => {
  const steps = [
    ['host before hello', async (server) => [await Peer.open(server, `/host/${freshId()}`)]],
    ['technician before join', async (server) => [await Peer.open(server, `/join/${freshId()}`)]],
    ['pending request', async (server) => {
      const id = freshId();
      const host = await registeredHost(server, id);
      const tech = await joining(server, id);
      await host.expect('req');
      await tech.expect('waiting');
      return [host, tech];
    }],
    ['accepted session', async (server) => {
      const { host, tech } = await acceptedSession(server, freshId());
      return [host, tech];
    }],
    ['ringing call', async (server) => {
      const { host, caller } = await ringing(server, freshId());
      return [host, caller];
    }],
    ['answered call', async (server) => {
      const { host, caller } = await answered(server, freshId());
      return [host, caller];
    }],
    ['group call', async (server) => {
      const a = await Peer.open(server, '/call/CLEAN1');
      a.send({ t: 'join', name: 'A', create: true });
      await a.expect('welcome');
      const b = await Peer.open(server, '/call/CLEAN1');
      b.send({ t: 'join', name: 'B' });
      await b.expect('welcome');
      return [a, b];
    }],
  ];
  for (const [name, make] of steps) {
    for (const order of ['first opened first', 'last opened first', 'cut off without a close']) {
      await t.test(`${name}, ${order}`, async (st) => {
        const server = await serverFor(st);
        const peers = await make(server);
        if (order === 'last opened first') peers.reverse();
        for (const peer of peers) {
          if (order === 'cut off without a close') peer.ws.terminate();
          else await peer.close();
        }
        await settled(server);
      });
    }
  }
});
