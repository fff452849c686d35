// Two PCs meet: both copies of the program under Wine, their pages in real Chromium as the
// program opens them, the signalling server and coturn, in the file's own network. PC a is the
// host (the person at it accepts or refuses), PC b the technician; every step goes through the
// pages' own controls. Scenarios share the rig and run in order: the password ones before the
// lock-out, the shortened clock of the time-out last.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { runInOwnNetwork } from '../../tests/rig/own_network.mjs';
import { startTwoPcRig } from '../../tests/rig/two_pc.mjs';
import { waitFor } from '../../tests/rig/wine.mjs';
import { watchToasts } from './testing/rig-toasts.mjs';

await runInOwnNetwork();

const NAMES = { a: 'Oficina Contabilidad', b: 'Soporte <b>Norte</b>' };
const settings = (name) => `[general]\r\nnombre = ${name}\r\n[recibir]\r\nsonido = no\r\n`;

let rig;
let host;
let tech;
let hostPassword;

before(async () => {
  rig = await startTwoPcRig({
    a: { files: { 'vantrisupport.ini': settings(NAMES.a) } },
    b: { files: { 'vantrisupport.ini': settings(NAMES.b) } },
  });
  host = rig.a;
  tech = rig.b;
  hostPassword = (await host.api.post('/api/identidad')).json.clave;
  for (const pc of rig.pcs) await watchToasts(pc.page);
});
after(() => rig?.stop());


// The page's own text for a key of its text table.
function text(pc, key, ...args) {
  return pc.page.evaluate(([k, a]) => t(k, ...a), [key, args]);
}

async function toastShown(pc, key, ...args) {
  const expected = await text(pc, key, ...args);
  await pc.page.waitForFunction((want) => window.rigToasts.includes(want), expected, { timeout: 30000 });
}

async function forgetToasts() {
  for (const pc of rig.pcs) await pc.page.evaluate(() => (window.rigToasts = []));
}

function registration(pc) {
  return pc.page.evaluate(() => ({ state: HOST.state, box: document.getElementById('hostStatus').className }));
}

async function online(pc) {
  await pc.page.waitForFunction(() => HOST.state === 'online', null, { timeout: 60000 });
}

// The technician asks for the host PC through the connect form, with or without a password.
async function askForHost(password = '') {
  await tech.page.fill('#tId', host.id);
  await tech.page.fill('#tKey', password);
  await tech.page.click('#btnConnect');
}

async function requestShown() {
  await host.page.waitForSelector('#reqModal.on');
  await host.page.waitForFunction(() => !document.getElementById('reqAccept').disabled);
}

// Both peer connections connected with the three channels open; resolves to the candidate
// types of the pair each side selected.
async function bothConnected() {
  const hostSide = () => host.page.evaluate(() => HSES && HSES.pc && HSES.pc.connectionState === 'connected'
    && ['ctl', 'file', 'mov'].every((c) => HSES.dc[c] && HSES.dc[c].readyState === 'open'));
  const techSide = () => tech.page.evaluate(() => curS() && curS().pc && curS().pc.connectionState === 'connected'
    && ['ctl', 'file', 'mov'].every((c) => curS().dc[c] && curS().dc[c].readyState === 'open'));
  await waitFor(async () => (await hostSide()) && (await techSide()), { timeoutMs: 60000, what: 'both peer connections and their channels' });
  const pair = (page, expr) => page.evaluate(async (which) => {
    const pc = which === 'host' ? HSES.pc : curS().pc;
    const stats = [...(await pc.getStats()).values()];
    const transport = stats.find((s) => s.type === 'transport');
    const chosen = stats.find((s) => s.id === transport.selectedCandidatePairId);
    const type = (id) => stats.find((s) => s.id === id).candidateType;
    return [type(chosen.localCandidateId), type(chosen.remoteCandidateId)];
  }, expr);
  return { host: await pair(host.page, 'host'), tech: await pair(tech.page, 'tech') };
}

async function sessionsListed() {
  return Promise.all([host, tech].map(async (pc) => (await pc.estado()).sesion.lista.map(({ rol, con, id }) => ({ rol, con, id }))));
}

// The technician answers the prompt that follows an unattended access (not in full screen, so
// that the viewer keeps the window's size), as the person at the technician's PC would before
// doing anything else in the viewer: while it shows, it covers the viewer and the page.
async function answerPrompt() {
  await tech.page.waitForSelector('#uaGo', { timeout: 30000 });
  await tech.page.uncheck('#uaFull');
  await tech.page.click('#uaGo');
  await tech.page.waitForFunction(() => !document.getElementById('modal').classList.contains('on'));
}

const promptShown = () => tech.page.evaluate(() => document.getElementById('modal').classList.contains('on'));

// The technician's page has no session left and the viewer is closed.
async function techIdle() {
  await tech.page.waitForFunction(() => TS.size === 0 && document.getElementById('viewer').classList.contains('hide'));
}

