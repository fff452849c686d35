// Phone calls between the rig's two PCs: both copies of the program under Wine, their pages in
// real Chromium as the program opens them, each with a fake microphone that plays a tone of its
// own, the signalling server and coturn in the file's own network. PC b calls PC a through the
// call tab; PC a answers or refuses in its ring dialog. What each side hears is read from the
// other person's stream with an analyser in the page. A third caller, for the busy case, is a
// bare "/ring/" socket of the test's own.
import { after, before, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { runInOwnNetwork } from '../../tests/rig/own_network.mjs';
import { writeToneWav } from '../../tests/rig/tone_wav.mjs';
import { startTwoPcRig } from '../../tests/rig/two_pc.mjs';
import { waitFor } from '../../tests/rig/wine.mjs';
import { watchToasts } from './testing/rig-toasts.mjs';

await runInOwnNetwork();

const { WebSocket } = createRequire(new URL('../../signal-server/package.json', import.meta.url))('ws');

const TONES = { a: 440, b: 1000 };
const NAMES = { a: 'Recepción <i>Norte</i>', b: 'Caja & Soporte' };
// The ring time the server announces: short, so that an unanswered call ends within the test.
const RING_SECONDS = 15;
// A level well under the tone's and over what an idle line carries.
const SILENT_RMS = 0.01;

let rig;
let callee;
let caller;

before(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vts-tones-'));
  const pc = (name) => {
    const file = path.join(dir, `${name}.wav`);
    writeToneWav(file, TONES[name]);
    return {
      files: { 'vantrisupport.ini': `[general]\r\nnombre = ${NAMES[name]}\r\n[recibir]\r\nsonido = no\r\n[llamada]\r\nprocesar_voz = no\r\n` },
      switches: ['--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${file}`],
    };
  };
  rig = await startTwoPcRig({ a: pc('a'), b: pc('b'), signalEnv: { VTS_SIGNAL_RING_SECONDS: String(RING_SECONDS) } });
  callee = rig.a;
  caller = rig.b;
  for (const p of rig.pcs) {
    await p.browser.contexts()[0].grantPermissions(['microphone'], { origin: p.url.replace(/\/$/, '') });
    await p.page.waitForFunction(() => HOST.state === 'online', null, { timeout: 60000 });
    await watchToasts(p.page);
  }
});
after(() => rig?.stop());

// Each scenario looks only at the toasts it brought about: the same words come again in later
// scenarios (a missed call from b, b offered the session's voice).
beforeEach(async () => {
  for (const p of rig.pcs) await p.page.evaluate(() => (window.rigToasts = []));
});

async function toastShown(pc, key, ...args) {
  const expected = await pc.page.evaluate(([k, a]) => t(k, ...a), [key, args]);
  await pc.page.waitForFunction((want) => window.rigToasts.includes(want), expected, { timeout: 30000 });
}

const grouped = (id) => id.replace(/(\d{3})(\d{3})(\d{3})/, '$1 $2 $3');

// PC b dials PC a from its call tab.
async function dial() {
  await caller.page.click('.tab[data-tab="llamada"]');
  await caller.page.fill('#ringId', callee.id);
  await caller.page.click('#tab-llamada .ringbtn');
}

async function ringShown() {
  await callee.page.waitForSelector('#ringModal.on', { timeout: 30000 });
}

const lineState = (pc) => pc.page.evaluate(() => [...LINES.values()].map((l) => l.state).join(',') || 'none');

async function linesGone() {
  for (const pc of rig.pcs) await pc.page.waitForFunction(() => LINES.size === 0 && !RINGIN, null, { timeout: 30000 });
}

// What a page hears of its first line for `ms`: the strongest frequency and the level, read
// from the other person's stream.
function heard(pc, ms = 1500) {
  return pc.page.evaluate(async (wait) => {
    const line = [...LINES.values()][0];
    if (!line || !line.remote) return null;
    const ac = new AudioContext();
    await ac.resume();
    const analyser = ac.createAnalyser();
    analyser.fftSize = 8192;
    ac.createMediaStreamSource(line.remote).connect(analyser);
    await new Promise((resolve) => setTimeout(resolve, wait));
    const bins = new Float32Array(analyser.frequencyBinCount);
    analyser.getFloatFrequencyData(bins);
    let best = 1;
    for (let i = 1; i < bins.length; i++) if (bins[i] > bins[best]) best = i;
    const samples = new Float32Array(analyser.fftSize);
    analyser.getFloatTimeDomainData(samples);
    let sum = 0;
    for (const v of samples) sum += v * v;
    const result = { hz: (best * ac.sampleRate) / analyser.fftSize, rms: Math.sqrt(sum / samples.length) };
    await ac.close();
    return result;
  }, ms);
}

// Waits for `check` (resolving to [done, what was seen]); a time-out tells what was seen last.
async function until(check, what, timeoutMs = 30000) {
  let seen;
  try {
    await waitFor(async () => {
      const [done, now] = await check();
      seen = now;
      return done;
    }, { timeoutMs, what });
  } catch (e) {
    throw new Error(`${e.message} (last: ${JSON.stringify(seen)})`);
  }
}

// Waits until a page hears the tone of `from` on its first line.
function hears(pc, from) {
  return until(async () => {
    const now = await heard(pc);
    return [!!now && now.rms > SILENT_RMS * 5 && Math.abs(now.hz - TONES[from]) < 15, now];
  }, `PC ${pc.name} to hear ${TONES[from]} Hz`);
}

function silent(pc) {
  return until(async () => {
    const now = await heard(pc, 800);
    return [!!now && now.rms < SILENT_RMS, now];
  }, `PC ${pc.name} to hear nothing`, 20000);
}

// The button of the first line row of the calls panel with a text key; a minimised panel is
// opened first.
async function dockButton(pc, key) {
  if (await pc.page.evaluate(() => dockMinimized())) await pc.page.click('#dkMinBtn');
  const label = await pc.page.evaluate((k) => t(k), key);
  await pc.page.locator('#dock .lnrow button', { hasText: label }).first().click();
}

test('answered: each side hears the other\'s microphone, nothing while held, and a hang-up ends it on both', async () => {
  await dial();
  await ringShown();
  assert.equal(await callee.page.textContent('#ringName'), NAMES.b, 'the caller\'s name as text');
  assert.equal(await callee.page.textContent('#ringFrom'), 'ID ' + grouped(caller.id));
  await callee.screenshot('ring-dialog');
  await callee.page.click('#ringAnswer');
  for (const pc of rig.pcs) await waitFor(async () => (await lineState(pc)) === 'active', { timeoutMs: 60000, what: `PC ${pc.name}: the line active` });
  assert.equal(await caller.page.evaluate(() => [...LINES.values()][0].peer), NAMES.a, 'the callee\'s name from the answer');
  await hears(callee, 'b');
  await hears(caller, 'a');
  for (const pc of rig.pcs) await waitFor(async () => (await pc.estado()).llamada === true, { what: `PC ${pc.name}: the program knows the call` });
  assert.ok((await caller.estado()).recientes.some((r) => r.id === callee.id), 'the called PC among the recent peers');

  await caller.screenshot('in-call');
  await dockButton(callee, 'lnHold');
  await silent(caller);
  await caller.page.waitForFunction(() => [...LINES.values()][0].peerHold === true);
  assert.equal(await callee.page.evaluate(() => [...LINES.values()][0].audio.muted), true, 'the held line is not heard here');
  await dockButton(callee, 'lnResume');
  await hears(caller, 'a');

  await dockButton(caller, 'dkHang');
  await linesGone();
  const ended = await callee.page.evaluate((name) => window.rigToasts.find((x) => x.startsWith(t('phEnded', '').split('(')[0]) && x.endsWith(' · ' + name)), NAMES.b);
  assert.ok(ended, 'the talk time shown where the other side hung up');
  for (const pc of rig.pcs) await waitFor(async () => (await pc.estado()).llamada === false, { what: `PC ${pc.name}: the call over` });
});

test('declined on the called PC: the caller is told', async () => {
  await dial();
  await ringShown();
  await callee.page.click('#ringDecline');
  await toastShown(caller, 'phDeclined', grouped(callee.id));
  await linesGone();
});

test('cancelled by the caller while it rings: the called PC shows a missed call', async () => {
  await dial();
  await ringShown();
  await caller.page.waitForFunction(() => [...LINES.values()][0]?.state === 'ringing');
  await dockButton(caller, 'dkHang');
  await toastShown(callee, 'phMissed', NAMES.b);
  await linesGone();
});

test('unanswered: the caller gives up after the announced time and 3 s, the called PC shows a missed call', async () => {
  await dial();
  await ringShown();
  const started = Date.now();
  await toastShown(caller, 'phNoAnswer', grouped(callee.id));
  assert.ok(Date.now() - started >= (RING_SECONDS + 3) * 1000 - 2000, 'not before its time');
  await toastShown(callee, 'phMissed', NAMES.b);
  await linesGone();
});

test('busy: a call to a PC whose ring dialog already shows another call is refused', async () => {
  const third = new WebSocket(rig.signal.url.replace(/^http/, 'ws') + '/ring/' + callee.id);
  await new Promise((resolve, reject) => {
    third.once('open', resolve);
    third.once('error', reject);
  });
  third.send(JSON.stringify({ t: 'ring', name: 'Tercero', from: '' }));
  await ringShown();
  assert.equal(await callee.page.textContent('#ringName'), 'Tercero');
  await dial();
  await toastShown(caller, 'phBusy', grouped(callee.id));
  assert.equal(await callee.page.textContent('#ringName'), 'Tercero', 'the offered call stays');
  third.close();
  await toastShown(callee, 'phMissed', 'Tercero');
  await linesGone();
});

// PC b connects to PC a, which allows the voice call; b takes the voice from the panel.
async function sessionWithVoice() {
  await caller.page.click('.tab[data-tab="conectar"]');
  await caller.page.fill('#tId', callee.id);
  await caller.page.fill('#tKey', '');
  await caller.page.click('#btnConnect');
  await callee.page.waitForSelector('#reqModal.on', { timeout: 30000 });
  await callee.page.waitForFunction(() => !document.getElementById('reqAccept').disabled);
  await callee.page.check('#rqCall');
  await callee.page.click('#reqAccept');
  await callee.page.waitForFunction(() => HSES && HSES.line && HSES.line.state === 'active', null, { timeout: 60000 });
  await toastShown(caller, 'peerCallOn', NAMES.a);
  await caller.screenshot('session-offer');
  const take = await caller.page.evaluate(() => t('lnTake'));
  await caller.page.locator('#dock .offer button', { hasText: take }).click();
  await caller.page.waitForFunction(() => curS() && curS().line && curS().line.state === 'active');
}

test('session voice: the host allows the call, the technician takes it from the panel, both hear each other, a held side is silent', async () => {
  await sessionWithVoice();
  await hears(callee, 'b');
  await hears(caller, 'a');
  assert.equal(await caller.page.textContent('#vCall'), await caller.page.evaluate(() => t('callOn')));

  await caller.page.click('#dkMinBtn');
  await caller.screenshot('session-voice');
  await dockButton(caller, 'lnHold');
  await silent(callee);
  await callee.page.waitForFunction(() => HSES.peerHold === true);
  await dockButton(caller, 'lnResume');
  await hears(callee, 'b');

  await caller.page.click('#vtabs .vt .x');
  await linesGone();
  await callee.page.waitForFunction(() => HSES === null);
});

// The level in decibels, at each of `freqs`, of the other person's stream of a page's line
// (`index` in the order the lines were made).
function spectrum(pc, index, freqs) {
  return pc.page.evaluate(async ([i, wanted]) => {
    const line = [...LINES.values()][i];
    const ac = new AudioContext();
    await ac.resume();
    const analyser = ac.createAnalyser();
    analyser.fftSize = 8192;
    ac.createMediaStreamSource(line.remote).connect(analyser);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const bins = new Float32Array(analyser.frequencyBinCount);
    analyser.getFloatFrequencyData(bins);
    const at = (hz) => Math.max(...[-1, 0, 1].map((d) => bins[Math.round((hz * analyser.fftSize) / ac.sampleRate) + d]));
    const result = wanted.map(at);
    await ac.close();
    return result;
  }, [index, freqs]);
}

test('a call answered and merged into the session voice: the called PC mixes each member\'s voice into what the other hears', async () => {
  await sessionWithVoice();
  const minimise = await caller.page.evaluate(() => t('vtMin'));
  await caller.page.locator('#vtabs button', { hasText: minimise }).click();
  await dial();
  await ringShown();
  assert.equal(await callee.page.$('#ringAnswer'), null, 'with a line active: hold or merge');
  await callee.page.click('#ringMerge');
  await callee.page.waitForFunction(() => [...LINES.values()].length === 2 && [...LINES.values()].every((l) => l.state === 'active' && l.conf && !l.held),
    null, { timeout: 60000 });
  await caller.page.waitForFunction(() => [...LINES.values()][1]?.state === 'active', null, { timeout: 60000 });
  // On PC b the session's voice goes back on the air and the call waits: PC a now hears b only
  // on the session line, and mixes it into the call.
  await dockButton(caller, 'lnResume');
  const both = [TONES.a, TONES.b];
  await until(async () => {
    const call = await spectrum(caller, 1, both);
    const voice = await spectrum(caller, 0, both);
    return [call[0] > -60 && call[1] > -60 && voice[0] > -60 && voice[1] < -80, { call, voice }];
  }, 'the call to carry a\'s and b\'s tones, the session voice a\'s only (dB at each)');

  await caller.page.click('#sesChip');
  await caller.page.click('#vtabs .vt .x');
  await callee.page.waitForFunction(() => LINES.size === 1 && ![...LINES.values()][0].conf, null, { timeout: 30000 });
  await dockButton(caller, 'dkHang');
  await linesGone();
});
