// Debian's coturn as the TURN relay of a rig, with the shared secret of the signalling server's
// time-limited credentials (use-auth-secret). It listens and relays on one address of the
// rig's own network; its relay ports are RIG_NET.relayPorts.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import dgram from 'node:dgram';
import fs from 'node:fs';
import path from 'node:path';
import { RIG_NET } from './own_network.mjs';
import { waitFor } from './wine.mjs';

// Resolves once a STUN binding request to address:port is answered (asked again every 100 ms).
// Polling the socket table would not do: it may list a listener before it answers, or not at all.
async function stunAnswers(address, port, gone) {
  const socket = dgram.createSocket('udp4');
  const answered = new Promise((resolve) => socket.once('message', resolve));
  await new Promise((resolve) => socket.bind(0, address, resolve));
  try {
    await waitFor(async () => {
      if (gone()) return true;
      const request = Buffer.alloc(20);
      request.writeUInt16BE(0x0001, 0); // binding request, no attributes
      request.writeUInt32BE(0x2112a442, 4); // magic cookie
      randomBytes(12).copy(request, 8); // transaction ID
      socket.send(request, port, address);
      return Promise.race([answered.then(() => true), new Promise((r) => setTimeout(() => r(false), 100))]);
    }, { intervalMs: 0, what: 'coturn to answer' });
  } finally {
    socket.close();
  }
}

// Starts coturn; resolves to { urls, secret, address, stop() } once it listens.
export async function startTurnServer(dir, { address = RIG_NET.a, port = RIG_NET.turnPort, secret = randomBytes(16).toString('hex') } = {}) {
  fs.mkdirSync(dir, { recursive: true });
  const log = fs.openSync(path.join(dir, 'turnserver.log'), 'a');
  const child = spawn('turnserver', [
    '-n', `--listening-ip=${address}`, `--relay-ip=${address}`, `--listening-port=${port}`,
    `--min-port=${RIG_NET.relayPorts[0]}`, `--max-port=${RIG_NET.relayPorts[1]}`,
    '--use-auth-secret', `--static-auth-secret=${secret}`, '--realm=vantrisupport.test',
    '--no-tls', '--no-dtls', '--no-cli', '--relay-threads=2', '--fingerprint', '--no-software-attribute',
    '--log-file=stdout', '--simple-log', `--db=${path.join(dir, 'turndb')}`, `--pidfile=${path.join(dir, 'turnserver.pid')}`,
  ], { stdio: ['ignore', log, log] });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    await exited;
  };
  try {
    await stunAnswers(address, port, () => child.exitCode !== null);
    if (child.exitCode !== null) throw new Error(`coturn ended at once: ${fs.readFileSync(path.join(dir, 'turnserver.log'), 'utf8').slice(-1500)}`);
  } catch (e) {
    await stop();
    throw e;
  }
  return {
    address, port, secret, stop,
    urls: [`turn:${address}:${port}?transport=udp`, `turn:${address}:${port}?transport=tcp`],
    stun: `stun:${address}:${port}`,
  };
}
