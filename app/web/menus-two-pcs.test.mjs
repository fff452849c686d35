// The viewer's menus between two PCs: both copies of the program under Wine, their pages in
// real Chromium as the program opens them, in the file's own network. PC a is the host, on an X
// display with two monitors whose modes really change (1280x800 and 1024x768 beside it); PC b is
// the technician, who works only through the viewer's bar and its menus. One unattended session
// with control serves every scenario, in order: the clipboard both ways, a text typed into a
// window of the host, the picture's scale, then the remote resolution, whose original comes
// back when the session ends.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { xrandrMonitors } from '../../tests/rig/displays.mjs';
import { runInOwnNetwork } from '../../tests/rig/own_network.mjs';
import { startTwoPcRig } from '../../tests/rig/two_pc.mjs';
import { WIN_BUILD, waitFor } from '../../tests/rig/wine.mjs';

await runInOwnNetwork();

const ini = (name, extra = []) => ['[general]', `nombre = ${name}`, '[recibir]', 'sonido = no', ...extra, ''].join('\r\n');
const HOST_INI = ini('Recepción', ['desatendido = si', 'permitir_control = si', 'monitores = todos']);
// The host's main monitor (DISPLAY1, the X output DUMMY0) and the modes Wine offers on it.
const MAIN_OUTPUT = 'DUMMY0';
const MAIN_MODES = [[1280, 800], [1280, 720], [1024, 768], [832, 624], [800, 600]];

let rig;
let host;
let tech;

before(async () => {
  rig = await startTwoPcRig({
    a: { monitors: 2, files: { 'vantrisupport.ini': HOST_INI } },
    b: { files: { 'vantrisupport.ini': ini('Soporte Norte') } },
  });
  host = rig.a;
  tech = rig.b;
  for (const pc of rig.pcs) await pc.page.waitForFunction(() => HOST.state === 'online', null, { timeout: 60000 });
  const password = (await host.api.post('/api/identidad')).json.clave;
  await tech.page.fill('#tId', host.id);
  await tech.page.fill('#tKey', password);
  await tech.page.click('#btnConnect');
  // The unattended prompt: no full screen, so that the viewer keeps the window's size.
  await tech.page.waitForSelector('#uaGo');
  await tech.page.uncheck('#uaFull');
  await tech.page.click('#uaGo');
  await waitFor(async () => (await host.page.evaluate(() => !!HSES && HSES.control && HSES.dc.ctl && HSES.dc.ctl.readyState === 'open'))
    && tech.page.evaluate(() => !!curS() && curS().control && curS().vid.videoWidth > 0),
  { timeoutMs: 60000, what: 'the session with control and its picture' });
});
after(() => rig?.stop());

// The page's own text for a key of its text table.
const text = (pc, key, ...args) => pc.page.evaluate(([k, a]) => t(k, ...a), [key, args]);

// Opens a menu from the viewer's bar and chooses the entry whose text (after any marker) is
// `entry`. The bar wraps and its statistics change width every second, so a button can move
// between the press and the release of a click, which then lands beside it and opens nothing:
// as a person would, the button is clicked again until its menu shows (a few times at most).
async function choose(button, entry) {
  for (let attempt = 1; ; attempt++) {
    await tech.page.click(`#vbar [data-i="${button}"]`);
    const shown = await tech.page.waitForSelector('#menu', { state: 'visible', timeout: 5000 }).then(() => true, () => false);
    if (shown) break;
    assert.ok(attempt < 3, `the menu of "${button}" did not open after ${attempt} clicks`);
  }
  const item = tech.page.locator('#menu .mi').filter({ hasText: new RegExp(`^(● |○ )?${entry.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`) });
  await item.click();
  await tech.page.waitForSelector('#menu', { state: 'hidden' });
}

async function toastSays(pc, key, ...args) {
  const want = await text(pc, key, ...args);
  await pc.page.waitForFunction((w) => document.getElementById('toast').textContent === w, want, { timeout: 30000 });
}

