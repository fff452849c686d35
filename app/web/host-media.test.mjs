// The host side of a real session between two PCs: both copies of the program under Wine,
// their pages in real Chromium as the program opens them, in the file's own network. PC a is
// the host, on an X display with two monitors (1280x800 and 1024x768 beside it); PC b is the
// technician. One unattended session serves every scenario, in order: the picture, control
// taken away from the host bar, the PC's sound, another monitor through the capture window.
//
// The technician's input is sent straight on the session's channels, as the viewer sends it,
// so these scenarios look at the host alone.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { devToolsPortFile } from '../../tests/rig/browser_shim.mjs';
import { pointerNear, xclient } from '../../tests/rig/displays.mjs';
import { runInOwnNetwork } from '../../tests/rig/own_network.mjs';
import { startPulse, tone } from '../../tests/rig/pulse.mjs';
import { startTwoPcRig } from '../../tests/rig/two_pc.mjs';
import { ROOT, waitFor } from '../../tests/rig/wine.mjs';

await runInOwnNetwork();

const NAMES = { a: 'Recepción', b: 'Soporte <b>Norte</b>' };
const ini = (name, extra = []) => ['[general]', `nombre = ${name}`, '[recibir]', 'sonido = no', ...extra, ''].join('\r\n');
const HOST_INI = ini(NAMES.a, ['desatendido = si', 'permitir_control = si', 'compartir_audio = si', 'monitores = todos']);
const SCREENSHOTS = path.join(ROOT, 'build/test-results/screenshots');
const MONITOR_1 = { x: 0, y: 0, w: 1280, h: 800 };
const MONITOR_2 = { x: 1280, y: 0, w: 1024, h: 768 };

let rig;
let host;
let tech;
let pulse;

before(async () => {
  // The host's sound: Wine cannot capture what the PC plays, so the program's test setting
  // captures the monitor of the sound server's sink, into which the test plays.
  pulse = await startPulse();
  rig = await startTwoPcRig({
    a: { monitors: 2, files: { 'vantrisupport.ini': HOST_INI }, env: { ...pulse.env, VTS_TEST_AUDIO_CAPTURE_DEVICE: '1' } },
    b: { files: { 'vantrisupport.ini': ini(NAMES.b) } },
  });
  host = rig.a;
  tech = rig.b;
  // Bounds for a machine that is busy with other work; every wait ends on its condition.
  for (const pc of rig.pcs) pc.page.setDefaultTimeout(90000);
  for (const pc of rig.pcs) await pc.page.waitForFunction(() => HOST.state === 'online', null, { timeout: 60000 });
  const password = (await host.api.post('/api/identidad')).json.clave;
  await tech.page.fill('#tId', host.id);
  await tech.page.fill('#tKey', password);
  await tech.page.click('#btnConnect');
  await waitFor(async () => (await host.page.evaluate(() => !!HSES && HSES.dc.ctl && HSES.dc.ctl.readyState === 'open'))
    && tech.page.evaluate(() => !!curS() && !!curS().dc.mov && curS().dc.mov.readyState === 'open' && curS().vid.videoWidth > 0),
  { timeoutMs: 60000, what: 'the session with its picture' });
});
after(async () => {
  await rig?.stop();
  pulse?.stop();
});

// A full-window block of one colour over the host's page, so that the host's screen shows it.
function paint(rgb) {
  return host.page.evaluate((color) => {
    let block = document.getElementById('rigPaint');
    if (!block) {
      block = document.createElement('div');
      block.id = 'rigPaint';
      block.style.cssText = 'position:fixed;inset:0;z-index:2147483647;pointer-events:none';
      document.body.append(block);
    }
    block.style.background = `rgb(${color.join(',')})`;
  }, rgb);
}

// A point where the host's app window shows on monitor 1, as fractions of the monitor: inside
// their common part, away from its middle, where the pointer (drawn into the picture) rests.
async function appWindowMiddle() {
  const win = await host.page.evaluate(() => ({ x: screenX, y: screenY, w: outerWidth, h: outerHeight }));
  const left = Math.max(win.x, MONITOR_1.x);
  const top = Math.max(win.y, MONITOR_1.y);
  const right = Math.min(win.x + win.w, MONITOR_1.x + MONITOR_1.w);
  const bottom = Math.min(win.y + win.h, MONITOR_1.y + MONITOR_1.h);
  assert.ok(right - left > 100 && bottom - top > 100, `the app window shows on monitor 1: ${JSON.stringify(win)}`);
  return [(left + (right - left) * 0.3) / MONITOR_1.w, (top + (bottom - top) * 0.6) / MONITOR_1.h];
}

