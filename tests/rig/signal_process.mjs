// The signalling server (signal-server/index.mjs) as a process of its own on 127.0.0.1, the
// way PCs meet it for real. It can be stopped and started again on the same port (a server that
// goes away during a session and comes back).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { ROOT } from './wine.mjs';

const INDEX = path.join(ROOT, 'signal-server', 'index.mjs');

// Resolves to { url, port, start(), stop(), running() }; `env` holds its VTS_SIGNAL_* settings.
// Its output goes to <dir>/signal-server.log.
export async function startSignalServer(dir, env = {}) {
  fs.mkdirSync(dir, { recursive: true });
  const logFile = path.join(dir, 'signal-server.log');
  let port = 0;
  let child = null;
  let exited = null;

  const start = async () => {
    if (child) throw new Error('the signalling server runs already');
    const log = fs.openSync(logFile, 'a');
    child = spawn(process.execPath, [INDEX, '--port', String(port)], {
      env: { ...process.env, ...env },
      stdio: ['ignore', 'pipe', log],
    });
    fs.closeSync(log);
    exited = new Promise((resolve) => child.on('exit', (code, signal) => {
      child = null;
      resolve(code ?? signal);
    }));
    let out = '';
    const listening = await new Promise((resolve) => {
      child.stdout.on('data', (d) => {
        out += d;
        fs.appendFileSync(logFile, d);
        const m = /listening on http:\/\/127\.0\.0\.1:(\d+)\n/.exec(out);
        if (m) resolve(Number(m[1]));
      });
      exited.then(() => resolve(null));
    });
    if (!listening) throw new Error(`the signalling server did not start: ${fs.readFileSync(logFile, 'utf8').slice(-1500)}`);
    port = listening;
  };

  const stop = async () => {
    if (!child) return;
    child.kill('SIGTERM');
    await exited;
  };

  await start();
  return {
    get port() {
      return port;
    },
    get url() {
      return `http://127.0.0.1:${port}`;
    },
    start,
    stop,
    running: () => child !== null,
    log: () => fs.readFileSync(logFile, 'utf8'),
  };
}
