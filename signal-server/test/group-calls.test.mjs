import { test } from 'node:test';
import assert from 'node:assert/strict';
import { serverFor, Peer } from './support.mjs';

const CODE = 'K7QX2M';
const OFFER = { sdp: { type: 'offer', sdp: 'v=0\r\n' } };

async function member(server, name, create, code = CODE) {
  const peer = await Peer.open(server, `/call/${code}`);
  peer.send({ t: 'join', name, create });
  return peer;
}

// A call with members named `names` (the first creates it), each past its "welcome" and the
// others' "peer-join": [{ peer, id }].
async function callWith(server, names) {
  const members = [];
  for (const [i, name] of names.entries()) {
    const peer = await member(server, name, i === 0);
    const { id } = await peer.expect('welcome');
    for (const m of members) await m.peer.expect('peer-join', { peer: { id, name } });
    members.push({ peer, id, name });
  }
  return members;
}

test('group calls', async (t) => {
  const scenarios = [
    {
      name: 'the creator is the host; a joiner is welcomed with the members present, the others hear of it',
      run: async (server) => {
        const ana = await member(server, 'Ana', true);
        const welcomeAna = await ana.expect('welcome', { peers: [], iceServers: [] });
        assert.equal(welcomeAna.host, welcomeAna.id);
        const beto = await member(server, 'Beto', false);
        const welcomeBeto = await beto.expect('welcome', {
          host: welcomeAna.id, peers: [{ id: welcomeAna.id, name: 'Ana' }],
        });
        assert.notEqual(welcomeBeto.id, welcomeAna.id);
        await ana.expect('peer-join', { peer: { id: welcomeBeto.id, name: 'Beto' } });
      },
    },
    {
      name: 'joining a call that does not exist answers "notfound"',
      run: async (server) => {
        const peer = await member(server, 'Ana', false, 'NOPE42');
        await peer.expect('notfound');
        await peer.expectClosed();
      },
    },
    {
      name: '"signal" goes only to the member named in `to`, with the sender\'s id and name',
      run: async (server) => {
        const [a, b, c] = await callWith(server, ['Ana', 'Beto', 'Caro']);
        c.peer.send({ t: 'signal', to: a.id, data: OFFER });
        await a.peer.expect('signal', { from: c.id, name: 'Caro', data: OFFER });
        c.peer.send({ t: 'signal', to: 'm999', data: OFFER }); // nobody
        c.peer.send({ t: 'signal', to: c.id, data: OFFER }); // itself
        await b.peer.quiet();
        await c.peer.quiet();
      },
    },
    {
      name: '"state" goes to every other member with the sender\'s id',
      run: async (server) => {
        const [a, b, c] = await callWith(server, ['Ana', 'Beto', 'Caro']);
        b.peer.send({ t: 'state', talk: true, muted: false });
        await a.peer.expect('state', { id: b.id, talk: true, muted: false });
        await c.peer.expect('state', { id: b.id, talk: true, muted: false });
        await b.peer.quiet();
      },
    },
    {
      name: 'a ninth member gets "full"',
      run: async (server) => {
        const members = await callWith(server, ['1', '2', '3', '4', '5', '6', '7', '8']);
        const ninth = await member(server, '9', false);
        await ninth.expect('full');
        await ninth.expectClosed();
        for (const m of members) await m.peer.quiet(0);
      },
    },
    {
      name: 'the host kicks a member: it gets "kicked", the others "peer-leave"',
      run: async (server) => {
        const [a, b, c] = await callWith(server, ['Ana', 'Beto', 'Caro']);
        a.peer.send({ t: 'kick', id: b.id });
        await b.peer.expect('kicked');
        await b.peer.expectClosed();
        await a.peer.expect('peer-leave', { id: b.id, host: a.id });
        await c.peer.expect('peer-leave', { id: b.id, host: a.id });
      },
    },
    {
      name: 'only the host may kick, and not itself',
      run: async (server) => {
        const [a, b, c] = await callWith(server, ['Ana', 'Beto', 'Caro']);
        b.peer.send({ t: 'kick', id: c.id });
        a.peer.send({ t: 'kick', id: a.id });
        for (const m of [a, b, c]) await m.peer.quiet();
      },
    },
    {
      name: 'the host leaving hands the call to the earliest other member',
      run: async (server) => {
        const [a, b, c] = await callWith(server, ['Ana', 'Beto', 'Caro']);
        await a.peer.close();
        await b.peer.expect('peer-leave', { id: a.id, host: b.id });
        await c.peer.expect('peer-leave', { id: a.id, host: b.id });
        b.peer.send({ t: 'kick', id: c.id }); // the new host may kick
        await c.peer.expect('kicked');
      },
    },
    {
      name: 'a member leaving keeps the host; the last one leaving ends the call',
      run: async (server) => {
        const [a, b] = await callWith(server, ['Ana', 'Beto']);
        await b.peer.close();
        await a.peer.expect('peer-leave', { id: b.id, host: a.id });
        await a.peer.close();
        const late = await member(server, 'Late', false);
        await late.expect('notfound');
      },
    },
    {
      name: 'joining with create true while the call exists joins it',
      run: async (server) => {
        const [a] = await callWith(server, ['Ana']);
        const again = await member(server, 'Beto', true);
        await again.expect('welcome', { host: a.id, peers: [{ id: a.id, name: 'Ana' }] });
      },
    },
    {
      name: 'calls with other codes are apart',
      run: async (server) => {
        const [a] = await callWith(server, ['Ana']);
        const other = await member(server, 'Beto', true, 'ZZZZ99');
        await other.expect('welcome', { peers: [] });
        await a.peer.quiet();
      },
    },
  ];
  for (const s of scenarios) {
    await t.test(s.name, async (st) => {
      const server = await serverFor(st);
      await s.run(server);
    });
  }
});
