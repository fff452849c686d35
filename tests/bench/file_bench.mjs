// File transfer throughput between two PCs on the rig (two copies under Wine, real Chromium,
// the signalling server, coturn): a file sent from the technician's viewer bar to the host,
// which accepts it. Not a test: it prints the figures.
//
//   node tests/bench/file_bench.mjs [runs, 5] [megabytes, 50]
//
// Marks taken in the receiving page by code of this script (the page is not changed: the
// page's own handler of the "file" channel is wrapped, and a click on the offer's accept button
// is seen on its way down): the acceptance, the first and the last byte received, and the end
// frame; then the moment the file is whole in Downloads. The goal is on the data channel alone
// (first to last byte). The floor: the same number of bytes in 64 KiB messages between two bare
// peer connections inside one page (this machine's Chromium, no network between them, no
// picture beside them).
import fs from 'node:fs';
import path from 'node:path';
import { runInOwnNetwork } from '../rig/own_network.mjs';
import { startTwoPcRig } from '../rig/two_pc.mjs';
import { acceptOffer, browserDownloads, makeFile, savedFile, sendFile, unattendedSession } from '../../app/web/testing/rig-files.mjs';
import { median } from './figures.mjs';

const GOAL_MBS = 30;

await runInOwnNetwork();
const runs = Number(process.argv[2] || 5);
const size = Number(process.argv[3] || 50) * 1e6;
const ini = (extra = []) => ['[general]', '[recibir]', 'sonido = no', ...extra, ''].join('\r\n');
const rig = await startTwoPcRig({ a: { files: { 'vantrisupport.ini': ini(['desatendido = si']) } }, b: { files: { 'vantrisupport.ini': ini() } } });
const host = rig.a;
const tech = rig.b;

// Marks of the host page's "file" channel and of the acceptance, for the reception under way.
// The acceptance is marked in the page, as the click reaches it: a small file can be whole
// before a round trip through the browser's debugging connection has ended.
function markReception(page) {
  return page.evaluate(() => {
    const handle = fileMsg;
    window.rigMarks = {};
    document.addEventListener('click', (e) => {
      if (e.target.closest('#modalBox .offer button.pri')) window.rigMarks.accepted = performance.now();
    }, true);
    fileMsg = (s, data) => {
      const now = performance.now();
      const marks = window.rigMarks;
      if (typeof data !== 'string') {
        marks.first ??= now;
        marks.last = now;
      } else if (data.includes('"fe"')) {
        marks.end = now;
      }
      return handle(s, data);
    };
  });
}

// Bytes through a data channel between two peer connections of one page, as fast as its
// buffer allows; resolves to MB/s. Each description is passed on with all its candidates
// (gathering has ended): a candidate handed over one by one can come before the other side has
// a remote description, and is then refused and lost, and with all of them lost the two never
// connect.
function floor(page, bytes) {
  return page.evaluate(async (total) => {
    const a = new RTCPeerConnection();
    const b = new RTCPeerConnection();
    const gathered = (pc) => new Promise((resolve) => {
      const check = () => pc.iceGatheringState === 'complete' && resolve();
      pc.addEventListener('icegatheringstatechange', check);
      check();
    });
    const dc = a.createDataChannel('floor');
    const opened = new Promise((r) => (dc.onopen = r));
    const done = new Promise((resolve) => {
      b.ondatachannel = (e) => {
        let got = 0;
        let first = 0;
        e.channel.onmessage = (m) => {
          first ||= performance.now();
          got += m.data.byteLength ?? m.data.size;
          if (got >= total) resolve(performance.now() - first);
        };
      };
    });
    await a.setLocalDescription(await a.createOffer());
    await gathered(a);
    await b.setRemoteDescription(a.localDescription);
    await b.setLocalDescription(await b.createAnswer());
    await gathered(b);
    await a.setRemoteDescription(b.localDescription);
    await opened;
    const piece = new Uint8Array(65536);
    dc.bufferedAmountLowThreshold = 1048576;
    for (let sent = 0; sent < total; sent += piece.length) {
      while (dc.bufferedAmount > 8388608) await new Promise((r) => (dc.onbufferedamountlow = r));
      dc.send(piece);
    }
    const ms = await done;
    a.close();
    b.close();
    return total / 1e6 / (ms / 1000);
  }, bytes);
}

try {
  for (const pc of rig.pcs) {
    await pc.page.waitForFunction(() => HOST.state === 'online', null, { timeout: 60000 });
    await browserDownloads(pc);
  }
  await unattendedSession(host, tech);
  await markReception(host.page);
  const folder = path.join(rig.dir, 'to-send');
  fs.mkdirSync(folder);
  const mbs = (ms) => size / 1e6 / (ms / 1000);
  const rows = [];
  for (let run = 0; run <= runs; run++) {
    const file = makeFile(folder, `bench-${run}.bin`, size);
    await host.page.evaluate(() => (window.rigMarks = {}));
    await sendFile(tech, file);
    await acceptOffer(host);
    await savedFile(host, path.basename(file), size);
    const saved = await host.page.evaluate(() => performance.now());
    const m = await host.page.evaluate(() => window.rigMarks);
    const row = { channel: mbs(m.last - m.first), accepted: mbs(m.end - m.accepted), saved: mbs(saved - m.accepted) };
    // The first run warms the pages and the channel up; it is not counted.
    if (run > 0) rows.push(row);
    process.stdout.write(`${run === 0 ? 'warm-up' : `run ${run}`}: data channel ${row.channel.toFixed(1)} MB/s, `
      + `acceptance to the end ${row.accepted.toFixed(1)} MB/s, acceptance to the saved file ${row.saved.toFixed(1)} MB/s\n`);
    fs.rmSync(file);
  }
  const channel = median(rows.map((r) => r.channel));
  const floors = [];
  for (let run = 0; run < 3; run++) floors.push(await floor(tech.page, Math.ceil(size / 65536) * 65536));
  process.stdout.write(`\n${(size / 1e6).toFixed(0)} MB, median of ${rows.length}: data channel ${channel.toFixed(1)} MB/s `
    + `(min ${Math.min(...rows.map((r) => r.channel)).toFixed(1)}, max ${Math.max(...rows.map((r) => r.channel)).toFixed(1)}); `
    + `goal ${GOAL_MBS} MB/s: ${channel >= GOAL_MBS ? 'met' : 'missed'}\n`
    + `  acceptance to the end frame: ${median(rows.map((r) => r.accepted)).toFixed(1)} MB/s\n`
    + `  acceptance to the file whole in Downloads: ${median(rows.map((r) => r.saved)).toFixed(1)} MB/s\n`
    + `  floor, two bare peer connections in one page: ${median(floors).toFixed(1)} MB/s (median of ${floors.length})\n`);
} finally {
  await rig.stop();
}
