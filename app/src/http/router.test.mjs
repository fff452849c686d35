// The local server of the real program under Wine, spoken to byte by byte from Linux: the gate,
// the method split, the token, the answers' headers, keep-alive, 100-continue and the body cap.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { APP_VERSION } from '../../../tests/rig/app_version.mjs';
import { startProgram } from '../../../tests/rig/wine.mjs';
import { connect, rawRequest, requestText } from '../../../tests/rig/raw_http.mjs';

let program;
let port;
let token;

before(async () => {
  program = await startProgram();
  port = program.port;
  const page = await rawRequest(port, 'GET', '/', [['Host', `127.0.0.1:${port}`]]);
  token = /TOKEN = '([0-9a-f]{32})'/.exec(page.text())[1];
});

after(() => program?.stop());

const SECURITY = [
  ['X-Frame-Options', 'DENY'],
  ['Content-Security-Policy', "frame-ancestors 'none'"],
  ['X-Content-Type-Options', 'nosniff'],
  ['Referrer-Policy', 'no-referrer'],
];
const JSON_TYPE = 'application/json; charset=utf-8';
const HTML = 'text/html; charset=utf-8';
const SOLO_LOCAL = { status: 403, type: 'text/plain', body: 'solo local' };
const NOT_FOUND = { status: 404, type: 'application/json', body: '{"error":"no encontrado"}' };
const BAD_TOKEN = { status: 403, type: 'application/json', body: '{"ok":false,"msg":"token inválido"}' };
const UNKNOWN = { status: 200, type: JSON_TYPE, body: '{"ok":false,"msg":"acción desconocida"}' };
const NO_URL_TOKEN = { status: 403, type: 'application/json', body: '{}' };
const NOT_ALLOWED = { status: 405, type: 'text/plain', body: '' };

test('every edge case of the gate, the method split and the token', async () => {
  const host = (h) => [['Host', h]];
  const tok = () => [['X-Token', token]];
  // [method, target, headers (a function, so the token is read once known), expected]
  const cases = [
    ['GET', '/api/version', () => host('127.0.0.1:8800'), { status: 200, type: JSON_TYPE }],
    ['GET', '/api/version', () => host('localhost:8801'), { status: 200, type: JSON_TYPE }],
    ['GET', '/api/version', () => host('[::1]:8800'), { status: 200, type: JSON_TYPE }],
    ['GET', '/api/version', () => host('LOCALHOST:8800'), { status: 200, type: JSON_TYPE }],
    ['GET', '/api/version', () => [], { status: 200, type: JSON_TYPE }],
    ['GET', '/api/version', () => host('192.168.1.5:8800'), SOLO_LOCAL],
    ['GET', '/api/version', () => host('example.com'), SOLO_LOCAL],
    ['GET', '/api/version', () => host('127.0.0.1.example.com:8800'), SOLO_LOCAL],
    ['GET', '/api/version', () => host('[::1]'), SOLO_LOCAL],
    ['POST', '/api/nada', () => [['Origin', `http://127.0.0.1:${port}`], ...tok()], UNKNOWN],
    ['POST', '/api/nada', () => [['Origin', 'null'], ...tok()], SOLO_LOCAL],
    ['POST', '/api/nada', () => [['Origin', `https://127.0.0.1:${port}`], ...tok()], SOLO_LOCAL],
    ['POST', '/api/nada', () => [['Origin', 'http://evil.example'], ...tok()], SOLO_LOCAL],
    ['GET', '/api/version', () => [['Origin', 'http://evil.example']], { status: 200, type: JSON_TYPE }],
    ['GET', '/api/version', () => [['Sec-Fetch-Site', 'same-origin']], { status: 200, type: JSON_TYPE }],
    ['GET', '/api/version', () => [['Sec-Fetch-Site', 'none']], { status: 200, type: JSON_TYPE }],
    ['GET', '/api/version', () => [['Sec-Fetch-Site', 'Same-Site']], SOLO_LOCAL],
    ['GET', '/api/version', () => [['sec-fetch-site', 'cross-site']], SOLO_LOCAL],
    ['GET', '/', () => [['Sec-Fetch-Dest', 'document']], { status: 200, type: HTML }],
    ['GET', '/', () => [['Sec-Fetch-Dest', 'iframe']], SOLO_LOCAL],
    ['GET', '/', () => [['Sec-Fetch-Dest', 'Frame']], SOLO_LOCAL],
    ['GET', '/', () => [['Sec-Fetch-Dest', 'embed']], SOLO_LOCAL],
    ['GET', '/', () => [['Sec-Fetch-Dest', 'object']], SOLO_LOCAL],
    ['PUT', '/api/version', () => [['Sec-Fetch-Site', 'cross-site']], SOLO_LOCAL],
    ['PUT', '/api/version', () => [], NOT_ALLOWED],
    ['HEAD', '/', () => [], NOT_ALLOWED],
    ['OPTIONS', '/api/version', () => [['Origin', 'http://evil.example']], NOT_ALLOWED],
    ['DELETE', '/api/nada', () => tok(), NOT_ALLOWED],
    ['POST', '/api/nada', () => [], BAD_TOKEN],
    ['POST', '/api/nada', () => [['X-Token', token.toUpperCase()]], BAD_TOKEN],
    ['POST', '/api/nada', () => [['X-Token', token.slice(1)]], BAD_TOKEN],
    ['POST', '/api/nada', () => [['X-Token', `${token}0`]], BAD_TOKEN],
    ['POST', '/api/nada', () => [['X-Token', 'x'], ['x-token', token]], UNKNOWN],
    ['POST', '/api/nada', () => tok(), UNKNOWN],
    ['GET', '/api/nada', () => [], NOT_FOUND],
    ['GET', '/INDEX.HTML', () => [], NOT_FOUND],
    ['GET', '/index.html/', () => [], NOT_FOUND],
    ['GET', '/%61pp.js', () => [], NOT_FOUND],
    ['GET', '/app.js?v=2', () => [], { status: 200, type: 'text/javascript; charset=utf-8' }],
    ['GET', '/i18n.js', () => [], { status: 200, type: 'text/javascript; charset=utf-8' }],
    ['GET', '/index.html', () => [], { status: 200, type: HTML }],
    ['GET', '/captura?n=2', () => [], NO_URL_TOKEN],
    ['GET', '/captura?n=2&t=', () => [], NO_URL_TOKEN],
    ['GET', `/captura?t=${token?.toUpperCase()}`, () => [], NO_URL_TOKEN],
    ['GET', '/api/audio', () => [], NO_URL_TOKEN],
    ['GET', '/api/audio?t=0', () => [], NO_URL_TOKEN],
  ];
  for (const [method, target, headers, want] of cases) {
    const r = await rawRequest(port, method, target, headers());
    const what = `${method} ${target} ${JSON.stringify(headers())}`;
    assert.equal(r.status, want.status, what);
    assert.equal(r.header('Content-Type'), want.type, what);
    if (want.body !== undefined) assert.equal(r.text(), want.body, what);
  }
});

