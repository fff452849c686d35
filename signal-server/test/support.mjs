// Helpers of the server's tests: a server on a free port of 127.0.0.1 with short time limits,
// and WebSocket clients that play the pages.
import assert from 'node:assert/strict';
import { WebSocket } from 'ws';
import { startServer } from '../src/server.mjs';

// Time limits short enough for tests, long enough for a loaded 2-core machine.
export const QUICK = {
  port: 0,
  quiet: true,
  helloMs: 2500,
  idleMs: 10000,
  graceMs: 200,
  waitSecs: 60,
  ringSecs: 45,
};

const FRAME_WAIT_MS = 3000;

// A started server, closed when the test ends.
export async function serverFor(t, settings = {}) {
  const server = await startServer({ ...QUICK, ...settings });
  t.after(() => server.close());
  return server;
}

export class Peer {
  static async open(server, path, headers = {}) {
    const ws = new WebSocket(`${server.url.replace(/^http/, 'ws')}${path}`, { headers });
    const peer = new Peer(ws);
    await new Promise((resolve, reject) => {
      ws.once('open', resolve);
      ws.once('error', reject);
    });
    return peer;
  }

  constructor(ws) {
    this.ws = ws;
    this.frames = [];
    ws.on('message', (raw) => {
      this.frames.push(JSON.parse(raw.toString()));
      this.wake?.();
    });
    ws.on('error', () => {});
    this.closed = new Promise((resolve) => ws.on('close', (code) => {
      this.isClosed = true;
      resolve(code);
      this.wake?.();
    }));
  }

  send(frame) {
    this.ws.send(typeof frame === 'string' || Buffer.isBuffer(frame) ? frame : JSON.stringify(frame));
  }

  // The next frame; fails when none comes in time.
  async next(ms = FRAME_WAIT_MS) {
    const deadline = Date.now() + ms;
    while (!this.frames.length) {
      if (this.isClosed) assert.fail('the socket closed while a frame was awaited');
      const left = deadline - Date.now();
      if (left <= 0) assert.fail('no frame arrived');
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, left);
        this.wake = () => {
          clearTimeout(timer);
          resolve();
        };
      });
      this.wake = null;
    }
    return this.frames.shift();
  }

  // The next frame, which must be of type `t` and hold `fields`; answers it.
  async expect(t, fields = {}) {
    const frame = await this.next();
    assert.equal(frame.t, t, `expected "${t}", got ${JSON.stringify(frame)}`);
    for (const [key, value] of Object.entries(fields)) assert.deepEqual(frame[key], value, `field ${key} of ${JSON.stringify(frame)}`);
    return frame;
  }

  // No frame arrives for `ms`.
  async quiet(ms = 150) {
    await new Promise((resolve) => setTimeout(resolve, ms));
    assert.deepEqual(this.frames, [], 'no frame was expected');
  }

  // The server closes the socket within `ms`.
  async expectClosed(ms = FRAME_WAIT_MS) {
    const code = await Promise.race([this.closed, new Promise((resolve) => setTimeout(() => resolve('open'), ms))]);
    assert.notEqual(code, 'open', 'the socket was expected to close');
    return code;
  }

  close() {
    this.ws.close();
    return this.closed;
  }
}

let idCounter = 0;
// A fresh valid ID per call, so tests of one file never share one.
export function freshId() {
  idCounter += 1;
  return String(100000000 + idCounter * 7919 + (process.pid % 1000) * 100000);
}

export const keyOf = (id) => `key-of-${id}-`.padEnd(64, 'k');

// A host registered under `id`, past its "ready".
export async function registeredHost(server, id, { key = keyOf(id), name = `PC ${id}` } = {}) {
  const host = await Peer.open(server, `/host/${id}`);
  host.send({ t: 'hello', key, name, ver: '0.4.3' });
  await host.expect('ready');
  return host;
}

// A technician's socket to `id` that has sent its "join".
export async function joining(server, id, { name = 'Tech', pass = '', headers } = {}) {
  const tech = await Peer.open(server, `/join/${id}`, headers);
  tech.send({ t: 'join', name, pass });
  return tech;
}

// A support request that the host has accepted: { host, tech, sid }.
export async function acceptedSession(server, id) {
  const host = await registeredHost(server, id);
  const tech = await joining(server, id);
  const { sid } = await host.expect('req');
  await tech.expect('waiting');
  host.send({ t: 'answer', sid, ok: true });
  await tech.expect('accepted');
  return { host, tech, sid };
}

// A caller's socket to `id` that has sent its "ring".
export async function calling(server, id, { name = 'Caller', from = '987654321' } = {}) {
  const caller = await Peer.open(server, `/ring/${id}`);
  caller.send({ t: 'ring', name, from });
  return caller;
}

// A call that rings at the host: { host, caller, cid }.
export async function ringing(server, id) {
  const host = await registeredHost(server, id, { name: 'Callee' });
  const caller = await calling(server, id);
  const { cid } = await host.expect('ring');
  await caller.expect('ringing');
  return { host, caller, cid };
}

// A call that the host has answered: { host, caller, cid }.
export async function answered(server, id) {
  const call = await ringing(server, id);
  call.host.send({ t: 'ringans', cid: call.cid, ok: true });
  await call.caller.expect('answered', { name: 'Callee' });
  return call;
}
