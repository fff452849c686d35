// How long a technician's pointer move takes to move the host PC's pointer, on the two-PC rig
// (two copies under Wine, real Chromium, the signalling server, coturn). Not a test: it prints
// the figures with their goal.
//
//   node tests/bench/pointer_bench.mjs [moves, 500]
//
// The technician, in an unattended session with control, moves the mouse over the viewer's
// picture to one place after another; each move is timed from the pointer event in the
// technician's page (its time stamp) to the moment the host display's X pointer is first seen at
// the mapped place (tests/bench/x_pointer_watch.py polls it every half millisecond). The path:
// the next display frame of the technician's page, the "mov" channel, the host's page, its
// input queue, POST /api/input, SendInput under Wine, the X server.
import { spawn } from 'node:child_process';
import path from 'node:path';
import { runInOwnNetwork } from '../rig/own_network.mjs';
import { startTwoPcRig } from '../rig/two_pc.mjs';
import { connectUnattended, hostPixel, pictureBox, picturePlace } from '../rig/viewer_session.mjs';
import { ROOT } from '../rig/wine.mjs';

const P95_GOAL_MS = 25;
const WARM_UP = 20;
const LOST_MS = 5000;

await runInOwnNetwork();
const moves = Number(process.argv[2] || 500);
const ini = (name, extra = []) => ['[general]', `nombre = ${name}`, '[recibir]', 'sonido = no', ...extra, ''].join('\r\n');
const rig = await startTwoPcRig({
  a: { files: { 'vantrisupport.ini': ini('Host', ['desatendido = si', 'permitir_control = si', 'compartir_audio = no']) } },
  b: { files: { 'vantrisupport.ini': ini('Tech') } },
});
const host = rig.a;
const tech = rig.b;

function quantile(values, q) {
  const sorted = [...values].sort((x, y) => x - y);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
}

// The host's X pointer as the watcher reports it: every place with the time it was first seen.
function watchPointer() {
  const child = spawn('python3', [path.join(ROOT, 'tests/bench/x_pointer_watch.py')], {
    env: { ...process.env, DISPLAY: host.display }, stdio: ['ignore', 'pipe', 'inherit'],
  });
  const waiting = new Set();
  let rest = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    rest += chunk;
    for (let at; (at = rest.indexOf('\n')) >= 0; rest = rest.slice(at + 1)) {
      const [time, x, y] = rest.slice(0, at).split(' ').map(Number);
      for (const w of waiting) w({ time, x, y });
    }
  });
  return {
    // The time the pointer is first seen within a pixel of (x, y) (Wine's absolute mapping can
    // land one short), or null after LOST_MS.
    arrival: (x, y) => new Promise((resolve) => {
      const done = (time) => {
        waiting.delete(check);
        clearTimeout(timer);
        resolve(time);
      };
      const check = (p) => Math.abs(p.x - x) <= 1 && Math.abs(p.y - y) <= 1 && done(p.time);
      const timer = setTimeout(() => done(null), LOST_MS);
      waiting.add(check);
    }),
    stop: () => child.kill(),
  };
}

// Places over the picture, each far enough from the one before that its host pixel differs.
function place(i) {
  return [0.1 + (0.8 * ((i * 37) % 101)) / 100, 0.1 + (0.8 * ((i * 61) % 103)) / 102];
}

let watch = null;
try {
  for (const pc of rig.pcs) await pc.page.waitForFunction(() => HOST.state === 'online', null, { timeout: 60000 });
  const password = (await host.api.post('/api/identidad')).json.clave;
  await connectUnattended(tech, host, password);
  const box = await pictureBox(tech);
  // Marks on the way, in both pages' clocks since the epoch (code of this script; the pages are
  // not changed): the pointer event, the move sent on "mov", the host's POST /api/input begun and
  // answered.
  await tech.page.evaluate(() => {
    const now = () => performance.timeOrigin + performance.now();
    window.rigMarks = {};
    document.getElementById('vlayer').addEventListener('pointermove', (ev) => (window.rigMarks = { event: performance.timeOrigin + ev.timeStamp }), { capture: true });
    const channel = curS().dc.mov;
    const send = channel.send.bind(channel);
    channel.send = (data) => {
      window.rigMarks.sent ??= now();
      return send(data);
    };
  });
  await host.page.evaluate(() => {
    const now = () => performance.timeOrigin + performance.now();
    const fetchNow = window.fetch;
    window.rigPosts = [];
    window.fetch = async (url, ...rest) => {
      if (!String(url).startsWith('/api/input')) return fetchNow(url, ...rest);
      const post = { begun: now() };
      window.rigPosts.push(post);
      try {
        return await fetchNow(url, ...rest);
      } finally {
        post.answered = now();
      }
    };
  });
  watch = watchPointer();
  const rows = [];
  let lost = 0;
  for (let i = 0; i < WARM_UP + moves; i++) {
    const [cx, cy] = picturePlace(box, place(i));
    await host.page.evaluate(() => (window.rigPosts = []));
    const arrived = watch.arrival(...hostPixel(box, [cx, cy]));
    await tech.page.mouse.move(cx, cy);
    const marks = await tech.page.evaluate(() => window.rigMarks);
    const at = await arrived;
    if (i < WARM_UP) continue;
    if (at === null) {
      lost += 1;
      continue;
    }
    const post = (await host.page.evaluate(() => window.rigPosts.find((p) => p.answered))) || {};
    rows.push({
      total: at - marks.event, frame: marks.sent - marks.event, channel: post.begun - marks.sent, post: post.answered - post.begun, seen: at - post.begun,
    });
  }
  const fmt = (ms) => `${ms.toFixed(1)} ms`;
  const of = (key) => rows.map((r) => r[key]).filter(Number.isFinite);
  const totals = of('total');
  const p95 = quantile(totals, 0.95);
  process.stdout.write(`technician's pointer move to the host's X pointer, ${totals.length} moves`
    + ` (after ${WARM_UP} not counted; ${lost} not seen within ${LOST_MS} ms):\n`
    + `  median ${fmt(quantile(totals, 0.5))}, p95 ${fmt(p95)}, min ${fmt(Math.min(...totals))}, max ${fmt(Math.max(...totals))}\n`
    + `  goal p95 at most ${P95_GOAL_MS} ms: ${p95 <= P95_GOAL_MS && lost === 0 ? 'met' : 'missed'}\n`
    + '  on the way (median, p95):\n');
  for (const [key, text] of [
    ['frame', 'the pointer event to the move sent at the next frame'],
    ['channel', 'sent to the host page\'s POST /api/input begun'],
    ['seen', 'POST begun to the X pointer seen there'],
    ['post', 'POST begun to its answer'],
  ]) process.stdout.write(`    ${text}: ${fmt(quantile(of(key), 0.5))}, ${fmt(quantile(of(key), 0.95))}\n`);
} finally {
  watch?.stop();
  await rig.stop();
}
