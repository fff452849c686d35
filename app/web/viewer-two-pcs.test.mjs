// The technician's viewer between two PCs: both copies of the program under Wine, their pages in
// real Chromium as the program opens them, the signalling server and coturn in the file's own
// network. PC a is the host (unattended access with control), PC b the technician, whose
// Chromium has a fake microphone that plays a known tone. What the host's desktop receives is
// seen from outside: the X pointer with xdotool, held buttons with vts-held-input, and keys,
// wheel and buttons with vts-input-hook (low-level hooks in the host's Wine prefix, which see
// the injected input that never reaches X windows under Wine).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pointerNear } from '../../tests/rig/displays.mjs';
import { runInOwnNetwork } from '../../tests/rig/own_network.mjs';
import { writeToneWav } from '../../tests/rig/tone_wav.mjs';
import { startTwoPcRig } from '../../tests/rig/two_pc.mjs';
import { connectUnattended, hostPixel, pictureBox, picturePlace } from '../../tests/rig/viewer_session.mjs';
import { WIN_BUILD, waitFor } from '../../tests/rig/wine.mjs';

await runInOwnNetwork();

const HELD_INPUT = path.join(WIN_BUILD, 'standins/vts-held-input.exe');
const INPUT_HOOK = path.join(WIN_BUILD, 'standins/vts-input-hook.exe');
const TONE_HZ = 880;
// Names with markup, which every screen shows as text.
const NAMES = { a: 'Caja <i>Norte</i>', b: 'Soporte <b>Sur</b>' };
// The host injects keys by their scan codes (set 1), which is what the hooks see under Wine.
const SC = { KeyA: 0x1e, KeyB: 0x30, Enter: 0x1c, ControlLeft: 0x1d, AltLeft: 0x38, ArrowRight: 0x4d, ShiftLeft: 0x2a };

let rig;
let host;
let tech;
let password;
let toneDir;

