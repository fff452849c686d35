// Latency and throughput of the program's local server under Wine, against a minimal Winsock
// server under Wine (the floor: what Wine and the client cost by themselves). Run it with
// tests/bench/http-bench, which builds and brings the Wine rig up first.
//
// For each request kind (GET /api/version; a POST with the token and a 20 KiB JSON body) and
// each number of keep-alive connections (1 and 16), the program and the floor take turns in
// short rounds, so that a change in the machine's load falls on both. Each connection sends its
// next request as soon as the last answer is in. Printed per case: median and 99th-percentile
// latency, requests per second, errors, and the program's figures as a multiple of the floor's.
// Then 16 connections send to the program without a pause for ENDURANCE_SECS, which must end
// without a single error.
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { WIN_BUILD, startProgram, startWindows, killProcessesUnder } from '../rig/wine.mjs';
import { connect, rawRequest, requestText } from '../rig/raw_http.mjs';

const ROUNDS = 4;
const ROUND_SECS = { 1: 1.5, 16: 2.5 };
const ENDURANCE_SECS = 10;
const GOAL_RATIO = 1.5;

async function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

async function startFloor() {
  const port = await freePort();
  const exe = path.join(WIN_BUILD, 'bench/vts-floor-server.exe');
  const run = startWindows(exe, [String(port)], { timeoutMs: 3600000 });
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the floor server did not start')), 30000);
    run.child.stdout.on('data', (d) => {
      if (String(d).includes('listening')) {
        clearTimeout(timer);
        resolve();
      }
    });
  });
  return { port, stop: () => run.child.kill('SIGKILL'), exe };
}

// Keeps `connections` connections busy for `secs` seconds; every answer must be 200.
async function load(port, request, connections, secs) {
  const latencies = [];
  let errors = 0;
  const end = Date.now() + secs * 1000;
  const started = process.hrtime.bigint();
  await Promise.all(
    Array.from({ length: connections }, async () => {
      let c = await connect(port);
      while (Date.now() < end) {
        const t0 = process.hrtime.bigint();
        try {
          c.send(request);
          const r = await c.readResponse({ timeoutMs: 10000 });
          if (r.status !== 200) throw new Error(`status ${r.status}`);
          latencies.push(Number(process.hrtime.bigint() - t0) / 1000);
        } catch {
          errors++;
          c.close();
          c = await connect(port);
        }
      }
      c.close();
    }),
  );
  const secsTaken = Number(process.hrtime.bigint() - started) / 1e9;
  return { latencies, errors, secs: secsTaken };
}

function summary(runs) {
  const latencies = runs.flatMap((r) => r.latencies).sort((a, b) => a - b);
  const at = (q) => latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))] ?? NaN;
  const secs = runs.reduce((s, r) => s + r.secs, 0);
  return {
    median: at(0.5),
    p99: at(0.99),
    rps: latencies.length / secs,
    errors: runs.reduce((s, r) => s + r.errors, 0),
  };
}

const pad = (text, n) => String(text).padEnd(n);
const num = (x, digits = 0) => (Number.isFinite(x) ? x.toFixed(digits) : '-');

async function main() {
  const program = await startProgram();
  const floor = await startFloor();
  try {
    const page = await rawRequest(program.port, 'GET', '/');
    const token = /TOKEN = '([0-9a-f]{32})'/.exec(page.text())[1];
    // A document of 20 KiB, as a large settings or diagnostics post would be.
    const doc = JSON.stringify({ texto: 'x'.repeat(20480 - 13) });
    const kinds = [
      ['GET /api/version', requestText('GET', '/api/version', [['Host', '127.0.0.1']])],
      [
        'POST 20 KiB JSON',
        requestText('POST', '/api/bench', [
          ['Host', '127.0.0.1'],
          ['X-Token', token],
          ['Content-Type', 'application/json'],
          ['Content-Length', String(Buffer.byteLength(doc))],
        ], doc),
      ],
    ];

    console.log(`${pad('case', 30)}${pad('server', 10)}${pad('median µs', 12)}${pad('p99 µs', 12)}${pad('req/s', 10)}errors`);
    let worst = 0;
    // An argument picks the cases whose name contains it (for a quick look at one of them).
    const only = process.argv[2] || '';
    for (const [name, request] of kinds) {
      for (const connections of [1, 16]) {
        if (!`${name}, ${connections} conn`.includes(only)) continue;
        const runs = { program: [], floor: [] };
        for (let round = 0; round < ROUNDS; round++) {
          // Alternate which one goes first, so neither always follows the other.
          const order = round % 2 ? ['floor', 'program'] : ['program', 'floor'];
          for (const who of order) {
            const port = who === 'program' ? program.port : floor.port;
            runs[who].push(await load(port, request, connections, ROUND_SECS[connections]));
          }
        }
        const p = summary(runs.program);
        const f = summary(runs.floor);
        const label = `${name}, ${connections} conn`;
        console.log(`${pad(label, 30)}${pad('program', 10)}${pad(num(p.median), 12)}${pad(num(p.p99), 12)}${pad(num(p.rps), 10)}${p.errors}`);
        console.log(`${pad('', 30)}${pad('floor', 10)}${pad(num(f.median), 12)}${pad(num(f.p99), 12)}${pad(num(f.rps), 10)}${f.errors}`);
        console.log(`${pad('', 30)}${pad('ratio', 10)}${pad(num(p.median / f.median, 2) + 'x', 12)}${pad(num(p.p99 / f.p99, 2) + 'x', 12)}${pad(num(p.rps / f.rps, 2) + 'x', 10)}`);
        worst = Math.max(worst, p.median / f.median);
      }
    }

    const endurance = summary([await load(program.port, kinds[1][1], 16, ENDURANCE_SECS)]);
    console.log(
      `\nendurance: 16 connections, ${ENDURANCE_SECS} s of 20 KiB POSTs: ${num(endurance.rps)} req/s, ` +
        `median ${num(endurance.median)} µs, p99 ${num(endurance.p99)} µs, ${endurance.errors} errors`,
    );
    console.log(`worst median ratio ${num(worst, 2)}x (goal ${GOAL_RATIO}x): ${worst <= GOAL_RATIO ? 'met' : 'NOT met'}`);
    console.log(`endurance without error: ${endurance.errors === 0 ? 'met' : 'NOT met'}`);
    const log = path.join(program.dataDir, 'vantrisupport.log');
    if (fs.existsSync(log) && fs.readFileSync(log, 'utf8').includes('Error al atender')) {
      console.log('the program logged request errors');
    }
  } finally {
    floor.stop();
    killProcessesUnder(path.dirname(floor.exe));
    program.stop();
  }
}

await main();