// The colour of the technician's picture at a point given as fractions of the picture.
function probe([fx, fy]) {
  return tech.page.evaluate(([x, y]) => {
    const video = curS().vid;
    const canvas = document.createElement('canvas');
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    const g = canvas.getContext('2d');
    g.drawImage(video, 0, 0);
    return [...g.getImageData(Math.floor(x * canvas.width), Math.floor(y * canvas.height), 1, 1).data.slice(0, 3)];
  }, [fx, fy]);
}

const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 48);

// Waits until the technician's picture shows `rgb` at `point`; on failure the picture is kept
// beside the screenshots.
async function seen(point, rgb) {
  let last = null;
  try {
    await waitFor(async () => near((last = await probe(point)), rgb), { timeoutMs: 60000, what: `rgb(${rgb}) in the technician's picture` });
  } catch (e) {
    const picture = await tech.page.evaluate(() => {
      const video = curS().vid;
      const canvas = document.createElement('canvas');
      canvas.width = video.videoWidth;
      canvas.height = video.videoHeight;
      canvas.getContext('2d').drawImage(video, 0, 0);
      return canvas.toDataURL('image/png').split(',')[1];
    });
    fs.mkdirSync(SCREENSHOTS, { recursive: true });
    fs.writeFileSync(path.join(SCREENSHOTS, 'host-media-failed-picture.png'), Buffer.from(picture, 'base64'));
    throw new Error(`${e.message} at ${point}; last seen rgb(${last})`);
  }
}

// Whether the technician's picture has the shape of monitor `mon`, at its size or below: while
// the machine is busy the sender may scale the picture down (the "auto" quality keeps the frame
// rate before the size), which keeps its shape, and the shapes of the two monitors (16:10, 4:3)
// tell them apart.
function pictureOf(mon) {
  return tech.page.evaluate(([w, h]) => {
    const v = curS().vid;
    return v.videoWidth > 0 && v.videoWidth <= w && v.videoHeight <= h && Math.abs(v.videoWidth / v.videoHeight - w / h) < 0.02;
  }, [mon.w, mon.h]);
}

async function pictureSize() {
  return tech.page.evaluate(() => `${curS().vid.videoWidth}x${curS().vid.videoHeight}`);
}

function framesDecoded() {
  return tech.page.evaluate(async () => {
    const stats = [...(await curS().pc.getStats()).values()];
    return stats.find((r) => r.type === 'inbound-rtp' && r.kind === 'video')?.framesDecoded ?? 0;
  });
}

// The technician's input as the viewer sends it: moves on "mov", the rest on "ctl".
function sendInput(events, channel = 'mov') {
  return tech.page.evaluate(([ev, label]) => curS().dc[label].send(JSON.stringify({ t: 'in', ev })), [events, channel]);
}

function pointer() {
  const out = xclient(host.display, 'xdotool', ['getmouselocation', '--shell']);
  return [Number(/^X=(\d+)/m.exec(out)[1]), Number(/^Y=(\d+)/m.exec(out)[1])];
}

test('the technician\'s picture follows the host\'s screen: frames keep coming and a probe sees each change', async () => {
  const middle = await appWindowMiddle();
  await paint([220, 30, 30]);
  await seen(middle, [220, 30, 30]);
  const before = await framesDecoded();
  await paint([30, 60, 220]);
  await seen(middle, [30, 60, 220]);
  await paint([40, 200, 90]);
  await seen(middle, [40, 200, 90]);
  assert.ok((await framesDecoded()) > before, 'decoded frames rise');
  assert.ok(await pictureOf(MONITOR_1), `the picture is monitor 1's: ${await pictureSize()}`);
});

