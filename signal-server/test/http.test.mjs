import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHmac } from 'node:crypto';
import { request } from 'node:http';
import { serverFor, Peer } from './support.mjs';

async function get(server, path, method = 'GET') {
  const res = await fetch(`${server.url}${path}`, { method, headers: { Origin: 'http://127.0.0.1:8800' } });
  const text = await res.text();
  return { status: res.status, headers: res.headers, body: text ? JSON.parse(text) : undefined };
}

test('/health names the application, the version and whether a TURN relay is configured', async (t) => {
  const cases = [
    { settings: {}, turn: 'no' },
    { settings: { turnUrls: ['turn:127.0.0.1:3478'], turnSecret: 's3cret' }, turn: 'si' },
    { settings: { turnUrls: ['turns:relay.example:5349'], turnUser: 'u', turnPassword: 'p' }, turn: 'si' },
  ];
  for (const { settings, turn } of cases) {
    const server = await serverFor(t, settings);
    const { status, headers, body } = await get(server, '/health');
    assert.equal(status, 200);
    assert.equal(headers.get('access-control-allow-origin'), '*');
    assert.equal(headers.get('cache-control'), 'no-store');
    assert.deepEqual(Object.keys(body), ['app', 'v', 'turn']);
    assert.equal(body.app, 'vantrisupport');
    assert.match(body.v, /^\d+\.\d+\.\d+$/);
    assert.equal(body.turn, turn);
  }
});

test('/ice hands out STUN entries and TURN credentials that coturn\'s shared secret accepts', async (t) => {
  const secret = 'shared-with-coturn';
  const server = await serverFor(t, {
    stunUrls: ['stun:127.0.0.1:3478'],
    turnUrls: ['turn:127.0.0.1:3478?transport=udp', 'turns:127.0.0.1:5349'],
    turnSecret: secret,
    turnTtlSecs: 7200,
  });
  const before = Math.floor(Date.now() / 1000);
  const { status, headers, body } = await get(server, '/ice');
  assert.equal(status, 200);
  assert.equal(headers.get('access-control-allow-origin'), '*');
  const [stun, turn] = body.iceServers;
  assert.deepEqual(stun, { urls: ['stun:127.0.0.1:3478'] });
  assert.deepEqual(turn.urls, ['turn:127.0.0.1:3478?transport=udp', 'turns:127.0.0.1:5349']);
  const [expiry, tag] = turn.username.split(':');
  assert.ok(tag.length > 0);
  // Valid for the configured time, which outlasts the page's one-hour cache of the list.
  assert.ok(Number(expiry) >= before + 7200 && Number(expiry) <= before + 7202, turn.username);
  assert.equal(turn.credential, createHmac('sha1', secret).update(turn.username).digest('base64'));
});

test('/ice without TURN or STUN settings is an empty list; fixed TURN credentials pass as set', async (t) => {
  const bare = await serverFor(t);
  assert.deepEqual((await get(bare, '/ice')).body, { iceServers: [] });
  const fixed = await serverFor(t, { turnUrls: ['turn:127.0.0.1:3478'], turnUser: 'team', turnPassword: 'pw' });
  assert.deepEqual((await get(fixed, '/ice')).body, {
    iceServers: [{ urls: ['turn:127.0.0.1:3478'], username: 'team', credential: 'pw' }],
  });
});

test('other paths and methods are refused with CORS headers; preflight is answered', async (t) => {
  const server = await serverFor(t);
  const cases = [
    ['/nothing', 'GET', 404],
    ['/__proto__', 'GET', 404],
    ['/health', 'POST', 405],
    ['/ice', 'OPTIONS', 204],
    ['/health', 'HEAD', 200],
  ];
  for (const [path, method, status] of cases) {
    const res = await get(server, path, method);
    assert.equal(res.status, status, `${method} ${path}`);
    assert.equal(res.headers.get('access-control-allow-origin'), '*', `${method} ${path}`);
  }
});

test('a socket on an unknown path or with a malformed ID or code is refused', async (t) => {
  const server = await serverFor(t);
  const cases = [
    ['/elsewhere/123456789', 404],
    ['/host/012345678', 400],
    ['/join/12345678', 400],
    ['/ring/1234567890', 400],
    ['/call/abc123', 400],
    ['/call/ABC12', 400],
  ];
  for (const [path, status] of cases) {
    await assert.rejects(Peer.open(server, path), new RegExp(`${status}`), path);
  }
  // A plain request to a socket path is not a socket.
  const status = await new Promise((resolve) => {
    request(`${server.url}/host/123456789`, (res) => {
      res.resume();
      resolve(res.statusCode);
    }).end();
  });
  assert.equal(status, 404);
});
