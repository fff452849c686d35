#!/usr/bin/env node
// Benchmark of the voice's mouth-to-ear delay in a phone call between the rig's two PCs (both
// copies of the program under Wine, their pages in Chromium, in a network of the run's own).
// PC b's fake microphone plays a 1000 Hz burst at the start of every second, PC a's plays
// silence; b calls a, a answers, and each page timestamps the onsets it sees: b on its own
// microphone stream as it enters the page, a on the other person's stream as it leaves the
// call. The delay of each burst is a's onset minus b's, on the machine's one clock; both sides
// detect the same way, so the detection's own lag cancels out. Prints the median, the 90th
// percentile and the range (goal: median under 150 ms).
//   tests/bench/voice-delay-bench [--seconds 30]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { runInOwnNetwork } from '../rig/own_network.mjs';
import { writeToneWav } from '../rig/tone_wav.mjs';
import { startTwoPcRig } from '../rig/two_pc.mjs';
import { waitFor } from '../rig/wine.mjs';

await runInOwnNetwork();

const { values: args } = parseArgs({ options: { seconds: { type: 'string', default: '30' } } });
const SECONDS = Number(args.seconds);
const BURST_HZ = 1000;

// Starts timestamping the onsets of `which` stream of the page: "mic" (its own microphone in
// the lines' mixer) or "remote" (the first line's other person). An onset: the level of the
// last 256 samples rising above 0.05 after it had fallen below 0.01.
function watchOnsets(page, which) {
  return page.evaluate(async (kind) => {
    const stream = kind === 'mic' ? MIX.mic : [...LINES.values()][0].remote;
    const ac = new AudioContext();
    await ac.resume();
    const analyser = ac.createAnalyser();
    analyser.fftSize = 256;
    ac.createMediaStreamSource(stream).connect(analyser);
    const samples = new Float32Array(analyser.fftSize);
    let loud = true;
    window.benchOnsets = [];
    window.benchTimer = setInterval(() => {
      analyser.getFloatTimeDomainData(samples);
      let sum = 0;
      for (const v of samples) sum += v * v;
      const rms = Math.sqrt(sum / samples.length);
      if (!loud && rms > 0.05) {
        loud = true;
        window.benchOnsets.push(performance.timeOrigin + performance.now());
      } else if (loud && rms < 0.01) {
        loud = false;
      }
    }, 1);
  }, which);
}

const onsets = (page) => page.evaluate(() => {
  clearInterval(window.benchTimer);
  return window.benchOnsets;
});

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length - 1) * p))];
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vts-voice-bench-'));
const pc = (name, wav) => ({
  files: { 'vantrisupport.ini': `[general]\r\nnombre = PC ${name}\r\n[recibir]\r\nsonido = no\r\n[llamada]\r\nprocesar_voz = no\r\n` },
  switches: ['--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${wav}`],
});
writeToneWav(path.join(dir, 'silence.wav'), BURST_HZ, { level: 0, seconds: 1 });
writeToneWav(path.join(dir, 'bursts.wav'), BURST_HZ, { seconds: 1, on: 0.3 });
const rig = await startTwoPcRig({ a: pc('a', path.join(dir, 'silence.wav')), b: pc('b', path.join(dir, 'bursts.wav')) });
try {
  for (const p of rig.pcs) {
    await p.browser.contexts()[0].grantPermissions(['microphone'], { origin: p.url.replace(/\/$/, '') });
    await p.page.waitForFunction(() => HOST.state === 'online', null, { timeout: 60000 });
  }
  await rig.b.page.click('.tab[data-tab="llamada"]');
  await rig.b.page.fill('#ringId', rig.a.id);
  await rig.b.page.click('#tab-llamada .ringbtn');
  await rig.a.page.waitForSelector('#ringModal.on', { timeout: 30000 });
  await rig.a.page.click('#ringAnswer');
  for (const p of rig.pcs) {
    await waitFor(() => p.page.evaluate(() => [...LINES.values()][0]?.state === 'active'), { timeoutMs: 60000, what: `PC ${p.name}: the call` });
  }
  await rig.a.page.waitForFunction(() => !![...LINES.values()][0].remote);
  await watchOnsets(rig.b.page, 'mic');
  await watchOnsets(rig.a.page, 'remote');
  await new Promise((resolve) => setTimeout(resolve, SECONDS * 1000));
  const said = await onsets(rig.b.page);
  const heard = await onsets(rig.a.page);
  const delays = [];
  for (const at of heard) {
    const from = said.filter((s) => s <= at && at - s < 900).at(-1);
    if (from !== undefined) delays.push(at - from);
  }
  delays.sort((x, y) => x - y);
  const ms = (v) => `${Math.round(v)} ms`;
  if (!delays.length) throw new Error(`no burst came through (${said.length} sent, ${heard.length} heard)`);
  console.log(`voice mouth-to-ear delay, page to page, ${delays.length} of ${said.length} bursts:` +
    ` median ${ms(percentile(delays, 0.5))}, p90 ${ms(percentile(delays, 0.9))},` +
    ` min ${ms(delays[0])}, max ${ms(delays.at(-1))} (goal: median under 150 ms)`);
} finally {
  await rig.stop();
  fs.rmSync(dir, { recursive: true, force: true });
}
