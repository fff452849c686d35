import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { fileURLToPath } from 'node:url';
import { configFromEnvironment, DEFAULTS } from '../src/config.mjs';

const COMMAND = fileURLToPath(new URL('../index.mjs', import.meta.url));

function start(args, env = {}) {
  const child = spawn(process.execPath, [COMMAND, ...args], {
    env: { PATH: process.env.PATH, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { err += d; });
  return { child, out: () => out, err: () => err };
}

test('one command starts the server on a free port and prints the address for VTS_SERVER', async (t) => {
  const run = start(['--port', '0', '--host', '127.0.0.1'], { VTS_SIGNAL_TURN_URLS: 'turn:127.0.0.1:3478', VTS_SIGNAL_TURN_SECRET: 's' });
  t.after(() => run.child.kill('SIGKILL'));
  while (!/VTS_SERVER=(\S+)/.test(run.out())) {
    if (run.child.exitCode !== null) assert.fail(`the server ended: ${run.err()}`);
    await once(run.child.stdout, 'data');
  }
  const url = /VTS_SERVER=(\S+)/.exec(run.out())[1];
  assert.match(url, /^http:\/\/127\.0\.0\.1:\d+$/);
  const health = await (await fetch(`${url}/health`)).json();
  assert.equal(health.turn, 'si');
  run.child.kill('SIGTERM');
  const [code] = await once(run.child, 'exit');
  assert.equal(code, 0);
});

test('bad options and settings stop the command with a clear message', async () => {
  const cases = [
    [['--port', 'http'], {}, /--port http is not a port number/],
    [['--port', '70000'], {}, /--port 70000 is not a port number/],
    [['--bogus'], {}, /Unknown option '--bogus'/],
    [[], { VTS_SIGNAL_LOCK_MINUTES: 'soon' }, /VTS_SIGNAL_LOCK_MINUTES: "soon" is not a whole number/],
    [[], { VTS_SIGNAL_TURN_URLS: 'http://relay' }, /VTS_SIGNAL_TURN_URLS: "http:\/\/relay" does not begin with turn:/],
    [[], { VTS_SIGNAL_TURN_URLS: 'turn:relay:3478' }, /needs VTS_SIGNAL_TURN_SECRET/],
    [['--host', '203.0.113.1', '--port', '0'], {}, /cannot listen on 203\.0\.113\.1/],
  ];
  for (const [args, env, message] of cases) {
    const run = start(args, env);
    const [code] = await once(run.child, 'exit');
    assert.equal(code, 2, `${args} ${JSON.stringify(env)}`);
    assert.match(run.err(), message);
  }
});

test('settings from the environment', () => {
  const config = configFromEnvironment({
    VTS_SIGNAL_STUN_URLS: 'stun:a:3478, stun:b:19302',
    VTS_SIGNAL_TURN_URLS: 'turn:a:3478,turns:a:5349',
    VTS_SIGNAL_TURN_SECRET: 'secret',
    VTS_SIGNAL_PASSWORD_LIMIT: '3',
    VTS_SIGNAL_LOCK_MINUTES: '20',
    VTS_SIGNAL_IDLE_SECONDS: '90',
    VTS_SIGNAL_TRUST_PROXY: 'yes',
    VTS_SIGNAL_WAIT_SECONDS: '',
    VTS_SIGNAL_REQUEST_LIMIT: '8',
    VTS_SIGNAL_WAITING_LIMIT: '1',
    VTS_SIGNAL_CODE_PROBE_LIMIT: '50',
    VTS_SIGNAL_NEW_ID_LIMIT: '500',
    VTS_SIGNAL_FORGET_DAYS: '30',
  });
  assert.deepEqual(config.stunUrls, ['stun:a:3478', 'stun:b:19302']);
  assert.deepEqual(config.turnUrls, ['turn:a:3478', 'turns:a:5349']);
  assert.equal(config.passwordLimit, 3);
  assert.equal(config.lockMs, 20 * 60 * 1000);
  assert.equal(config.idleMs, 90 * 1000);
  assert.equal(config.trustProxy, true);
  assert.equal(config.waitSecs, DEFAULTS.waitSecs);
  assert.deepEqual(
    [config.requestLimit, config.waitingLimit, config.codeProbeLimit, config.newIdLimit, config.forgetMs],
    [8, 1, 50, 500, 30 * 24 * 3600 * 1000]);
  // An owner must stay at least a day offline before it can be forgotten.
  assert.throws(() => configFromEnvironment({ VTS_SIGNAL_FORGET_DAYS: '0' }), /VTS_SIGNAL_FORGET_DAYS: "0" is not a whole number of at least 1/);
  // The pages ping every 25 s: an idle limit that a ping could not beat is refused.
  assert.throws(() => configFromEnvironment({ VTS_SIGNAL_IDLE_SECONDS: '20' }), /at least 30/);
  // TURN credentials must outlast the page's hour-long cache of the list.
  assert.throws(() => configFromEnvironment({ VTS_SIGNAL_TURN_TTL_SECONDS: '600' }), /at least 3900/);
});
