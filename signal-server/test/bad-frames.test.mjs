import { test } from 'node:test';
import assert from 'node:assert/strict';
import { serverFor, Peer, registeredHost, joining, acceptedSession, freshId } from './support.mjs';

const OFFER = { sdp: { type: 'offer', sdp: 'v=0\r\n' } };

function nested(depth) {
  let value = { end: true };
  for (let i = 0; i < depth; i++) value = { inner: value };
  return value;
}

// Frames no socket takes: they are dropped and the socket goes on.
const BAD_ANYWHERE = [
  'not json',
  '',
  '[1,2]',
  'null',
  '42',
  '"text"',
  '{}',
  '{"t":5}',
  '{"t":"nope"}',
  '{"t":"__proto__"}',
  '{"t":"constructor"}',
  '{"t":"toString"}',
  '{"t":"hasOwnProperty"}',
  Buffer.from('{"t":"ping"}'), // binary frames are not frames
];

test('bad frames from either side of a session are dropped and the session goes on', async (t) => {
  const lines = [];
  const server = await serverFor(t, { log: (l) => lines.push(l) });
  const { host, tech, sid } = await acceptedSession(server, freshId());
  const fromHost = [
    ...BAD_ANYWHERE,
    { t: 'signal', sid, data: 'a text' },
    { t: 'signal', sid, data: [OFFER] },
    { t: 'signal', sid, data: null },
    { t: 'signal', sid },
    { t: 'signal', sid: 5, data: OFFER },
    { t: 'signal', sid, data: nested(50) },
    // Deep enough to overflow JSON.stringify when passed on (written by hand for that reason).
    `{"t":"signal","sid":"${sid}","data":${'{"a":'.repeat(10000)}1${'}'.repeat(10000)}}`,
    { t: 'signal', sid, data: { sdp: 'x'.repeat(70 * 1024) } }, // over the frame cap
    { t: 'answer', sid, ok: 'yes' },
    { t: 'bye', sid, why: 7 },
    { t: 'ringans', cid: sid, ok: 1 },
    { t: 'join', name: 'wrong socket' },
    { t: 'ring', name: 'wrong socket' },
  ];
  for (const frame of fromHost) host.send(frame);
  const fromTech = [
    ...BAD_ANYWHERE,
    { t: 'signal', data: 'a text' },
    { t: 'signal', data: nested(9) },
    { t: 'bye', why: { nested: true } },
    { t: 'cancel', why: 1 },
    { t: 'join', name: 5, pass: '' },
    { t: 'hello', key: 'k'.repeat(64) },
    { t: 'answer', sid, ok: true },
  ];
  for (const frame of fromTech) tech.send(frame);
  await host.quiet();
  await tech.quiet();
  host.send({ t: 'signal', sid, data: OFFER });
  await tech.expect('signal', { data: OFFER });
  tech.send({ t: 'signal', data: nested(7) }); // within the nesting allowed
  await host.expect('signal', { sid });
  assert.deepEqual(lines.filter((l) => l.includes('fault')), []);
});

test('bad frames on ring and call sockets are dropped and the calls go on', async (t) => {
  const server = await serverFor(t);
  const id = freshId();
  const host = await registeredHost(server, id);
  const caller = await Peer.open(server, `/ring/${id}`);
  for (const frame of [...BAD_ANYWHERE, { t: 'ring', name: 1 }, { t: 'ring', from: 123456789 }]) caller.send(frame);
  await host.quiet();
  caller.send({ t: 'ring', name: 'Ok', from: '' });
  await host.expect('ring');

  const a = await Peer.open(server, '/call/ABCDEF');
  for (const frame of [...BAD_ANYWHERE, { t: 'join', name: 'A', create: 'yes' }, { t: 'join', name: ['A'], create: true }]) a.send(frame);
  await a.quiet();
  a.send({ t: 'join', name: 'A', create: true });
  const { id: aId } = await a.expect('welcome');
  const b = await Peer.open(server, '/call/ABCDEF');
  b.send({ t: 'join', name: 'B' });
  const { id: bId } = await b.expect('welcome');
  await a.expect('peer-join');
  for (const frame of [
    { t: 'signal', to: aId, data: 'x' }, { t: 'signal', to: 1, data: OFFER }, { t: 'state', talk: 'yes' },
    { t: 'kick', id: 5 }, { t: 'kick' },
  ]) b.send(frame);
  await a.quiet();
  b.send({ t: 'signal', to: aId, data: OFFER });
  await a.expect('signal', { from: bId, data: OFFER });
});

test('names are cut to 64 characters without splitting a character', async (t) => {
  const server = await serverFor(t);
  const id = freshId();
  const host = await registeredHost(server, id, { name: `${'H'.repeat(63)}😀😀` });
  const tech = await joining(server, id, { name: `${'n'.repeat(63)}😀tail` });
  const req = await host.expect('req');
  assert.equal(req.name, `${'n'.repeat(63)}😀`);
  await tech.expect('waiting');
  host.send({ t: 'answer', sid: req.sid, ok: true });
  await tech.expect('accepted', { name: `${'H'.repeat(63)}😀` });
});

test('a frame beyond the socket limit closes that socket only', async (t) => {
  const server = await serverFor(t, { socketMax: 128 * 1024 });
  const id = freshId();
  const host = await registeredHost(server, id);
  const tech = await joining(server, id);
  const { sid } = await host.expect('req');
  tech.send(JSON.stringify({ t: 'signal', data: { sdp: 'x'.repeat(200 * 1024) } }));
  await tech.expectClosed();
  await host.expect('cancel', { sid });
  await joining(server, id);
  await host.expect('req');
});

test('a technician that stops reading is cut off once its unread frames pass the limit', async (t) => {
  const server = await serverFor(t, { maxBuffered: 256 * 1024 });
  const { host, tech, sid } = await acceptedSession(server, freshId());
  tech.ws._socket.pause();
  const big = { sdp: { type: 'offer', sdp: 'x'.repeat(60 * 1024) } };
  for (let i = 0; i < 400; i++) host.send({ t: 'signal', sid, data: big });
  await host.expect('ended', { sid, reason: 'closed' });
});

test('a password reaches only the host it is meant for', async (t) => {
  const lines = [];
  const server = await serverFor(t, { log: (l) => lines.push(l), passwordLimit: 1 });
  const id = freshId();
  const host = await registeredHost(server, id);
  const bystander = await registeredHost(server, freshId());
  const tech = await joining(server, id, { pass: 'secret-pass' });
  const { sid } = await host.expect('req', { pass: 'secret-pass' });
  const waiting = await tech.expect('waiting');
  host.send({ t: 'answer', sid, ok: false, reason: 'badkey' });
  const locked = await tech.expect('locked');
  await bystander.quiet();
  const seen = JSON.stringify([waiting, locked, ...lines]);
  assert.ok(!seen.includes('secret-pass'), seen);
});
