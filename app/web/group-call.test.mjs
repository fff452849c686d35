// A group call between pages of two PCs: both copies of the program under Wine with their app
// windows in real Chromium, and one more page of each program in the same browser, all in the
// file's own network. Every page's microphone is a tone of its own (the page's getUserMedia is
// replaced by an oscillator before the call starts), and each member's received sound is put
// through an analyser: a member hears another when that member's tone is the loudest frequency
// of the stream it gets from it.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { runInOwnNetwork } from '../../tests/rig/own_network.mjs';
import { startTwoPcRig } from '../../tests/rig/two_pc.mjs';
import { waitFor } from '../../tests/rig/wine.mjs';

await runInOwnNetwork();

const ini = (name) => ['[general]', `nombre = ${name}`, '[recibir]', 'sonido = no', ''].join('\r\n');
const TONES = [500, 800, 1250, 1900];         // Hz, one per member, far apart in the spectrum

let rig;
let members;                                  // { page, hz } in the order they join

before(async () => {
  rig = await startTwoPcRig({
    a: { files: { 'vantrisupport.ini': ini('Sala <b>A</b>') } },
    b: { files: { 'vantrisupport.ini': ini('Sala B') } },
  });
  // A second page of each program, as a second window of its app would be.
  const second = [];
  for (const pc of rig.pcs) {
    const page = await pc.browser.contexts()[0].newPage();
    await page.goto(pc.url);
    second.push(page);
  }
  const pages = [rig.a.page, rig.b.page, ...second];
  members = pages.map((page, i) => ({ page, hz: TONES[i] }));
  for (const m of members) {
    await m.page.waitForFunction(() => typeof callStart === 'function' && !!ID?.servidor, null, { timeout: 60000 });
    await toneMicrophone(m.page, m.hz);
  }
});
after(() => rig?.stop());

// The page's microphone becomes a steady tone.
function toneMicrophone(page, hz) {
  return page.evaluate((f) => {
    navigator.mediaDevices.getUserMedia = async () => {
      const ac = new AudioContext();
      await ac.resume();
      const osc = ac.createOscillator();
      osc.frequency.value = f;
      const out = ac.createMediaStreamDestination();
      osc.connect(out);
      osc.start();
      return out.stream;
    };
  }, hz);
}

async function join(page, code) {
  await page.evaluate((c) => {
    document.getElementById('callCode').value = c.toLowerCase();
    return callJoin();
  }, code);
}

// Waits until the page is connected to this many members.
function connectedTo(page, count) {
  return page.waitForFunction((n) => !!CALLX && Object.values(CALLX.peers).length === n
    && Object.values(CALLX.peers).every((p) => p.pc.connectionState === 'connected' && p.audio.srcObject), count, { timeout: 60000 });
}

// Two bins of the analyser (48 kHz over 8192 points).
const TONE_TOLERANCE_HZ = 12;

// The loudest frequency of the sound each member sends this page, by member ID. `want` (member
// ID to frequency) says what each should carry: the streams are read for up to 10 s until each
// carries its tone above the noise, within two bins of the analyser, since a reading taken under
// load while a packet was lost or concealed can put the peak a few bins off.
function heard(page, want) {
  return page.evaluate(async ([want, tolerance]) => {
    const ac = new AudioContext();
    await ac.resume();
    const found = {};
    for (const peer of Object.values(CALLX.peers)) {
      const analyser = ac.createAnalyser();
      analyser.fftSize = 8192;
      ac.createMediaStreamSource(peer.audio.srcObject).connect(analyser);
      found[peer.id] = analyser;
    }
    const peakOf = (analyser) => {
      const bins = new Float32Array(analyser.frequencyBinCount);
      analyser.getFloatFrequencyData(bins);
      let best = 0;
      for (let i = 1; i < bins.length; i++) if (bins[i] > bins[best]) best = i;
      return { hz: Math.round((best * ac.sampleRate) / analyser.fftSize), db: Math.round(bins[best]) };
    };
    let result = {};
    for (let tries = 0; tries < 50; tries++) {
      await new Promise((r) => setTimeout(r, 200));
      result = Object.fromEntries(Object.entries(found).map(([id, an]) => [id, peakOf(an)]));
      if (Object.entries(result).every(([id, p]) => p.db > -60 && Math.abs(p.hz - (want[id] ?? 0)) <= tolerance)) break;
    }
    ac.close();
    return result;
  }, [want, TONE_TOLERANCE_HZ]);
}

// Every member hears each of the others' tones, within two bins of the analyser.
async function everyoneHearsEveryone(list) {
  const ids = await Promise.all(list.map((m) => m.page.evaluate(() => CALLX.me)));
  for (const [i, m] of list.entries()) {
    const want = Object.fromEntries(list.flatMap((other, j) => (j === i ? [] : [[ids[j], other.hz]])));
    const got = await heard(m.page, want);
    assert.deepEqual(Object.keys(got).sort(), Object.keys(want).sort(), `member ${ids[i]} is connected to the others`);
    for (const [id, hz] of Object.entries(want)) {
      assert.ok(Math.abs(got[id].hz - hz) <= TONE_TOLERANCE_HZ && got[id].db > -60, `member ${ids[i]} hears ${id}'s ${hz} Hz: ${JSON.stringify(got[id])}`);
    }
  }
}

test('three pages meet by code and each hears the other two; a fourth who joins late hears them and is heard', async () => {
  const [a, b, c, d] = members;
  await a.page.evaluate(() => callCreate());
  const code = await a.page.evaluate(() => CALLX.code);
  assert.match(code, /^[A-HJ-NP-Z2-9]{6}$/);
  await join(b.page, code);
  await join(c.page, code);
  for (const m of [a, b, c]) await connectedTo(m.page, 2);
  await everyoneHearsEveryone([a, b, c]);
  // The programs were told of the call; the card shows the code and the members, names as text.
  for (const pc of rig.pcs) assert.equal((await pc.estado()).llamada, true);
  assert.equal(await a.page.textContent('#callCodeBig'), code);
  assert.equal(await b.page.textContent('#callInfo'), await b.page.evaluate(() => t('callPeople', 3)));
  assert.equal(await b.page.evaluate(() => document.querySelectorAll('#callPeople b b').length), 0);
  assert.ok((await b.page.textContent('#callPeople')).includes('Sala <b>A</b>'));

  await join(d.page, code);
  for (const m of members) await connectedTo(m.page, 3);
  await rig.a.page.evaluate(() => showTab('llamada'));
  await rig.a.screenshot('call-room');
  await everyoneHearsEveryone(members);
});

test('the host removes a member, who leaves the call; the others keep hearing each other', async () => {
  const [a, b, c, d] = members;
  const dId = await d.page.evaluate(() => CALLX.me);
  await a.page.evaluate((id) => callKick(id), dId);
  await d.page.waitForFunction(() => CALLX === null);
  assert.equal(await d.page.evaluate(() => document.getElementById('callRoom').classList.contains('hide')), true);
  for (const m of [a, b, c]) await connectedTo(m.page, 2);
  await everyoneHearsEveryone([a, b, c]);
  for (const m of [a, b, c]) await m.page.evaluate(() => callLeave());
  await waitFor(async () => (await Promise.all(members.map((m) => m.page.evaluate(() => CALLX === null)))).every(Boolean), { what: 'every page out of the call' });
  for (const pc of rig.pcs) await waitFor(async () => (await pc.estado()).llamada === false, { what: `PC ${pc.name} told the call ended` });
});
