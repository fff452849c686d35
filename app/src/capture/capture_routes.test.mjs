// The capture window's and the mailbox's routes on the real program under Wine: the long poll
// of the mailbox over HTTP, woken by a post on another connection, and holding no other request
// up; the capture window refused without a browser and closed on request.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram } from '../../../tests/rig/wine.mjs';
import { connect } from '../../../tests/rig/raw_http.mjs';
import { openLocalApi } from '../../../tests/rig/local_api.mjs';

let program;
let api;

before(async () => {
  program = await startProgram({ env: { VTS_SERVER: 'http://127.0.0.1:9/' } });
  api = await openLocalApi(program.port);
});

after(() => program?.stop());

// A POST on a connection of its own, answered whenever the program answers it.
async function postOn(route, body) {
  const c = await connect(program.port);
  const text = JSON.stringify(body);
  c.send(`POST ${route} HTTP/1.1\r\nHost: 127.0.0.1:${program.port}\r\nX-Token: ${api.token}\r\n` +
    `Content-Type: application/json\r\nContent-Length: ${Buffer.byteLength(text)}\r\n\r\n${text}`);
  const started = Date.now();
  const answer = c.readResponse({ timeoutMs: 30000 }).then((r) => {
    c.close();
    return { body: JSON.parse(r.text()), ms: Date.now() - started };
  });
  return answer;
}

test('a waiting read is answered by a post, holds no other request up, and an empty box answers after 15 s', async () => {
  // Nobody posts to "cap" in this test: this read ends only with its wait.
  const empty = postOn('/api/buzon/leer', { de: 'cap' });
  const waiting = postOn('/api/buzon/leer', { de: 'main' });
  await new Promise((r) => setTimeout(r, 300));

  // Other requests go on meanwhile.
  const version = await api.get('/api/version');
  assert.equal(version.json.app, 'vantrisupport');
  assert.deepEqual((await api.post('/api/buzon/poner', { a: 'main', m: { t: 'offer', n: 2 } })).json, { ok: true });
  const woken = await waiting;
  assert.deepEqual(woken.body, { ok: true, m: [{ t: 'offer', n: 2 }] });
  assert.ok(woken.ms < 10000, `the read took ${woken.ms} ms`);

  // Several posts come in one read, in order; unknown boxes are refused.
  for (const m of [1, 'dos', null]) assert.deepEqual((await api.post('/api/buzon/poner', { a: 'main', m })).json, { ok: true });
  assert.deepEqual((await api.post('/api/buzon/poner', { a: 'otro', m: 1 })).json, { ok: false });
  assert.deepEqual((await api.post('/api/buzon/leer', { de: 'main' })).json, { ok: true, m: [1, 'dos', null] });
  assert.deepEqual((await api.post('/api/buzon/leer', { de: '' })).json, { ok: false, m: [] });

  const ended = await empty;
  assert.deepEqual(ended.body, { ok: true, m: [] });
  assert.ok(ended.ms >= 14900, `the empty read took ${ended.ms} ms`);
});

test('the capture window is refused without a browser and closed on request, which empties the mailbox', async () => {
  assert.deepEqual((await api.post('/api/captura', { pantalla: 2 })).json, { ok: false, msg: 'sin navegador' });
  assert.deepEqual((await api.post('/api/buzon/poner', { a: 'cap', m: 'old' })).json, { ok: true });
  assert.deepEqual((await api.post('/api/captura', { off: true })).json, { ok: true });
  assert.deepEqual((await api.post('/api/buzon/poner', { a: 'cap', m: 'new' })).json, { ok: true });
  assert.deepEqual((await api.post('/api/buzon/leer', { de: 'cap' })).json, { ok: true, m: ['new'] });
});

test('the end of the last host session closes the capture window, which empties the mailbox', async () => {
  const post = async (route, body) => (await api.post(route, body)).json;
  assert.deepEqual(await post('/api/sesion', { k: 'h1', activa: true, rol: 'host', con: 'Ana', control: true }), { ok: true });
  assert.deepEqual(await post('/api/buzon/poner', { a: 'main', m: 'before' }), { ok: true });
  // A technician session ending leaves the host's capture alone.
  assert.deepEqual(await post('/api/sesion', { k: 't1', activa: true, rol: 'tech', con: 'Luis' }), { ok: true });
  assert.deepEqual(await post('/api/sesion', { k: 't1', activa: false }), { ok: true });
  assert.deepEqual(await post('/api/buzon/poner', { a: 'main', m: 'during' }), { ok: true });
  assert.deepEqual(await post('/api/buzon/leer', { de: 'main' }), { ok: true, m: ['before', 'during'] });

  assert.deepEqual(await post('/api/buzon/poner', { a: 'cap', m: 'left' }), { ok: true });
  assert.deepEqual(await post('/api/sesion', { k: 'h1', activa: false }), { ok: true });
  assert.deepEqual(await post('/api/buzon/poner', { a: 'cap', m: 'after' }), { ok: true });
  assert.deepEqual(await post('/api/buzon/leer', { de: 'cap' }), { ok: true, m: ['after'] });
});