test('the host bar in both languages; control taken away there stops the next move', async () => {
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  await host.page.evaluate(() => document.getElementById('rigPaint')?.remove());
  for (const lang of ['es', 'en']) {
    if (await host.page.evaluate(() => LANG) !== lang) await host.page.click('#langBtn');
    await host.page.waitForFunction((want) => LANG === want, lang);
    await host.page.locator('#hostbar').screenshot({ path: path.join(SCREENSHOTS, `host-media-hostbar-${lang}.png`) });
  }
  await host.page.click('#langBtn');
  await host.page.waitForFunction(() => LANG === 'es');
  assert.equal(await host.page.textContent('#hbWho'), await host.page.evaluate((n) => t('hbLive', n), NAMES.b), 'the name as text');

  // With control, a move reaches the host's pointer.
  await sendInput([{ k: 'm', x: 0.25, y: 0.25 }]);
  await pointerNear(host.display, MONITOR_1.w * 0.25, MONITOR_1.h * 0.25);
  await host.page.evaluate(() => {
    window.rigMoves = 0;
    window.rigPosts = 0;
    const handle = hostCtl;
    hostCtl = (s, m, label) => {
      if (m.t === 'in') window.rigMoves++;
      return handle(s, m, label);
    };
    const send = window.fetch;
    window.fetch = (url, init) => {
      if (url === '/api/input') window.rigPosts++;
      return send(url, init);
    };
  });
  await host.page.click('#hbCtl');
  await host.page.waitForFunction(() => !HSES.control && document.getElementById('hbCtl').classList.contains('off'));
  assert.equal(await host.page.textContent('#hbCtl'), await host.page.evaluate(() => `${t('hbCtl')}: ${t('no')}`));
  await sendInput([{ k: 'm', x: 0.75, y: 0.75 }]);
  await sendInput([{ k: 'd', b: 0, x: 0.75, y: 0.75 }, { k: 'u', b: 0, x: 0.75, y: 0.75 }], 'ctl');
  await host.page.waitForFunction(() => window.rigMoves === 2);
  assert.equal(await host.page.evaluate(() => window.rigPosts), 0, 'nothing posted after the withdrawal');
  const [px, py] = pointer();
  assert.ok(Math.abs(px - MONITOR_1.w * 0.25) <= 1 && Math.abs(py - MONITOR_1.h * 0.25) <= 1, `the pointer stayed: ${px},${py}`);
  assert.equal((await host.estado()).sesion.lista[0].control, false);

  // Given back, the next move acts again.
  await host.page.click('#hbCtl');
  await host.page.waitForFunction(() => HSES.control);
  await sendInput([{ k: 'm', x: 0.5, y: 0.5 }]);
  await pointerNear(host.display, MONITOR_1.w * 0.5, MONITOR_1.h * 0.5);
});

// The strongest frequency of the technician's copy of the host's sound, and its level in dB.
function heard() {
  return tech.page.evaluate(async () => {
    if (!window.rigEar) {
      const context = new AudioContext();
      const analyser = context.createAnalyser();
      analyser.fftSize = 8192;
      context.createMediaStreamSource(curS().aud.srcObject).connect(analyser);
      window.rigEar = { context, analyser };
    }
    const { context, analyser } = window.rigEar;
    const bins = new Float32Array(analyser.frequencyBinCount);
    analyser.getFloatFrequencyData(bins);
    let top = 0;
    for (let i = 1; i < bins.length; i++) if (bins[i] > bins[top]) top = i;
    return { hz: (top * context.sampleRate) / analyser.fftSize, db: bins[top] };
  });
}

// Waits until the technician hears what `want` accepts; on failure says what was heard last.
async function hear(want, what) {
  let last;
  await waitFor(async () => want((last = await heard())), { timeoutMs: 60000, what }).catch((e) => {
    throw new Error(`${e.message}; last heard ${JSON.stringify(last)}`);
  });
}

const TONE_HZ = 660;
const theTone = (h) => h.db > -60 && Math.abs(h.hz - TONE_HZ) < 15;

test('the host\'s sound reaches the technician with its frequency, and stops when the host turns it off', async () => {
  await host.page.waitForFunction(() => !!HSES.audioTrack && HSES.audio);
  // One tone through the whole scenario, so that the silence is the host's doing.
  const playing = pulse.play(tone(TONE_HZ, 0.5, 120));
  playing.catch(() => {});
  try {
    await hear(theTone, 'the tone at the technician');
    await host.page.click('#hbAud');
    await host.page.waitForFunction(() => !HSES.audio && !HSES.audioTrack.enabled);
    assert.equal(await host.page.textContent('#hbAud'), await host.page.evaluate(() => `${t('hbAudio')}: ${t('no')}`));
    await hear((h) => h.db < -90, 'silence at the technician');
    // Turned on again, the tone that kept playing is heard again.
    await host.page.click('#hbAud');
    await host.page.waitForFunction(() => HSES.audio && HSES.audioTrack.enabled);
    await hear(theTone, 'the tone at the technician again');
  } finally {
    playing.stop();
  }
});