before(async () => {
  toneDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vts-tone-'));
  const tone = path.join(toneDir, 'tone.wav');
  writeToneWav(tone, TONE_HZ);
  const ini = (name, more) => `[general]\r\nnombre = ${name}\r\n[recibir]\r\nsonido = no\r\n${more}`;
  rig = await startTwoPcRig({
    a: { files: { 'vantrisupport.ini': ini(NAMES.a, 'desatendido = si\r\npermitir_control = si\r\ncompartir_audio = no\r\n') } },
    b: {
      files: { 'vantrisupport.ini': ini(NAMES.b, '[llamada]\r\nprocesar_voz = no\r\n') },
      switches: ['--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${tone}`],
    },
  });
  host = rig.a;
  tech = rig.b;
  password = (await host.api.post('/api/identidad')).json.clave;
  await tech.browser.contexts()[0].grantPermissions(['microphone'], { origin: tech.url.replace(/\/$/, '') });
  for (const pc of rig.pcs) await pc.page.waitForFunction(() => HOST.state === 'online', null, { timeout: 60000 });
});
after(async () => {
  await rig?.stop();
  if (toneDir) fs.rmSync(toneDir, { recursive: true, force: true });
});

// The host's low-level hooks, running until stopped: the events they saw so far.
function startHook(args = []) {
  const child = spawn('wine', [INPUT_HOOK, ...args], { env: host.wine.env, stdio: ['pipe', 'pipe', 'ignore'] });
  const lines = [];
  let rest = '';
  child.stdout.on('data', (chunk) => {
    rest += chunk;
    for (let at; (at = rest.indexOf('\n')) >= 0; rest = rest.slice(at + 1)) {
      try {
        lines.push(JSON.parse(rest.slice(0, at)));
      } catch {}
    }
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  return {
    events: () => lines.filter((l) => l.k),
    // The injected keys, as [kind, scan code].
    injected: () => lines.filter((l) => (l.k === 'kd' || l.k === 'ku') && l.injected).map((l) => [l.k, l.sc]),
    ready: async () => {
      const first = await waitFor(() => lines.find((l) => 'ready' in l), { timeoutMs: 30000, what: 'the input hook' });
      if (!first.ready) throw new Error(`the input hook could not start: ${JSON.stringify(first)}`);
    },
    stop: async () => {
      child.stdin.end();
      await exited;
    },
  };
}

const held = async () => JSON.parse((await host.wine(HELD_INPUT)).stdout);

// The host's pointer on its way to where the technician points, as fractions of the picture.
async function pointAt(box, place) {
  const [cx, cy] = picturePlace(box, place);
  await tech.page.mouse.move(cx, cy);
  await pointerNear(host.display, ...hostPixel(box, [cx, cy]));
}

async function endedOnBothSides() {
  await host.page.waitForFunction(() => HSES === null, null, { timeout: 30000 });
  await tech.page.waitForFunction(() => TS.size === 0, null, { timeout: 30000 });
}

test('control: the pointer, a click, keys and a wheel turn reach the host PC; full screen from the unattended prompt', async () => {
  await connectUnattended(tech, host, password, { full: true });
  assert.equal(await tech.page.evaluate(() => document.fullscreenElement && document.fullscreenElement.id), 'viewer');
  const box = await pictureBox(tech);
  // Letterboxed: the viewer's bars leave bands beside the picture.
  assert.ok(box.left >= 4, `bands beside the picture: ${JSON.stringify(box)}`);
  for (const place of [[0.25, 0.5], [0.8, 0.1], [0.5, 0.9]]) await pointAt(box, place);
  // In the band left of the picture the place is below 0: the host's pointer stops at its edge.
  await tech.page.mouse.move(box.left / 2, box.top + box.h / 2);
  await pointerNear(host.display, 0, Math.round(799 * 0.5));
  // A click: the button is held on the host while it is held here.
  await pointAt(box, [0.6, 0.4]);
  await tech.page.mouse.down();
  await waitFor(async () => (await held()).left, { what: 'the left button held on the host' });
  await tech.page.mouse.up();
  await waitFor(async () => !(await held()).left, { what: 'the left button let go on the host' });

  // Keys, by their codes; Ctrl+Alt+Right with one session open goes to the host too.
  const keys = startHook();
  await keys.ready();
  await tech.page.keyboard.type('ab');
  await tech.page.keyboard.press('Enter');
  await tech.page.keyboard.press('Control+Alt+ArrowRight');
  const want = [['kd', SC.KeyA], ['ku', SC.KeyA], ['kd', SC.KeyB], ['ku', SC.KeyB], ['kd', SC.Enter], ['ku', SC.Enter],
    ['kd', SC.ControlLeft], ['kd', SC.AltLeft], ['kd', SC.ArrowRight], ['ku', SC.ArrowRight], ['ku', SC.AltLeft], ['ku', SC.ControlLeft]];
  await waitFor(() => keys.injected().length >= want.length, { what: 'the keys on the host' });
  await keys.stop();
  assert.deepEqual(keys.injected(), want);

  // One wheel step of 100 pixels down: 120 down on the host.
  const wheel = startHook(['--mouse']);
  await wheel.ready();
  await tech.page.mouse.wheel(0, 100);
  await waitFor(() => wheel.events().some((e) => e.k === 'w'), { what: 'the wheel on the host' });
  await wheel.stop();
  assert.deepEqual(wheel.events().filter((e) => e.k === 'w').map((e) => [e.dy, e.dx, e.injected]), [[-120, 0, true]]);
});

test('the session\'s end lets go of the keys and buttons the technician held', async (t) => {
  const box = await pictureBox(tech);
  await tech.page.mouse.move(...picturePlace(box, [0.5, 0.5]));
  await tech.page.mouse.down({ button: 'right' });
  await tech.page.keyboard.down('Shift');
  t.after(async () => {
    await tech.page.keyboard.up('Shift');
    await tech.page.mouse.up({ button: 'right' });
  });
  await waitFor(async () => (await held()).right, { what: 'the right button held on the host' });
  const keys = startHook();
  t.after(() => keys.stop());
  await keys.ready();
  // The person at the host PC ends the session while the technician still holds them.
  await host.page.evaluate(() => endSession(HSES, 'local'));
  await endedOnBothSides();
  await waitFor(async () => !(await held()).right, { what: 'the right button let go' });
  await waitFor(() => keys.injected().some(([k, sc]) => k === 'ku' && sc === SC.ShiftLeft), { what: 'Shift let go on the host' });
  assert.equal(await tech.page.evaluate(() => !!document.fullscreenElement), false, 'the viewer closed and left full screen');
});

test('the microphone: the viewer\'s voice button opens the fake device through the device rules, and its tone reaches the host PC', async () => {
  await connectUnattended(tech, host, password);
  await tech.page.click('#vCall');
  await tech.page.waitForFunction(() => curS().line && MIX && MIX.mic, null, { timeout: 30000 });
  assert.equal(await tech.page.textContent('#vCall'), await tech.page.evaluate(() => t('callOn')));
  const mic = await tech.page.evaluate(() => ({ label: MIX.mic.getAudioTracks()[0].label, labels: DEVS.labels, mics: DEVS.mics.length }));
  assert.ok(mic.label && mic.labels && mic.mics > 0, `the device names came with the permission: ${JSON.stringify(mic)}`);
  await host.page.waitForFunction(() => HSES && HSES.vaud && HSES.vaud.srcObject, null, { timeout: 10000 });
  // The loudest frequency of the host's voice element, read until it is the tone.
  await host.page.evaluate(() => {
    const ac = new AudioContext();
    const analyser = ac.createAnalyser();
    analyser.fftSize = 8192;
    ac.createMediaStreamSource(HSES.vaud.srcObject).connect(analyser);
    const bins = new Float32Array(analyser.frequencyBinCount);
    window.rigLoudest = () => {
      analyser.getFloatFrequencyData(bins);
      let best = 0;
      bins.forEach((db, bin) => {
        if (db > bins[best]) best = bin;
      });
      return { hz: (best * ac.sampleRate) / analyser.fftSize, db: bins[best] };
    };
    window.rigTone = ac;
  });
  try {
    await host.page.waitForFunction((hz) => {
      const heard = window.rigLoudest();
      return Math.abs(heard.hz - hz) < 12 && heard.db > -70;
    }, TONE_HZ, { timeout: 30000, polling: 100 });
  } catch (e) {
    throw new Error(`${e.message}; last heard ${JSON.stringify(await host.page.evaluate(() => window.rigLoudest()))}`);
  } finally {
    await host.page.evaluate(() => window.rigTone.close());
  }
  // Voice off again: the line and the microphone go.
  await tech.page.click('#vCall');
  await tech.page.waitForFunction(() => !curS().line && LINES.size === 0 && !(MIX && MIX.mic), null, { timeout: 10000 });
});

test('two sessions: the tab-switch keys stay on this PC; screenshots of the viewer in both languages', async (t) => {
  // A second host PC that registers with the server and keeps the request waiting.
  const other = '700100200';
  await host.page.evaluate(([url, id]) => {
    const ws = new WebSocket(`${url.replace(/^http/, 'ws')}/host/${id}`);
    ws.onopen = () => ws.send(JSON.stringify({ t: 'hello', key: 'k'.repeat(40), name: 'Recepción', ver: '1' }));
    window.rigOther = ws;
  }, [rig.signal.url, other]);
  t.after(() => host.page.evaluate(() => window.rigOther.close()));
  await tech.page.evaluate(() => minViewer());
  await tech.page.fill('#tId', other);
  await tech.page.fill('#tKey', '');
  await tech.page.click('#btnConnect');
  await tech.page.waitForFunction(() => TS.size === 2 && /\d s\)$/.test(document.getElementById('vWaitTxt').textContent), null, { timeout: 30000 });
  const [first, second] = await tech.page.evaluate(() => [...TS.keys()]);
  // Back to the first session, which has control.
  await tech.page.focus('#vlayer');
  await tech.page.keyboard.press('Control+Alt+ArrowLeft');
  await tech.page.waitForFunction((k) => CUR === k, first);
  await tech.page.waitForFunction(() => curS().vid.videoWidth > 0 && document.getElementById('vStat').textContent.includes('fps'), null, { timeout: 10000 });

  // From the session with control: Ctrl and Alt go to its host, the arrow stays here and
  // switches to the other tab, and the host lets go of Ctrl and Alt.
  const keys = startHook();
  t.after(() => keys.stop());
  await keys.ready();
  await tech.page.focus('#vlayer');
  await tech.page.keyboard.press('Control+Alt+ArrowRight');
  await tech.page.waitForFunction((k) => CUR === k, second);
  // (Releases of Ctrl and Alt from the switch before may still arrive first.)
  const pressed = () => {
    const all = keys.injected();
    const from = all.findIndex(([k, sc]) => k === 'kd' && sc === SC.ControlLeft);
    return from < 0 ? [] : all.slice(from);
  };
  await waitFor(() => pressed().filter(([k]) => k === 'ku').length >= 2, { what: 'Ctrl and Alt let go on the host' });
  const seen = pressed();
  assert.deepEqual(seen.slice(0, 2), [['kd', SC.ControlLeft], ['kd', SC.AltLeft]]);
  assert.deepEqual(seen.slice(2, 4).sort(), [['ku', SC.AltLeft], ['ku', SC.ControlLeft]].sort());
  assert.ok(!keys.injected().some(([, sc]) => sc === SC.ArrowRight), `no arrow on the host: ${JSON.stringify(keys.injected())}`);
  await keys.stop();

  await tech.page.keyboard.press('Control+Alt+ArrowLeft');
  await tech.page.waitForFunction((k) => CUR === k, first);
  // The host's name, as text in the bar, its tab and the session list.
  const names = await tech.page.evaluate(() => ({
    bar: document.getElementById('vWho').textContent,
    tab: document.querySelector('#vtabs .vt.on').textContent,
    list: document.getElementById('sesList').textContent,
    markup: [...document.querySelectorAll('#viewer i, #sesList i')].some((e) => e.textContent === 'Norte'),
  }));
  for (const where of ['bar', 'tab', 'list']) assert.ok(names[where].includes(NAMES.a), `${where}: ${names[where]}`);
  assert.equal(names.markup, false, 'no element made of the name');
  await tech.screenshot('viewer-two-es');
  await tech.page.evaluate(() => toggleLang());
  assert.equal(await tech.page.textContent('#vCtl'), await tech.page.evaluate(() => I18N.en.ctlOn));
  await tech.screenshot('viewer-two-en');
  await tech.page.evaluate(() => toggleLang());
  await tech.page.evaluate(() => [...TS.keys()].forEach(endSesAsk));
  await endedOnBothSides();
  assert.equal(rig.strayPackets(), 0, 'nothing was sent outside the test\'s own network');
});