test('the token opens the capture page and the sound stream', async () => {
  const capture = await rawRequest(port, 'GET', `/captura?n=2&t=${token}`);
  assert.equal(capture.status, 200);
  assert.match(capture.text(), new RegExp(`content="${token}"`));
  assert.doesNotMatch(capture.text(), /__TOKEN__/);

  // No sound can be captured under Wine: the stream's failure comes back as JSON.
  const audio = await rawRequest(port, 'GET', `/api/audio?t=${token}`);
  assert.equal(audio.status, 200);
  assert.equal(audio.header('Content-Type'), JSON_TYPE);
  assert.equal(JSON.parse(audio.text()).ok, false);
});

test('the page carries the token and the version, and /api/version names the program', async () => {
  const page = await rawRequest(port, 'GET', '/');
  assert.ok(page.text().includes(`const VER = '${APP_VERSION}'`));
  assert.ok(page.text().includes(`id="appVer">v${APP_VERSION}<`));
  assert.doesNotMatch(page.text(), /__TOKEN__|__VERSION__/);
  const version = await rawRequest(port, 'GET', '/api/version');
  assert.equal(version.text(), `{"version":"${APP_VERSION}","app":"vantrisupport"}`);
  // Another start of the program probes a running one with HTTP/1.0 and reads until the end.
  const c = await connect(port);
  c.send('GET /api/version HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n');
  const old = await c.readResponse();
  assert.match(old.head, /^HTTP\/1\.0 200 OK/);
  assert.ok(old.text().includes('vantrisupport'));
  assert.ok(await c.serverCloses());
});