// Monitor `i` of the host bar, once the technician's picture shows `mon`. The capture
// window has 15 s to send its picture; on a machine busy with other work the start of its browser
// can take longer, and the host then keeps the picture it had and says why in its log, where a
// person would pick the monitor again. So a try that ran out of time is made again (three at
// most); any other failure fails at once.
async function showMonitor(t, i, mon) {
  const captureLines = () => host.log().split('\n').map((l) => l.trimEnd()).filter((l) => l.includes('[CAPTURA]'));
  const timedOut = () => captureLines().filter((l) => /no se pudo mostrar el monitor .*: timeout$/.test(l)).length;
  for (let attempt = 1; ; attempt++) {
    const before = timedOut();
    await host.page.selectOption('#hbMon', String(i));
    let outcome;
    try {
      outcome = await waitFor(async () => ((await pictureOf(mon)) ? 'shown' : timedOut() > before && 'timeout'), { timeoutMs: 90000, what: `monitor ${i + 1} in the technician's picture` });
    } catch (e) {
      throw new Error(`${e.message} (the picture is ${await pictureSize()}); the host's capture log:\n${captureLines().join('\n')}`);
    }
    if (outcome === 'shown') return;
    assert.ok(attempt < 3, `monitor ${i + 1} timed out ${attempt} times:\n${captureLines().join('\n')}`);
    t.diagnostic(`monitor ${i + 1}: the capture window timed out, picked again`);
  }
}

test('another monitor: the capture window shows monitor 2 to the technician, input lands there, and going back ends the window', async (t) => {
  const capture = () => host.shimCalls().filter((c) => c.args && c.args.some((a) => a.startsWith('--app=') && a.includes('/captura?')));
  xclient(host.display, 'xsetroot', ['-solid', '#d04090']);
  await showMonitor(t, 1, MONITOR_2);
  const start = capture().at(-1);
  assert.ok(start.args.includes('--auto-select-desktop-capture-source=Screen 2'), JSON.stringify(start.args));
  assert.ok(start.args.includes('--window-position=-32000,-32000'));
  assert.ok(start.args.some((a) => a.startsWith(`--app=http://127.0.0.1:${host.port}/captura?n=2&t=`)));

  // The capture page, titled as the program looks for it.
  const port = await waitFor(() => {
    try {
      return Number(fs.readFileSync(devToolsPortFile(start.profile), 'utf8').split('\n')[0]) || null;
    } catch {
      return null;
    }
  }, { timeoutMs: 90000, what: 'the capture browser\'s debugging port' });
  const browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
  const page = await waitFor(() => browser.contexts()[0].pages().find((p) => p.url().includes('/captura?')), { what: 'the capture page' });
  assert.equal(await page.title(), 'Captura Vantri');
  await browser.close();

  await seen([0.3, 0.6], [0xd0, 0x40, 0x90]);
  assert.equal(await host.page.evaluate(() => HSES.mon), 1);
  assert.ok(host.log().includes('[CAPTURA] ventana auxiliar para la pantalla 2'), host.log());

  await sendInput([{ k: 'm', x: 0.5, y: 0.5 }]);
  await pointerNear(host.display, MONITOR_2.x + MONITOR_2.w / 2, MONITOR_2.y + MONITOR_2.h / 2);

  await host.page.selectOption('#hbMon', '0');
  await waitFor(() => pictureOf(MONITOR_1), { timeoutMs: 90000, what: 'monitor 1 in the technician\'s picture' });
  await waitFor(() => host.shimCalls().some((c) => c.ended && c.pid === start.pid), { timeoutMs: 90000, what: 'the capture window to end' });
  await waitFor(() => host.log().includes('[CAPTURA] se cerró la ventana auxiliar'), { what: 'the log line of the closed window' });
  assert.deepEqual(host.pageErrors, []);
});
