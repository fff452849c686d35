// How long unattended access takes from the technician's click on "connect" to the first frame
// of the host PC's screen shown in the technician's viewer, on the two-PC rig (two copies under
// Wine, real Chromium, the signalling server, coturn). Not a test: it prints the figures.
//
//   node tests/bench/connect_bench.mjs [runs, 10]
//
// Marks taken in the technician's page by code of this script (the page is not changed): the
// click; the peer connection made (the host's acceptance has arrived); the host's offer set;
// the connection "connected"; the first frame presented by the viewer's video element. The
// shares: signalling (click to offer: join, password check, the host's capture and offer), ICE
// (offer to connected: answer, checks, DTLS) and first frame (connected to the frame).
import { runInOwnNetwork } from '../rig/own_network.mjs';
import { startTwoPcRig } from '../rig/two_pc.mjs';
import { connectUnattended } from '../rig/viewer_session.mjs';
import { waitFor } from '../rig/wine.mjs';
import { median } from './figures.mjs';

const GOAL_MS = 1000;

await runInOwnNetwork();
const runs = Number(process.argv[2] || 10);
const rig = await startTwoPcRig();
const host = rig.a;
const tech = rig.b;

// Wraps the page's RTCPeerConnection so that every one made records its marks in rigMarks.
async function markConnections(page) {
  await page.evaluate(() => {
    const Native = RTCPeerConnection;
    window.rigMarks = {};
    document.getElementById('btnConnect').addEventListener('click', () => (window.rigMarks = { click: performance.now() }), { capture: true });
    window.RTCPeerConnection = function RigPeerConnection(...args) {
      const pc = new Native(...args);
      const marks = window.rigMarks;
      marks.pc = performance.now();
      const setRemote = pc.setRemoteDescription.bind(pc);
      pc.setRemoteDescription = (description) => {
        if (description && description.type === 'offer') marks.offer ??= performance.now();
        return setRemote(description);
      };
      pc.addEventListener('connectionstatechange', () => {
        if (pc.connectionState === 'connected') marks.connected ??= performance.now();
      });
      pc.addEventListener('track', (event) => {
        if (event.track.kind !== 'video') return;
        const look = () => {
          const video = curS() && curS().vid;
          if (video && video.srcObject) video.requestVideoFrameCallback((now) => (marks.frame ??= now));
          else requestAnimationFrame(look);
        };
        look();
      });
      return pc;
    };
    window.RTCPeerConnection.prototype = Native.prototype;
  });
}

try {
  for (const pc of rig.pcs) await pc.page.waitForFunction(() => HOST.state === 'online', null, { timeout: 60000 });
  const password = (await host.api.post('/api/identidad')).json.clave;
  await markConnections(tech.page);
  const rows = [];
  for (let run = 0; run <= runs; run++) {
    // As the technician does: connect, then answer the unattended prompt, which covers the
    // viewer (and its tab's close) from the moment it shows.
    await connectUnattended(tech, host, password);
    await tech.page.waitForFunction(() => window.rigMarks.frame, null, { timeout: 60000 });
    const m = await tech.page.evaluate(() => window.rigMarks);
    const row = {
      accepted: m.pc - m.click, offer: m.offer - m.click, connected: m.connected - m.click, frame: m.frame - m.click,
    };
    // The first run warms the pages, the program and the server up; it is not counted.
    if (run > 0) rows.push(row);
    process.stdout.write(`${run === 0 ? 'warm-up' : `run ${run}`}: accepted ${row.accepted.toFixed(0)} ms, offer ${row.offer.toFixed(0)} ms, `
      + `connected ${row.connected.toFixed(0)} ms, first frame ${row.frame.toFixed(0)} ms\n`);
    await tech.page.click('#vtabs .vt .x');
    await host.page.waitForFunction(() => HSES === null);
    await tech.page.waitForFunction(() => TS.size === 0);
    await waitFor(async () => (await host.estado()).sesion.lista.length === 0, { what: 'the host\'s registry empty' });
  }
  const total = median(rows.map((r) => r.frame));
  const signalling = median(rows.map((r) => r.offer));
  const ice = median(rows.map((r) => r.connected - r.offer));
  const frame = median(rows.map((r) => r.frame - r.connected));
  const share = (ms) => `${ms.toFixed(0)} ms (${((ms / total) * 100).toFixed(0)} %)`;
  process.stdout.write(`\nclick to first frame, median of ${rows.length}: ${total.toFixed(0)} ms `
    + `(min ${Math.min(...rows.map((r) => r.frame)).toFixed(0)}, max ${Math.max(...rows.map((r) => r.frame)).toFixed(0)}); `
    + `goal ${GOAL_MS} ms: ${total <= GOAL_MS ? 'met' : 'missed'}\n`
    + `  signalling (click to the host's offer): ${share(signalling)}, of which click to acceptance ${median(rows.map((r) => r.accepted)).toFixed(0)} ms\n`
    + `  ICE and DTLS (offer to connected): ${share(ice)}\n`
    + `  first frame (connected to the frame shown): ${share(frame)}\n`
    + '  (the shares are medians of each phase; they need not add up to the median total)\n');
} finally {
  await rig.stop();
}