test('answers carry their headers in order, then the security headers, then the server own', async () => {
  const cases = [
    ['GET', '/api/version', [], 200, JSON_TYPE],
    ['GET', '/', [], 200, HTML],
    ['GET', '/', [['Host', 'evil.example']], 403, 'text/plain'],
    ['GET', '/nada', [], 404, 'application/json'],
    ['PATCH', '/', [], 405, 'text/plain'],
    ['POST', '/api/nada', [], 403, 'application/json'],
  ];
  for (const [method, target, headers, status, type] of cases) {
    const r = await rawRequest(port, method, target, headers);
    assert.equal(r.status, status);
    const names = r.headers.map(([n]) => n);
    assert.deepEqual(names, [
      'Content-Type', 'Cache-Control', ...SECURITY.map(([n]) => n), 'Date', 'Server', 'Content-Length',
    ], `${method} ${target}`);
    assert.deepEqual(r.headers.slice(0, 6), [['Content-Type', type], ['Cache-Control', 'no-store'], ...SECURITY]);
    assert.match(r.header('Date'), /^\w{3}, \d{2} \w{3} \d{4} \d{2}:\d{2}:\d{2} GMT$/);
    assert.equal(Number(r.header('Content-Length')), r.body.length);
  }
});

test('keep-alive carries many requests; unread body bytes end the connection', async () => {
  const c = await connect(port);
  for (let i = 0; i < 3; i++) {
    c.send(requestText('GET', '/api/version'));
    assert.equal((await c.readResponse()).status, 200);
  }
  c.send(requestText('POST', '/api/nada', [['X-Token', token], ['Content-Length', '2']], '{}'));
  assert.equal((await c.readResponse()).text(), UNKNOWN.body);

  // A refused POST whose body is itself a whole request: only the refusal comes back.
  const smuggled = requestText('GET', '/api/version');
  c.send(requestText('POST', '/api/nada', [['Content-Length', String(smuggled.length)]], smuggled));
  const refused = await c.readResponse();
  assert.equal(refused.status, 403);
  assert.equal(refused.header('Connection'), 'close');
  assert.ok(await c.serverCloses(), 'the connection ends without a second answer');

  // A GET with a body is answered, and its body is never read as a request either.
  const g = await connect(port);
  g.send(requestText('GET', '/api/version', [['Content-Length', String(smuggled.length)]], smuggled));
  assert.equal((await g.readResponse()).status, 200);
  assert.ok(await g.serverCloses());
});

test('100-continue is sent only when the body is going to be read', async () => {
  const c = await connect(port);
  c.send(requestText('POST', '/api/nada', [['X-Token', token], ['Content-Length', '7'], ['Expect', '100-continue']]));
  const interim = await c.readResponse();
  assert.equal(interim.head, 'HTTP/1.1 100 Continue');
  c.send('{"a":1}');
  assert.equal((await c.readResponse()).text(), UNKNOWN.body);

  const refused = await connect(port);
  refused.send(requestText('POST', '/api/nada', [['Content-Length', '7'], ['Expect', '100-continue']]));
  const answer = await refused.readResponse();
  assert.equal(answer.status, 403, 'the token is checked before any 100 Continue');
  assert.ok(await refused.serverCloses());
});

test('a body over 1 MiB is refused without reaching its route, and the connection ends', async () => {
  const TOO_LARGE = '{"ok":false,"msg":"La petición es demasiado grande."}';
  const exact = await connect(port);
  const body = Buffer.alloc(1048576, 0x20);
  exact.send(requestText('POST', '/api/nada', [['X-Token', token], ['Content-Length', String(body.length)]], body));
  assert.equal((await exact.readResponse()).text(), UNKNOWN.body, 'exactly 1 MiB is read');
  exact.send(requestText('GET', '/api/version'));
  assert.equal((await exact.readResponse()).status, 200, 'and the connection goes on');
  exact.close();

  const announced = await connect(port);
  announced.send(requestText('POST', '/api/nada', [['X-Token', token], ['Content-Length', '1048577']]));
  const r1 = await announced.readResponse();
  assert.equal(r1.status, 200);
  assert.equal(r1.header('Content-Type'), JSON_TYPE);
  assert.equal(r1.text(), TOO_LARGE);
  assert.ok(await announced.serverCloses());

  const chunked = await connect(port);
  chunked.send(requestText('POST', '/api/nada', [['X-Token', token], ['Transfer-Encoding', 'chunked']]));
  for (let sent = 0; sent < 1048577; sent += 65536) {
    const n = Math.min(65536, 1048577 - sent);
    chunked.send(`${n.toString(16)}\r\n`);
    chunked.send(Buffer.alloc(n, 0x20));
    chunked.send('\r\n');
  }
  chunked.send('0\r\n\r\n');
  assert.equal((await chunked.readResponse()).text(), TOO_LARGE);
  assert.ok(await chunked.serverCloses());
});

test('a cut body is used as far as it came, and the connection ends', async () => {
  const c = await connect(port);
  c.send(requestText('POST', '/api/nada', [['X-Token', token], ['Content-Length', '100']], '{"a":'));
  c.endSending();
  assert.equal((await c.readResponse()).text(), UNKNOWN.body);
  assert.ok(await c.serverCloses());
});
