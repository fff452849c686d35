// The local server's limits against the real program under Wine: a document with more members
// than any route reads, more connections than the server keeps (while the page's long polls and
// its PC-sound stream go on), and a header that never ends.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { commandLines, startProgram, waitFor, winPath } from '../../../tests/rig/wine.mjs';
import { connect, rawRequest, requestText } from '../../../tests/rig/raw_http.mjs';
import { openLocalApi } from '../../../tests/rig/local_api.mjs';
import { startPulse, tone } from '../../../tests/rig/pulse.mjs';

const MAX_CONNECTIONS = 64;
const HEADER_DEADLINE_MS = 10000;

let pulse;
let program;
let api;

before(async () => {
  // A sound server of the test's own, so that the PC-sound stream has something to carry.
  pulse = await startPulse();
  program = await startProgram({
    env: { VTS_SERVER: 'http://127.0.0.1:9/', VTS_TEST_AUDIO_CAPTURE_DEVICE: '1', ...pulse.env },
  });
  api = await openLocalApi(program.port);
});

after(() => {
  program?.stop();
  pulse?.stop();
});

// How many threads the program's Linux process has (Wine runs each Windows thread as one).
function programThreads() {
  const exe = winPath(program.exe).toLowerCase();
  for (const [pid, cmdline] of commandLines()) {
    if (cmdline.includes(exe) && !cmdline.includes('vts-launch')) {
      return fs.readdirSync(`/proc/${pid}/task`).length;
    }
  }
  throw new Error('the program is not running');
}

const version = async () => (await rawRequest(program.port, 'GET', '/api/version', [['Host', '127.0.0.1']])).status;

test('a document of more members than any route reads is refused before it is parsed', async () => {
  assert.deepEqual((await api.post('/api/sesion', { k: 's1', activa: true, rol: 'host', con: 'Ana' })).json, { ok: true });
  // Over 100,000 members fit in 1 MiB; parsed one by one, they would cost the program half a minute.
  const members = [];
  for (let i = 0, length = 1; length + `,"${i}":0`.length < 1048576; i++) {
    members.push(`"${i}":0`);
    length += members.at(-1).length + 1;
  }
  const body = `{${members.join(',')}}`;
  assert.ok(body.length <= 1048576 && members.length > 100000, `${members.length} members`);
  const refused = await api.post('/api/sesion', body);
  assert.deepEqual(refused.json, { ok: false, msg: 'La petición tiene demasiados elementos.' });
  // Taken for an empty report it would have ended every session.
  const status = (await api.get('/api/estado')).json;
  assert.equal(status.sesion.activa, true);
  assert.deepEqual((await api.post('/api/sesion', { k: 's1', activa: false })).json, { ok: true });
});

// A POST on a connection of its own; resolves to the parsed answer whenever it comes.
async function postOn(route, body) {
  const c = await connect(program.port);
  const text = JSON.stringify(body);
  c.send(requestText('POST', route, [['Host', '127.0.0.1'], ['X-Token', api.token],
    ['Content-Type', 'application/json'], ['Content-Length', String(Buffer.byteLength(text))]], text));
  return c.readResponse({ timeoutMs: 60000 }).then((r) => JSON.parse(r.text())).finally(() => c.close());
}

test('idle connections past the limit give way and start no thread, while the long polls and the sound stream go on', async () => {
  // What the page holds open at once: the PC-sound stream and the mailbox's two long polls.
  const sound = await connect(program.port);
  sound.send(requestText('GET', `/api/audio?t=${api.token}`, [['Host', '127.0.0.1']]));
  const head = (await sound.takeUntil('\r\n\r\n', Date.now() + 20000)).toString('latin1');
  assert.match(head, /^HTTP\/1\.1 200 OK\r\n/);
  assert.match(head, /\r\nTransfer-Encoding: chunked/i);
  const fromCapture = postOn('/api/buzon/leer', { de: 'main' });
  const fromPage = postOn('/api/buzon/leer', { de: 'cap' });
  // Another request answered after them: the reads have reached their handlers.
  assert.equal(await version(), 200);
  await new Promise((r) => setTimeout(r, 500));
  const threads = programThreads();

  const idle = [];
  for (let i = 0; i < 4 * MAX_CONNECTIONS; i++) idle.push(await connect(program.port));
  // Every connection past the limit has ended an older one that waited for a request.
  const ended = () => idle.filter((c) => c.ended).length;
  await waitFor(() => ended() >= 4 * MAX_CONNECTIONS - (MAX_CONNECTIONS - 3),
    { timeoutMs: 60000, what: 'the idle connections past the limit to end' });
  assert.equal(await version(), 200);
  assert.ok(programThreads() <= threads + MAX_CONNECTIONS, `${programThreads()} threads, ${threads} before`);

  // The long polls and the stream were never ended to make room.
  assert.ok(!sound.ended, 'the PC-sound stream is still open');
  assert.deepEqual((await api.post('/api/buzon/poner', { a: 'main', m: { t: 'ice', c: 1 } })).json, { ok: true });
  assert.deepEqual((await api.post('/api/buzon/poner', { a: 'cap', m: { t: 'stop' } })).json, { ok: true });
  assert.deepEqual(await fromCapture, { ok: true, m: [{ t: 'ice', c: 1 }] });
  assert.deepEqual(await fromPage, { ok: true, m: [{ t: 'stop' }] });
  const before = sound.input.length;
  await pulse.play(tone(440, 0.5, 0.3));
  await waitFor(() => sound.input.length > before + 1000, { what: 'sound on the stream' });
  sound.close();
  for (const c of idle) c.close();
  assert.equal(await version(), 200);
});

test('a header must be whole within its deadline, while a quiet connection may wait longer', async () => {
  const quiet = await connect(program.port);
  const slow = await connect(program.port);
  const started = Date.now();
  // One byte a second: the whole header would take over a minute.
  const header = requestText('GET', '/api/version', [['Host', '127.0.0.1'], ['X-Relleno', 'x'.repeat(60)]]);
  let sent = 0;
  while (!slow.ended && sent < header.length) {
    slow.send(header.subarray(sent, sent + 1));
    sent++;
    await new Promise((r) => setTimeout(r, 1000));
  }
  assert.ok(slow.ended, 'the server ended the slow header');
  assert.ok(sent < header.length);
  // The quiet connection has waited longer than the header deadline without a byte.
  while (Date.now() - started < HEADER_DEADLINE_MS + 2000) await new Promise((r) => setTimeout(r, 200));
  quiet.send(requestText('GET', '/api/version', [['Host', '127.0.0.1']]));
  assert.equal((await quiet.readResponse()).status, 200);
  quiet.close();
});
