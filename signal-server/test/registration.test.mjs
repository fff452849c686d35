import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serverFor, Peer, registeredHost, keyOf, freshId, joining } from './support.mjs';

test('registration of an ID by its first key', async (t) => {
  const scenarios = [
    {
      name: 'a new ID is registered',
      run: async (server, id) => {
        const host = await Peer.open(server, `/host/${id}`);
        host.send({ t: 'hello', key: keyOf(id), name: 'Front desk', ver: '0.4.3' });
        await host.expect('ready');
      },
    },
    {
      name: 'another key gets "taken" and is closed; the owner keeps the ID',
      run: async (server, id) => {
        const owner = await registeredHost(server, id);
        const intruder = await Peer.open(server, `/host/${id}`);
        intruder.send({ t: 'hello', key: 'x'.repeat(64), name: 'Intruder' });
        await intruder.expect('taken');
        await intruder.expectClosed();
        await owner.quiet();
        // Requests still reach the owner.
        await joining(server, id);
        await owner.expect('req');
      },
    },
    {
      name: 'taken also after the owner went offline',
      run: async (server, id) => {
        const owner = await registeredHost(server, id);
        await owner.close();
        const intruder = await Peer.open(server, `/host/${id}`);
        intruder.send({ t: 'hello', key: 'y'.repeat(40) });
        await intruder.expect('taken');
      },
    },
    {
      name: 'the same key elsewhere replaces the earlier socket',
      run: async (server, id) => {
        const first = await registeredHost(server, id);
        const second = await registeredHost(server, id);
        await first.expect('replaced');
        await first.expectClosed();
        // The earlier socket's close does not unregister the new one.
        await joining(server, id);
        await second.expect('req');
      },
    },
    {
      name: 'the owner comes back after its socket closed',
      run: async (server, id) => {
        const first = await registeredHost(server, id);
        await first.close();
        await registeredHost(server, id);
      },
    },
    {
      name: 'a second hello on a registered socket is ignored',
      run: async (server, id) => {
        const host = await registeredHost(server, id);
        host.send({ t: 'hello', key: keyOf(id) });
        host.send({ t: 'hello', key: 'z'.repeat(64) });
        await host.quiet();
      },
    },
    {
      name: 'frames before hello are ignored, and a socket that never says hello is closed',
      run: async (server, id) => {
        const host = await Peer.open(server, `/host/${id}`);
        host.send({ t: 'ping' });
        host.send({ t: 'answer', sid: 'abc', ok: true });
        host.send({ t: 'hello', key: 'short' }); // keys are at least 32 characters
        await host.quiet();
        await host.expectClosed(server.config.helloMs + 2000);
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

test('a registered socket that goes silent is closed; pings keep it open', async (t) => {
  const server = await serverFor(t, { idleMs: 1000 });
  const id = freshId();
  const silent = await registeredHost(server, id);
  const pinging = await registeredHost(server, freshId());
  const pinger = setInterval(() => pinging.send({ t: 'ping' }), 100);
  t.after(() => clearInterval(pinger));
  await silent.expectClosed(4000);
  assert.equal(pinging.isClosed, undefined);
  await pinging.quiet(10); // a ping gets no answer
  // The silent host's ID is offline now.
  const tech = await joining(server, id);
  await tech.expect('offline');
});

test('ID owners survive a restart when an owners file is set, and only key hashes are stored', async (t) => {
  const dir = mkdtempSync(join(tmpdir(), 'vts-owners-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const ownersFile = join(dir, 'owners.json');
  const id = freshId();
  const first = await serverFor(t, { ownersFile });
  await registeredHost(first, id);
  await first.close();
  const stored = readFileSync(ownersFile, 'utf8');
  assert.ok(!stored.includes(keyOf(id)), 'the key itself is not stored');
  assert.match(JSON.parse(stored).owners[id], /^[0-9a-f]{64}$/);

  const second = await serverFor(t, { ownersFile });
  const intruder = await Peer.open(second, `/host/${id}`);
  intruder.send({ t: 'hello', key: 'q'.repeat(64) });
  await intruder.expect('taken');
  await registeredHost(second, id);
});

test('owners file: an ID stored as long offline may make room, one stored without a time counts as seen at the start', async (t) => {
  const dir = mkdtempSync(join(tmpdir(), 'vts-owners-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const ownersFile = join(dir, 'owners.json');
  const [old, undated, fresh, newcomer] = [freshId(), freshId(), freshId(), freshId()];
  const hash = (c) => c.repeat(64);
  const day = 24 * 3600 * 1000;
  writeFileSync(ownersFile, JSON.stringify({
    owners: { [fresh]: hash('a'), [undated]: hash('b'), [old]: hash('c') },
    seen: { [fresh]: Date.now() - day, [old]: Date.now() - 40 * day, [undated]: 'long ago' },
  }));
  const server = await serverFor(t, { ownersFile, maxIds: 3, forgetMs: 30 * day });
  await registeredHost(server, newcomer); // room made by forgetting `old` alone
  const outcomes = [];
  for (const id of [fresh, undated, old]) {
    const peer = await Peer.open(server, `/host/${id}`);
    peer.send({ t: 'hello', key: 'n'.repeat(64) });
    outcomes.push(await peer.next().then((f) => f.t, () => 'closed'));
  }
  assert.deepEqual(outcomes, ['taken', 'taken', 'closed']); // `old` is free, the table full again
  await server.close();
  const stored = JSON.parse(readFileSync(ownersFile, 'utf8'));
  assert.deepEqual(Object.keys(stored.owners).sort(), [fresh, undated, newcomer].sort());
  assert.ok(Object.values(stored.seen).every((at) => Number.isSafeInteger(at)));
});

test('a damaged owners file stops the start with a clear error and is left as it was', async (t) => {
  const dir = mkdtempSync(join(tmpdir(), 'vts-owners-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const ownersFile = join(dir, 'owners.json');
  writeFileSync(ownersFile, '{"owners": [');
  await assert.rejects(serverFor(t, { ownersFile }), /owners file .* damaged/);
  assert.equal(readFileSync(ownersFile, 'utf8'), '{"owners": [');
});

test('a full owners table forgets only an ID offline for the forget time, never an online one; meanwhile new IDs wait', async (t) => {
  const server = await serverFor(t, { maxIds: 2, forgetMs: 300 });
  const [a, b, c] = [freshId(), freshId(), freshId()];
  const online = await registeredHost(server, a);
  const gone = await registeredHost(server, b);
  await gone.close();
  // b went offline just now: it is kept, and the new c is closed without an answer, to retry.
  const early = await Peer.open(server, `/host/${c}`);
  early.send({ t: 'hello', key: keyOf(c) });
  assert.equal(await early.expectClosed(), 1013);
  assert.deepEqual(early.frames, []);
  const takeEarly = await Peer.open(server, `/host/${b}`);
  takeEarly.send({ t: 'hello', key: 'w'.repeat(64) });
  await takeEarly.expect('taken');
  await new Promise((resolve) => setTimeout(resolve, 400));
  await registeredHost(server, c); // b has been offline long enough: b goes, a stays
  const takeA = await Peer.open(server, `/host/${a}`);
  takeA.send({ t: 'hello', key: 'w'.repeat(64) });
  await takeA.expect('taken');
  await online.quiet();
  // All owners online: a new ID waits rather than push one out.
  const late = await Peer.open(server, `/host/${b}`);
  late.send({ t: 'hello', key: 'v'.repeat(64) });
  assert.equal(await late.expectClosed(), 1013);
  await registeredHost(server, a); // an owner is never refused for room
});