// A PC's clipboard text, read through its own program.
async function clipboardOf(pc) {
  const answer = await pc.api.post('/api/portapapeles/leer', { propio: true });
  assert.equal(answer.json.ok, true);
  return answer.json.texto;
}

test('clipboard: the technician\'s text pasted on the host PC, the host\'s text brought to the technician\'s PC', async () => {
  const mine = 'Técnico: <b>ñandú</b> & 100 €';
  assert.equal((await tech.api.post('/api/portapapeles/escribir_local', { texto: mine })).json.ok, true);
  await tech.page.click('#vbar [data-i="keys"]');
  await tech.screenshot('keys-menu');
  await tech.page.click('#vWho');
  await choose('clipboard', await text(tech, 'clipSend'));
  await toastSays(tech, 'clipSent');
  assert.equal(await clipboardOf(host), mine);

  const theirs = 'Recepción: <script>x()</script> «copiado»';
  assert.equal((await host.api.post('/api/portapapeles/escribir_local', { texto: theirs })).json.ok, true);
  await choose('clipboard', await text(tech, 'clipGet'));
  await toastSays(tech, 'clipGot');
  assert.equal(await clipboardOf(tech), theirs);
});

// A window on the host's display whose text field has the focus (vts-text-box.exe, in the
// host's prefix): resolves to { texts (each text the field had, in order), stop }.
async function textBoxOnHost() {
  const child = spawn('wine', [path.join(WIN_BUILD, 'standins/vts-text-box.exe'), '120000'], { env: host.wine.env, stdio: ['pipe', 'pipe', 'ignore'] });
  const lines = [];
  let rest = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    rest += chunk;
    for (let at; (at = rest.indexOf('\n')) >= 0; rest = rest.slice(at + 1)) lines.push(JSON.parse(rest.slice(0, at)));
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  await waitFor(() => lines.length > 0, { timeoutMs: 30000, what: 'the text box ready' });
  assert.deepEqual(lines[0], { ready: true }, 'the text field has the focus');
  return {
    texts: () => lines.slice(1).map((l) => l.text),
    stop: async () => {
      child.stdin.end();
      await exited;
    },
  };
}

test('typing a text: what the technician wrote reaches a window on the host PC as it is, accents and symbols too', async () => {
  const box = await textBoxOnHost();
  try {
    const typed = ' Clave: ñandú-€#@ <b>Ä</b> ';
    await tech.page.click('#vbar [data-i="typeTxt"]');
    await tech.page.fill('#typeIn', typed);
    await tech.page.click('#typeGo');
    await tech.page.waitForSelector('#modal', { state: 'hidden' });
    await waitFor(() => box.texts().at(-1) === typed, { timeoutMs: 30000, what: `"${typed}" in the host's text box, last: "${box.texts().at(-1)}"` });
  } finally {
    await box.stop();
  }
});

test('scale: real size shows one remote pixel per screen pixel and the stage scrolls; fit shows all of it again', async () => {
  await choose('screenBtn', await text(tech, 'scaleReal'));
  const real = await tech.page.evaluate(() => {
    const box = document.getElementById('vbox').getBoundingClientRect();
    const stage = document.getElementById('vstage');
    const video = curS().vid;
    return {
      box: [Math.round(box.width * devicePixelRatio), Math.round(box.height * devicePixelRatio)],
      picture: [video.videoWidth, video.videoHeight],
      scrolls: stage.scrollWidth > stage.clientWidth || stage.scrollHeight > stage.clientHeight,
      fitsStage: video.videoWidth <= stage.clientWidth * devicePixelRatio && video.videoHeight <= stage.clientHeight * devicePixelRatio,
    };
  });
  assert.deepEqual(real.box, real.picture);
  assert.equal(real.scrolls, !real.fitsStage, JSON.stringify(real));
  await choose('screenBtn', await text(tech, 'scaleFit'));
  const fit = await tech.page.evaluate(() => {
    const stage = document.getElementById('vstage');
    return [stage.scrollWidth > stage.clientWidth || stage.scrollHeight > stage.clientHeight, localStorage.getItem('vts_scale')];
  });
  assert.deepEqual(fit, [false, 'fit']);
});

