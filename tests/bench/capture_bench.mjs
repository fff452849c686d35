// Two figures of the capture window's and the PC sound's paths under Wine. Run it with
// tests/bench/capture-bench, which builds and brings the Wine rig up first.
//
// 1. The mailbox: a read of the program's mailbox waits on one keep-alive connection; a post
//    to that box goes out on another; the time from sending the post to receiving the read's
//    answer, over ROUND_TRIPS round trips (goal: median under GOAL_MS).
// 2. The PC-sound path's added delay: vts-pc-audio-bench.exe runs the program's capture loop,
//    chunk queue, stream and server on a counting sound device and reads the stream over HTTP.
import path from 'node:path';
import { WIN_BUILD, runWindows, startProgram } from '../rig/wine.mjs';
import { connect } from '../rig/raw_http.mjs';
import { openLocalApi } from '../rig/local_api.mjs';
import { quantile } from './figures.mjs';

const ROUND_TRIPS = 1000;
const GOAL_MS = 2;

function post(port, token, route, body) {
  const text = JSON.stringify(body);
  return `POST ${route} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nX-Token: ${token}\r\n` +
    `Content-Type: application/json\r\nContent-Length: ${Buffer.byteLength(text)}\r\n\r\n${text}`;
}

async function mailboxRoundTrips() {
  const program = await startProgram();
  try {
    const { token } = await openLocalApi(program.port);
    const reader = await connect(program.port);
    const poster = await connect(program.port);
    const times = [];
    for (let i = 0; i < ROUND_TRIPS + 20; i++) {
      reader.send(post(program.port, token, '/api/buzon/leer', { de: 'main' }));
      // Time for the read to arrive and wait.
      await new Promise((r) => setTimeout(r, 3));
      const t0 = process.hrtime.bigint();
      poster.send(post(program.port, token, '/api/buzon/poner', { a: 'main', m: { t: 'ping', i } }));
      const answer = await reader.readResponse();
      const ms = Number(process.hrtime.bigint() - t0) / 1e6;
      await poster.readResponse();
      const m = JSON.parse(answer.text()).m;
      if (m.length !== 1 || m[0].i !== i) throw new Error(`round trip ${i}: ${answer.text()}`);
      if (i >= 20) times.push(ms);  // the first ones warm the connections and threads up
    }
    reader.close();
    poster.close();
    times.sort((a, b) => a - b);
    const median = quantile(times, 0.5);
    console.log(`mailbox, post to waiting read answered: ${times.length} round trips, median ` +
      `${median.toFixed(2)} ms, p99 ${quantile(times, 0.99).toFixed(2)} ms ` +
      `(goal: median under ${GOAL_MS} ms: ${median < GOAL_MS ? 'met' : 'NOT met'})`);
  } finally {
    program.stop();
  }
}

async function pcAudioDelay() {
  const exe = path.join(WIN_BUILD, 'bench/vts-pc-audio-bench.exe');
  const run = await runWindows(exe, [String(ROUND_TRIPS)], { timeoutMs: 120000 });
  process.stdout.write(run.stdout);
  if (run.code !== 0) throw new Error(`the sound benchmark failed (${run.code}): ${run.stderr}`);
}

await mailboxRoundTrips();
await pcAudioDelay();
