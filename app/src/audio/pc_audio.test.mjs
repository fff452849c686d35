// GET /api/audio on the real program under Wine with a PulseAudio server of the test's own.
// Wine refuses the loopback capture of the output device; the rest of the path runs on real
// sound through the test-only setting that captures the sink's monitor instead.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startProgram, waitFor } from '../../../tests/rig/wine.mjs';
import { connect, rawRequest } from '../../../tests/rig/raw_http.mjs';
import { openLocalApi } from '../../../tests/rig/local_api.mjs';
import { startPulse, tone, SINK_RATE } from '../../../tests/rig/pulse.mjs';

const JSON_TYPE = 'application/json; charset=utf-8';
const ENDED = '[AUDIO] terminó la captura del audio de la PC';

let pulse;

before(async () => {
  pulse = await startPulse();
});

after(() => pulse?.stop());

async function start(t, env = {}) {
  const program = await startProgram({ env: { VTS_SERVER: 'http://127.0.0.1:9/', ...pulse.env, ...env } });
  t.after(() => program.stop());
  const api = await openLocalApi(program.port);
  const log = () => {
    try {
      return fs.readFileSync(path.join(program.dataDir, 'vantrisupport.log'), 'utf8');
    } catch {
      return '';
    }
  };
  return { program, token: api.token, log };
}

const count = (text, part) => text.split(part).length - 1;

test('the loopback capture that Wine refuses reaches the page as the code and the log as one line', async (t) => {
  const { program, token, log } = await start(t);
  const r = await rawRequest(program.port, 'GET', `/api/audio?t=${token}`);
  assert.equal(r.status, 200);
  assert.equal(r.header('Content-Type'), JSON_TYPE);
  assert.equal(r.text(), '{"ok":false,"msg":"0x88890003"}');
  await waitFor(() => log().includes('[AUDIO] no se pudo capturar el audio de la PC: 0x88890003\n'),
    { what: 'the failure in the log' });
  assert.equal(count(log(), '[AUDIO]'), 1, log());
});

// The body of a chunked answer as it comes, until `stopWhen` says so (asked after each chunk)
// or the time runs out.
async function readChunks(c, { ms, stopWhen }) {
  const deadline = Date.now() + ms;
  const parts = [];
  while (Date.now() < deadline && !stopWhen()) {
    const size = parseInt((await c.takeUntil('\r\n', deadline + 5000)).toString('latin1'), 16);
    assert.ok(size > 0, 'the stream must not end while the page reads it');
    parts.push(await c.take(size, deadline + 5000));
    await c.take(2, deadline + 5000);
  }
  return Buffer.concat(parts);
}

// Where the samples of one side rise above the threshold: first and last frame.
function soundedSpan(left, threshold) {
  let first = -1;
  let last = -1;
  for (let i = 0; i < left.length; i++) {
    if (Math.abs(left[i]) > threshold) {
      if (first < 0) first = i;
      last = i;
    }
  }
  return [first, last];
}

test('a tone played into the sink streams at the mix rate with its frequency and level', async (t) => {
  const { program, token, log } = await start(t, { VTS_TEST_AUDIO_CAPTURE_DEVICE: '1' });
  const c = await connect(program.port);
  t.after(() => c.close());
  c.send(`GET /api/audio?t=${token} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`);
  const head = (await c.takeUntil('\r\n\r\n', Date.now() + 20000)).toString('latin1').split('\r\n');
  assert.equal(head[0], 'HTTP/1.1 200 OK');
  const headers = head.slice(1).map((l) => [l.slice(0, l.indexOf(':')), l.slice(l.indexOf(':') + 1).trim()]);
  assert.deepEqual(headers.slice(0, 7), [
    ['Content-Type', 'application/octet-stream'],
    ['Cache-Control', 'no-store'],
    ['X-Hz', String(SINK_RATE)],
    ['X-Frame-Options', 'DENY'],
    ['Content-Security-Policy', "frame-ancestors 'none'"],
    ['X-Content-Type-Options', 'nosniff'],
    ['Referrer-Policy', 'no-referrer'],
  ]);
  assert.ok(headers.some(([n, v]) => n === 'Transfer-Encoding' && v === 'chunked'), head.join('\n'));
  assert.ok(log().includes(`[AUDIO] capturando el audio de la PC: ${SINK_RATE} Hz, 2 canales, 32 bits\n`), log());

  // A second of 440 Hz at half the full level, while the page reads, and a little after.
  let played = false;
  const body = readChunks(c, { ms: 20000, stopWhen: () => played });
  await pulse.play(tone(440, 0.5, 1.0));
  await new Promise((r) => setTimeout(r, 500));
  played = true;
  const pcm = await body;
  assert.equal(pcm.length % 4, 0);
  const frames = pcm.length / 4;
  const left = new Int16Array(frames);
  const right = new Int16Array(frames);
  for (let i = 0; i < frames; i++) {
    left[i] = pcm.readInt16LE(4 * i);
    right[i] = pcm.readInt16LE(4 * i + 2);
  }
  const [first, last] = soundedSpan(left, 2000);
  assert.ok(first >= 0, 'the tone must come through');
  const seconds = (last - first) / SINK_RATE;
  // A player starved by a busy machine stretches the tone with gaps of silence, so the span only
  // bounds it loosely; the frames that carry it must add up to one second of a sine at half the
  // full level (about 92 % of its frames lie above the threshold), neither lost nor doubled.
  assert.ok(seconds > 0.8 && seconds < 3, `the tone lasted ${seconds} s`);
  let sounded = 0;
  for (let i = first; i <= last; i++) if (Math.abs(left[i]) > 2000) sounded++;
  assert.ok(sounded > 0.8 * SINK_RATE && sounded < 1.1 * SINK_RATE, `${sounded} frames carry the tone`);
  // The tone's period, from where it rises through zero (between two frames, by their values);
  // the median is robust to a moment of the tone lost to a busy machine.
  const rises = [];
  let peak = 0;
  for (let i = first + 1; i <= last; i++) {
    if (left[i - 1] < 0 && left[i] >= 0) rises.push(i - 1 + left[i - 1] / (left[i - 1] - left[i]));
    peak = Math.max(peak, Math.abs(left[i]));
    assert.equal(right[i], left[i], `frame ${i}: both sides carry the tone`);
  }
  const periods = rises.slice(1).map((at, k) => at - rises[k]).sort((a, b) => a - b);
  const hz = SINK_RATE / periods[Math.floor(periods.length / 2)];
  assert.ok(Math.abs(hz - 440) < 2, `frequency ${hz} Hz`);
  const whole = periods.filter((p) => Math.abs(SINK_RATE / p - 440) < 5).length;
  assert.ok(whole > 0.5 * 440 * (sounded / SINK_RATE), `${whole} whole periods of the tone in ${sounded} frames`);
  assert.ok(Math.abs(peak - 16383) < 0.05 * 16383, `peak ${peak}`);

  // The page leaves: its capture ends.
  c.close();
  await waitFor(() => log().includes(ENDED), { timeoutMs: 5000, what: 'the end of the capture' });
  assert.equal(count(log(), ENDED), 1);
});