// Ends the session from one side and checks that it ended everywhere: no session in either
// page or program, one more history line on each PC.
async function endFrom(side) {
  const before = { host: host.history().length, tech: tech.history().length };
  if (side === 'tech') await tech.page.click('#vtabs .vt .x');
  else await host.page.click('#hostbar .btn.red');
  await host.page.waitForFunction(() => HSES === null);
  await techIdle();
  await waitFor(async () => (await sessionsListed()).every((l) => l.length === 0), { what: 'both registries empty' });
  await waitFor(() => host.history().length === before.host + 1 && tech.history().length === before.tech + 1,
    { what: 'one history line on each PC' });
  const [received] = host.history().slice(-1);
  const [given] = tech.history().slice(-1);
  assert.deepEqual([received.rol, received.con], ['recibi', NAMES.b]);
  assert.deepEqual([given.rol, given.con, given.id], ['di', NAMES.a, host.id]);
  assert.equal(await host.page.evaluate(() => document.getElementById('reqModal').classList.contains('on')), false);
  assert.equal(await promptShown(), false, 'no prompt of the ended session left over the technician\'s page');
}

test('both PCs register their IDs and show themselves online', async () => {
  for (const pc of rig.pcs) {
    await online(pc);
    assert.deepEqual(await registration(pc), { state: 'online', box: 'status ok' });
    assert.equal(await pc.page.textContent('#hostStatus'), await text(pc, 'online'));
  }
});

test('connect by ID: the person accepts, both peer connections connect with their channels, both programs list the session; the technician ends it', async () => {
  await forgetToasts();
  await askForHost();
  await requestShown();
  // The technician's name is shown as text, markup and all.
  assert.equal(await host.page.textContent('#reqBox h3'), await text(host, 'reqWho', NAMES.b));
  assert.equal(await host.page.evaluate(() => document.activeElement.id), 'reqReject');
  await host.page.click('#reqAccept');
  const pair = await bothConnected();
  assert.ok(!pair.host.includes('relay') && !pair.tech.includes('relay'), JSON.stringify(pair));
  await waitFor(async () => (await sessionsListed()).every((l) => l.length === 1), { what: 'the session in both programs' });
  assert.deepEqual(await sessionsListed(), [
    [{ rol: 'host', con: NAMES.b, id: '' }],
    [{ rol: 'tech', con: NAMES.a, id: host.id }],
  ]);
  // The technician sees the host's screen.
  await tech.page.waitForFunction(() => curS().vid && curS().vid.videoWidth > 0);
  assert.equal(await tech.page.evaluate(() => curS().vid.videoWidth), 1280);
  await endFrom('tech');
  await toastShown(host, 'endedPeer');
});

test('the person refuses and the technician is told why', async () => {
  await forgetToasts();
  await askForHost();
  await requestShown();
  await host.page.click('#reqReject');
  await toastShown(tech, 'denDenied');
  await techIdle();
  assert.equal(await host.page.evaluate(() => HOST.req === null && HSES === null), true);
});

test('a PC that is already showing a request answers another one busy', async () => {
  await forgetToasts();
  // A third PC's request, made by hand on the signalling server, holds the request dialog.
  await tech.page.evaluate(([url, id]) => {
    window.rigThird = new WebSocket(`${url.replace(/^http/, 'ws')}/join/${id}`);
    window.rigThird.onopen = () => window.rigThird.send(JSON.stringify({ t: 'join', name: 'Tercera PC', pass: '' }));
  }, [rig.signal.url, host.id]);
  await requestShown();
  assert.equal(await host.page.textContent('#reqBox h3'), await text(host, 'reqWho', 'Tercera PC'));
  await askForHost();
  await toastShown(tech, 'denBusy');
  await techIdle();
  assert.equal(await host.page.textContent('#reqBox h3'), await text(host, 'reqWho', 'Tercera PC'));
  // The third PC gives up: the dialog goes.
  await tech.page.evaluate(() => window.rigThird.close());
  await host.page.waitForFunction(() => !document.getElementById('reqModal').classList.contains('on') && HOST.req === null);
  await toastShown(host, 'reqCancelled');
});

test('unattended access with the right password connects without a dialog; the host ends it', async () => {
  await forgetToasts();
  await host.page.evaluate(() => {
    window.rigDialogs = 0;
    new MutationObserver(() => document.getElementById('reqModal').classList.contains('on') && window.rigDialogs++)
      .observe(document.getElementById('reqModal'), { attributes: true });
  });
  await askForHost(hostPassword);
  await bothConnected();
  assert.equal(await host.page.evaluate(() => window.rigDialogs), 0);
  await toastShown(host, 'uaHost', NAMES.b);
  assert.match(host.log(), /\[SESION\] acceso desatendido de Soporte <b>Norte<\/b>\n/);
  // The host ends it before the technician has answered the prompt: the prompt goes with it.
  await tech.page.waitForSelector('#uaGo', { timeout: 30000 });
  await endFrom('host');
  await toastShown(tech, 'endedPeer');
});

test('with the direct paths blocked the session connects through coturn', async (t) => {
  t.after(() => rig.allowDirectPaths());
  rig.blockDirectPaths();
  await askForHost(hostPassword);
  const pair = await bothConnected();
  await answerPrompt();
  for (const side of [pair.host, pair.tech]) assert.ok(side.includes('relay'), JSON.stringify(pair));
  assert.ok(rig.blockedPackets() > 0);
  assert.equal(await host.page.evaluate(() => HSES.relayTried), false);
  rig.allowDirectPaths();
  await endFrom('tech');
});

