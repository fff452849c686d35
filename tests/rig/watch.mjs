#!/usr/bin/env node
// Shows the X displays of the two-PC rigs running on this machine over VNC, for a person
// watching a scenario (run it with VTS_RIG_HOLD=1 to keep the rig open at its end):
//
//   node tests/rig/watch.mjs [first port, 5900]
//
// A rig lives in namespaces of its own (own_network.mjs): its displays' sockets are in its
// private /tmp and its loopback is its own. For every display this starts x11vnc inside the
// rig's namespaces, listening on a Unix socket there, and offers it on 127.0.0.1 of this
// machine, one port per display, until interrupted. Needs Debian's x11vnc.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

// PIDs (as this machine sees them) of the processes that run a rig: PID 1 of their own PID
// namespace, started by own_network.mjs.
function rigs() {
  return fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p)).filter((pid) => {
    try {
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      const environ = fs.readFileSync(`/proc/${pid}/environ`, 'utf8');
      return /^NSpid:\s+\d+\s+1$/m.test(status) && environ.split('\0').includes('VTS_OWN_NETWORK=1');
    } catch {
      return false;
    }
  }).map(Number);
}

// The display numbers of a rig, from the sockets in its private /tmp.
function displays(pid) {
  try {
    return fs.readdirSync(`/proc/${pid}/root/tmp/.X11-unix`).map((s) => /^X(\d+)$/.exec(s)?.[1]).filter(Boolean).map(Number).sort((a, b) => a - b);
  } catch {
    return [];
  }
}

function offer(port, socketPath) {
  const server = net.createServer((client) => {
    const vnc = net.connect(socketPath);
    client.pipe(vnc).pipe(client);
    const close = () => {
      client.destroy();
      vnc.destroy();
    };
    client.on('error', close);
    vnc.on('error', close);
  });
  server.listen(port, '127.0.0.1');
  return server;
}

let port = Number(process.argv[2] || 5900);
const found = rigs();
if (!found.length) {
  process.stderr.write('watch: no rig runs (start a scenario with VTS_RIG_HOLD=1 to keep its rig open)\n');
  process.exit(1);
}
const children = [];
for (const pid of found) {
  for (const display of displays(pid)) {
    const inner = `/tmp/vts-watch-${display}.sock`;
    const child = spawn('nsenter', ['-t', String(pid), '-m', '-n', '-p', 'x11vnc', '-display', `:${display}`,
      '-unixsock', inner, '-rfbport', '0', '-forever', '-shared', '-nopw', '-quiet'], { stdio: ['ignore', 'ignore', 'inherit'] });
    child.on('error', (e) => {
      process.stderr.write(`watch: ${e.code === 'ENOENT' ? 'nsenter' : 'x11vnc'} failed: ${e.message}\n`);
    });
    child.on('exit', (code) => code && process.stderr.write(`watch: x11vnc for display :${display} ended (${code}); is x11vnc installed (apt-get install x11vnc)?\n`));
    children.push(child);
    offer(port, path.join(`/proc/${pid}/root`, inner));
    process.stdout.write(`watch: rig ${pid}, display :${display} at vnc://127.0.0.1:${port}\n`);
    port++;
  }
}
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => {
    for (const child of children) child.kill();
    process.exit(0);
  });
}
