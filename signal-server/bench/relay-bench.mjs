#!/usr/bin/env node
// Benchmark of the signalling server on 127.0.0.1: holds 2,000 registered hosts, opens 200
// support sessions among them and relays "signal" frames through each; prints the memory that
// one idle registration costs the server, then for two loads the relayed frames per second
// and the median relay latency:
// - full load: each side answers every frame it gets with another, `window` frames in flight
//   per session, as fast as the server relays them;
// - light load: each technician sends `rate` frames per second, nothing is answered.
//   node bench/relay-bench.mjs [--hosts 2000] [--sessions 200] [--seconds 5] [--window 4] [--rate 10]
// It opens hosts + 2 x sessions sockets (raise `ulimit -n` above that).
import { fork } from 'node:child_process';
import { once } from 'node:events';
import { performance } from 'node:perf_hooks';
import { parseArgs } from 'node:util';
import { WebSocket } from 'ws';

const { values: args } = parseArgs({
  options: {
    hosts: { type: 'string', default: '2000' },
    sessions: { type: 'string', default: '200' },
    seconds: { type: 'string', default: '5' },
    window: { type: 'string', default: '4' }, // frames in flight per session at full load
    rate: { type: 'string', default: '10' }, // frames per second per session at light load
  },
});
const HOSTS = Number(args.hosts);
const SESSIONS = Math.min(Number(args.sessions), HOSTS);
const SECONDS = Number(args.seconds);
const WINDOW = Number(args.window);
const RATE = Number(args.rate);
const CANDIDATE = 'candidate:842163049 1 udp 1677729535 198.18.0.2 51234 typ srflx raddr 0.0.0.0 rport 0 generation 0 ufrag Qf3b network-cost 999';

const server = fork(new URL('./server-process.mjs', import.meta.url), [], { execArgv: ['--expose-gc'] });
const [{ url }] = await once(server, 'message');
const wsBase = url.replace(/^http/, 'ws');

async function serverMemory() {
  server.send('memory');
  const [{ memory }] = await once(server, 'message');
  return memory;
}

// A socket whose frames go to `onFrame`, open.
async function open(path, onFrame) {
  const ws = new WebSocket(`${wsBase}${path}`, { perMessageDeflate: false });
  ws.on('message', (raw) => onFrame(JSON.parse(raw.toString())));
  await once(ws, 'open');
  return ws;
}

// In batches, so the server is not flooded with handshakes all at once.
async function inBatches(count, make, batch = 200) {
  const out = [];
  for (let i = 0; i < count; i += batch) {
    out.push(...await Promise.all(Array.from({ length: Math.min(batch, count - i) }, (_, k) => make(i + k))));
  }
  return out;
}

const idOf = (i) => String(100000000 + i);
const before = await serverMemory();

// Registered hosts: each resolves `ready`, and hands its frames to its session when it has one.
const hosts = await inBatches(HOSTS, async (i) => {
  const host = { onFrame: null };
  let ready;
  const isReady = new Promise((resolve) => { ready = resolve; });
  host.ws = await open(`/host/${idOf(i)}`, (frame) => (frame.t === 'ready' ? ready() : host.onFrame?.(frame)));
  host.ws.send(JSON.stringify({ t: 'hello', key: `bench-key-${i}`.padEnd(64, '0'), name: `Bench PC ${i}` }));
  await isReady;
  return host;
});
const idle = await serverMemory();

// Sessions: the technician joins, the host accepts. Every "signal" carries its send time;
// at full load the receiver answers each with another.
const signalData = () => ({ ice: { candidate: CANDIDATE, sdpMid: '0', sdpMLineIndex: 0 }, sent: performance.now() });
let relayed = 0;
let measuring = false;
let answering = true;
let latencies = [];
function received(data, sendBack) {
  if (measuring) {
    relayed += 1;
    latencies.push(performance.now() - data.sent);
  }
  if (answering) sendBack(signalData());
}
const sessions = await inBatches(SESSIONS, async (i) => {
  const host = hosts[i];
  const session = {};
  let accepted;
  const isAccepted = new Promise((resolve) => { accepted = resolve; });
  host.onFrame = (frame) => {
    if (frame.t === 'req') {
      session.sid = frame.sid;
      host.ws.send(JSON.stringify({ t: 'answer', sid: frame.sid, ok: true }));
    } else if (frame.t === 'signal') {
      received(frame.data, (data) => host.ws.send(JSON.stringify({ t: 'signal', sid: session.sid, data })));
    }
  };
  session.tech = await open(`/join/${idOf(i)}`, (frame) => {
    if (frame.t === 'accepted') accepted();
    else if (frame.t === 'signal') received(frame.data, (data) => session.tech.send(JSON.stringify({ t: 'signal', data })));
  });
  session.tech.send(JSON.stringify({ t: 'join', name: `Tech ${i}`, pass: '' }));
  await isAccepted;
  return session;
});

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const sendSignal = (tech) => tech.send(JSON.stringify({ t: 'signal', data: signalData() }));

// Counts what arrives during SECONDS after a warm-up; prints the rate and the latencies.
async function measure(label) {
  await sleep(500);
  relayed = 0;
  latencies = [];
  measuring = true;
  const started = performance.now();
  await sleep(SECONDS * 1000);
  measuring = false;
  const elapsed = (performance.now() - started) / 1000;
  latencies.sort((a, b) => a - b);
  const at = (q) => (latencies.length ? latencies[Math.floor(latencies.length * q)].toFixed(2) : 'none');
  console.log(`${label}: relayed frames per second ${Math.round(relayed / elapsed)}, `
    + `median relay latency ${at(0.5)} ms (95th percentile ${at(0.95)} ms)`);
}

const perHost = (key) => (idle[key] - before[key]) / HOSTS / 1024;
console.log(`hosts registered: ${HOSTS}, live sessions: ${SESSIONS}`);
console.log(`memory per idle registration: ${perHost('heapUsed').toFixed(1)} KiB heap, `
  + `${perHost('external').toFixed(1)} KiB external, ${perHost('rss').toFixed(1)} KiB resident`);

for (const { tech } of sessions) for (let w = 0; w < WINDOW; w++) sendSignal(tech);
await measure(`full load (${WINDOW} in flight per session)`);
answering = false;
await sleep(500); // what is in flight drains
// Each session on its own clock, spread over the period, so the frames do not come in bursts.
const tickers = [];
sessions.forEach(({ tech }, i) => setTimeout(() => {
  tickers.push(setInterval(() => sendSignal(tech), 1000 / RATE));
}, (i * 1000) / RATE / SESSIONS));
await measure(`light load (${RATE * SESSIONS} frames/s offered)`);
tickers.forEach(clearInterval);

for (const host of hosts) host.ws.terminate();
for (const { tech } of sessions) tech.terminate();
server.send('stop');
await once(server, 'exit');