// The mode the host picks for a viewer of `fit` device pixels: the largest offered mode that
// fits, one of the original's shape first; when none fits, the smallest.
function fittingMode([fw, fh]) {
  const [ow, oh] = MAIN_MODES[0];
  const key = ([w, h]) => [Math.abs(w / h - ow / oh) < 0.03 ? 1 : 0, w * h];
  const fits = MAIN_MODES.filter(([w, h]) => w <= fw && h <= fh);
  if (!fits.length) return MAIN_MODES.at(-1);
  return fits.reduce((best, m) => {
    const [a, b] = [key(m), key(best)];
    return a[0] > b[0] || (a[0] === b[0] && a[1] > b[1]) ? m : best;
  });
}

const mainOutput = () => xrandrMonitors(host.display)[MAIN_OUTPUT];

async function outputBecomes([w, h]) {
  await waitFor(() => mainOutput() === `${w}x${h}+0+0`, { timeoutMs: 20000, what: `${MAIN_OUTPUT} at ${w}x${h}` });
}

test('remote resolution: the host\'s modes in the menu, a fixed mode and the adaptive one change the X output, the end of the session restores it', async (t) => {
  assert.equal(mainOutput(), '1280x800+0+0');
  const savedFile = path.join(host.dataDir, 'resolucion.json');

  await tech.page.click('#vbar [data-i="screenBtn"]');
  await tech.page.waitForFunction(() => !!curS().resInfo && document.querySelectorAll('#menu .mi').length > 4);
  const lines = await tech.page.$$eval('#menu > *', (nodes) => nodes.map((n) => n.textContent));
  const tag = await text(tech, 'resOrigTag');
  assert.equal(lines[3], `${await text(tech, 'resHd')} · 1280×800`);
  assert.deepEqual(lines.slice(6, -1), MAIN_MODES.map(([w, h], i) => (i ? `○ ${w}×${h}` : `● ${w}×${h} · ${tag}`)));
  await tech.screenshot('screen-menu');
  await tech.page.click('#vWho');
  await tech.page.waitForSelector('#menu', { state: 'hidden' });

  await choose('screenBtn', '800×600');
  await outputBecomes([800, 600]);
  await toastSays(tech, 'resNow', '800×600');
  await toastSays(host, 'resChanged', '800×600');
  assert.deepEqual(JSON.parse(fs.readFileSync(savedFile, 'utf8')).orig, { w: 1280, h: 800, hz: 60 });

  // Adaptive: the host fits its screen to the technician's viewer.
  const fit = await tech.page.evaluate(() => stageTarget());
  const expected = fittingMode(fit);
  t.diagnostic(`the technician's viewer: ${fit.join('x')} device pixels, the host's mode for it: ${expected.join('x')}`);
  await choose('screenBtn', await text(tech, 'resAdaptive'));
  assert.equal(await tech.page.evaluate(() => [curS().adaptive, localStorage.getItem('vts_adapt')].join()), 'true,1');
  await outputBecomes(expected);

  await choose('screenBtn', await text(tech, 'resOriginal'));
  await outputBecomes(MAIN_MODES[0]);
  await toastSays(host, 'resBack');
  assert.equal(fs.existsSync(savedFile), false, 'nothing left to restore');

  // A change left in force goes back when the session ends.
  await choose('screenBtn', '1024×768');
  await outputBecomes([1024, 768]);
  await tech.page.click('#vtabs .vt .x');
  await host.page.waitForFunction(() => HSES === null);
  await outputBecomes(MAIN_MODES[0]);
  await waitFor(() => !fs.existsSync(savedFile), { what: 'the saved mode removed' });
});