// Both first attempts fail within a moment of each other; the page must not end the session on
// its own "failed" when the other side's relay retry has just begun.
test('with the direct paths and the relay blocked at first, the session retries through coturn once its first attempt fails, and connects through the relay', async (t) => {
  t.after(() => rig.allowDirectPaths());
  await forgetToasts();
  rig.blockAllPaths();
  await askForHost(hostPassword);
  await waitFor(() => host.page.evaluate(() => !!HSES && HSES.relayTried), { timeoutMs: 60000, what: 'the relay retry' });
  rig.blockDirectPaths();
  // Only the relay's ports pass now: whatever pair each side chose goes through coturn.
  const pair = await bothConnected();
  await answerPrompt();
  for (const side of [pair.host, pair.tech]) assert.ok(side.includes('relay'), JSON.stringify(pair));
  await waitFor(() => host.log().includes('[CONEXION] conectado por el relevo TURN (rol host)')
    && tech.log().includes('[CONEXION] conectado por el relevo TURN (rol tech)'), { what: 'the relay lines in both logs' });
  const retries = [host, tech].flatMap((pc) => pc.log().match(/\[CONEXION\] la conexión directa no se logró \(.*\): reintento por el relevo TURN/g) || []);
  assert.ok(retries.length >= 1, retries.join('\n'));
  await toastShown(host, 'tryRelay');
  rig.allowDirectPaths();
  await endFrom('tech');
});

test('a connected session outlives the signalling server; the registration retries and comes back with it', async () => {
  await askForHost(hostPassword);
  await bothConnected();
  await answerPrompt();
  const frames = () => tech.page.evaluate(async () => [...(await curS().pc.getStats()).values()].find((s) => s.type === 'inbound-rtp' && s.kind === 'video')?.framesDecoded ?? 0);
  await rig.signal.stop();
  for (const pc of rig.pcs) await pc.page.waitForFunction(() => HOST.state === 'error', null, { timeout: 30000 });
  assert.deepEqual(await registration(host), { state: 'error', box: 'status bad' });
  // Pictures keep coming while the server is away.
  const seen = await frames();
  await waitFor(async () => (await frames()) > seen + 5, { what: 'frames decoded without the server' });
  assert.equal(await host.page.evaluate(() => HSES.pc.connectionState), 'connected');
  await rig.signal.start();
  for (const pc of rig.pcs) await online(pc);
  assert.equal(await tech.page.evaluate(() => curS().pc.connectionState), 'connected');
  await endFrom('host');
});

test('a wrong password is refused without a dialog, and repeated ones lock the ID on the server', async () => {
  await forgetToasts();
  const wrong = hostPassword.split('').reverse().join('') + 'x';
  const refusedBefore = (host.log().match(/contraseña equivocada/g) || []).length;
  await askForHost(wrong);
  await toastShown(tech, 'denBadKey');
  await toastShown(host, 'badKeyTry');
  await techIdle();
  assert.equal(await host.page.evaluate(() => document.getElementById('reqModal').classList.contains('on')), false);
  // Four more: the fifth wrong password within the server's window locks the ID.
  for (let i = 0; i < 3; i++) {
    await forgetToasts();
    await askForHost(wrong);
    await toastShown(tech, 'denBadKey');
    await techIdle();
  }
  await forgetToasts();
  await askForHost(wrong);
  await toastShown(tech, 'denLocked', 15);
  await toastShown(host, 'lockedMsg', 15);
  await techIdle();
  // While locked, a password does not even reach the PC.
  await forgetToasts();
  await askForHost(hostPassword);
  await toastShown(tech, 'denLocked', 15);
  await techIdle();
  assert.equal((host.log().match(/contraseña equivocada/g) || []).length - refusedBefore, 5);
});

test('a request nobody answers is refused as timed out after 58 s on the PC\'s clock', async () => {
  // The page's clock runs under the test's control from a reload on; it keeps time as before.
  await host.page.clock.install();
  await host.page.reload();
  await host.page.waitForFunction(() => typeof HOST === 'object');
  await watchToasts(host.page);
  await online(host);
  await forgetToasts();
  await askForHost();
  await requestShown();
  // To a second before the end: the dialog still counts.
  const left = await host.page.evaluate(() => HOST.req.until - Date.now());
  assert.ok(left > 55000 && left <= 58000, `${left} ms left`);
  await host.page.clock.fastForward(left - 1000);
  assert.equal(await host.page.evaluate(() => document.getElementById('reqModal').classList.contains('on')), true);
  assert.equal(await host.page.textContent('#reqLeftTxt'), await text(host, 'reqLeft', 1));
  await host.page.clock.fastForward(1500);
  await host.page.waitForFunction(() => !document.getElementById('reqModal').classList.contains('on') && HOST.req === null);
  await toastShown(tech, 'denTimeout');
  await techIdle();
  assert.equal(rig.strayPackets(), 0, 'nothing was sent outside the test\'s own network');
});
